#include "engine/dsp/Oscillators.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
// `n` samples of one VCO alone at a fixed increment, from phase 0.
std::vector<float> play (int wave, float shape, double dt, int n, const float* widthOffset = nullptr)
{
    std::vector<float> mix ((size_t) n, 0.0f);
    const std::vector<double> steps ((size_t) n, dt);
    double phase = 0.0;
    dsp::addVco (wave, 1.0f, shape, widthOffset, phase, steps.data(), mix.data(), n);
    return mix;
}

double wrappedPhase (double x)
{
    return x - std::floor (x);
}
} // namespace

// The saw and the pulse soften each jump over the increment on either side of it, and are the
// plain wave elsewhere.
TEST (Oscillators, SawAndPulseAreBandLimitedAroundTheirJumpsOnly)
{
    constexpr double dt = 0.0137;
    constexpr int n = 400;
    for (const int wave : {0, 2})
    {
        SCOPED_TRACE (wave == 0 ? "saw" : "pulse");
        const auto out = play (wave, 0.3f, dt, n);
        double p = 0.0;
        float biggestStep = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            p = dsp::advancePhase (p, dt);
            const double distance = wave == 0 ? juce::jmin (p, 1.0 - p) : juce::jmin (juce::jmin (p, 1.0 - p), std::abs (p - 0.3));
            const float plain = wave == 0 ? (float) (2.0 * p - 1.0) : (p < 0.3 ? 1.0f : -1.0f);
            if (distance > dt)
            {
                ASSERT_FLOAT_EQ (out[(size_t) i], plain) << i;
            }
            if (i > 0)
                biggestStep = juce::jmax (biggestStep, std::abs (out[(size_t) i] - out[(size_t) i - 1]));
        }
        // The plain waves jump by 2; the corrections spread each jump over two samples.
        EXPECT_LT (biggestStep, 1.3f);
    }
}

TEST (Oscillators, TriangleIsPlain)
{
    constexpr double dt = 0.01;
    const auto out = play (1, 0.5f, dt, 150);
    double p = 0.0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        p = dsp::advancePhase (p, dt);
        ASSERT_FLOAT_EQ (out[i], (float) (1.0 - 4.0 * std::abs (p - 0.5))) << i;
    }
}

// The width is shape + offset, kept within 0.05 .. 0.95: the share of the cycle at +1.
TEST (Oscillators, PulseWidthFollowsShapeAndOffsetWithinItsLimits)
{
    const struct
    {
        float shape, offset, width;
    } cases[]{{0.3f, 0.0f, 0.3f}, {0.5f, 0.2f, 0.7f}, {0.9f, 0.4f, 0.95f}, {0.1f, -0.4f, 0.05f}};

    constexpr int n = 10000; // 100 cycles
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.shape) + " + " + juce::String (c.offset));
        const std::vector<float> offsets ((size_t) n, c.offset);
        const auto out = play (2, c.shape, 0.01, n, offsets.data());
        int high = 0;
        for (const float s : out)
            high += s > 0.0f ? 1 : 0;
        EXPECT_NEAR ((double) high / n, c.width, 0.015);
    }
}

// At level 0 a VCO adds nothing and its phase moves on as it would while sounding.
TEST (Oscillators, SilentVcoOnlyMovesItsPhase)
{
    const std::vector<double> steps{0.3, 0.45, 0.2, 0.1, 0.44};
    for (const int wave : {0, 1, 2})
    {
        std::vector<float> silent (steps.size(), 0.25f), sounding (steps.size(), 0.0f);
        double silentPhase = 0.9, soundingPhase = 0.9;
        dsp::addVco (wave, 0.0f, 0.5f, nullptr, silentPhase, steps.data(), silent.data(), (int) steps.size());
        dsp::addVco (wave, 1.0f, 0.5f, nullptr, soundingPhase, steps.data(), sounding.data(), (int) steps.size());
        EXPECT_EQ (silentPhase, soundingPhase) << wave;
        EXPECT_NEAR (silentPhase, wrappedPhase (0.9 + 1.49), 1.0e-12);
        for (const float s : silent)
            EXPECT_EQ (s, 0.25f);
    }
}

// A VCO adds its samples times its level to what the mix holds.
TEST (Oscillators, VcoAddsItsLevelToTheMix)
{
    constexpr int n = 64;
    const auto alone = play (0, 0.5f, 0.021, n);
    std::vector<float> mix ((size_t) n, 0.5f);
    const std::vector<double> steps ((size_t) n, 0.021);
    double phase = 0.0;
    dsp::addVco (0, 0.25f, 0.5f, nullptr, phase, steps.data(), mix.data(), n);
    for (int i = 0; i < n; ++i)
        ASSERT_FLOAT_EQ (mix[(size_t) i], 0.5f + 0.25f * alone[(size_t) i]) << i;
}
