#include "engine/dsp/Filter.h"

#include <gtest/gtest.h>
#include <vector>

TEST (Filter, CoefficientStopsAt20HzAnd018TimesTheRate)
{
    const dsp::FilterRange range (48000.0);
    EXPECT_EQ (range.coefficient (5.0), range.coefficient (20.0));
    EXPECT_EQ (range.coefficient (5.0), range.lowestG);
    EXPECT_EQ (range.coefficient (20000.0), range.highestG);
    EXPECT_EQ (range.coefficient (8640.0), range.highestG);
    EXPECT_NEAR (range.highestG, std::sin (0.18 * juce::MathConstants<double>::pi), 1.0e-7);
    EXPECT_NEAR (range.coefficient (1000.0), std::sin (juce::MathConstants<double>::pi * 1000.0 / 48000.0), 1.0e-7);

    // The per-sample coefficients reach the same limits exactly and agree in between.
    const std::vector<float> octaves{-10.0f, -5.7f, 0.0f, 1.5f, 3.0f, 3.2f, 8.0f};
    std::vector<float> g (octaves.size());
    range.coefficients (1000.0f, octaves.data(), g.data(), (int) octaves.size());
    EXPECT_EQ (g[0], range.lowestG);
    EXPECT_EQ (g[1], range.lowestG); // 1000 Hz x 2^-5.7 is below 20 Hz
    EXPECT_EQ (g[5], range.highestG);
    EXPECT_EQ (g[6], range.highestG);
    for (size_t i = 2; i < 5; ++i)
        EXPECT_NEAR (g[i], range.coefficient (1000.0 * std::exp2 ((double) octaves[i])), 2.0e-6) << octaves[i];
}

// The folded step is the two passes of the state-variable filter per sample.
TEST (Filter, FoldedStepIsTwoPassesOfTheStateVariableFilter)
{
    juce::Random random (7);
    for (const float k : {-1.4f, -0.8f, -0.2f})
        for (const float g : {0.002f, 0.1f, 0.5f, 0.51f})
        {
            SCOPED_TRACE (juce::String (g) + ", k " + juce::String (k));
            std::vector<float> in (500), out (500);
            for (auto& x : in)
                x = random.nextFloat() * 2.0f - 1.0f;

            float low = 0.0f, band = 0.0f;
            dsp::lowPass (low, band, dsp::filterStep (g, k), in.data(), out.data(), (int) in.size());

            double plainLow = 0.0, plainBand = 0.0;
            for (size_t i = 0; i < in.size(); ++i)
            {
                for (int pass = 0; pass < 2; ++pass)
                {
                    plainLow += g * plainBand;
                    plainBand += g * (in[i] - plainLow + k * plainBand);
                }
                ASSERT_NEAR (out[i], plainLow, 1.0e-4 * (1.0 + std::abs (plainLow))) << i;
            }
            EXPECT_NEAR (low, plainLow, 1.0e-4);
            EXPECT_NEAR (band, plainBand, 1.0e-4);
        }
}

// A coefficient per sample gives what one coefficient gives when they are all the same, and a
// constant input comes out unchanged once the filter has settled (a low-pass passes DC).
TEST (Filter, PerSampleCoefficientsAndDc)
{
    constexpr int n = 4000;
    const std::vector<float> in ((size_t) n, 0.6f), g ((size_t) n, 0.05f);
    std::vector<float> fixed ((size_t) n), varying ((size_t) n);
    float low1 = 0.0f, band1 = 0.0f, low2 = 0.0f, band2 = 0.0f;
    dsp::lowPass (low1, band1, dsp::filterStep (0.05f, -1.4f), in.data(), fixed.data(), n);
    dsp::lowPass (low2, band2, g.data(), -1.4f, in.data(), varying.data(), n);
    EXPECT_EQ (fixed, varying);
    EXPECT_NEAR (fixed.back(), 0.6f, 1.0e-5f);
    EXPECT_NEAR (band1, 0.0f, 1.0e-5f);
}
