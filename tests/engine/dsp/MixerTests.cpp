/*
 * Checks the three mixer steps against their formulas: startMix overwrites the mix with the user
 * oscillator times its level, or with zeros when there is no user buffer. addSubOctave wraps its
 * phase into 0..1 and adds level × sin (2π phase) after each step. saturate replaces each sample
 * with its tanh in place.
 */
#include "engine/dsp/Mixer.h"

#include <gtest/gtest.h>
#include <vector>

TEST (Mixer, StartsWithTheUserOscillatorAtItsLevel)
{
    const std::vector<float> user{0.5f, -1.0f, 0.25f};
    // Filled with 9 so the result shows that startMix overwrites the mix instead of adding to it.
    std::vector<float> mix (3, 9.0f);
    dsp::startMix (mix.data(), user.data(), 0.5f, 3);
    EXPECT_EQ (mix, (std::vector<float>{0.25f, -0.5f, 0.125f}));
    // A null user buffer clears the mix whatever the level.
    dsp::startMix (mix.data(), nullptr, 0.5f, 3);
    EXPECT_EQ (mix, (std::vector<float>{0.0f, 0.0f, 0.0f}));
}

// The sub-octave adds sin (2 pi phase) x level after each step; at level 0 only the phase moves,
// to the same place.
TEST (Mixer, SubOctaveAddsASineAndSilentlyKeepsItsPhase)
{
    const std::vector<double> steps{0.2, 0.45, 0.3, 0.45, 0.1};
    std::vector<float> mix (steps.size(), 0.1f), silent (steps.size(), 0.1f);
    double phase = 0.7, silentPhase = 0.7;
    dsp::addSubOctave (phase, steps.data(), 0.4f, mix.data(), (int) steps.size());
    dsp::addSubOctave (silentPhase, steps.data(), 0.0f, silent.data(), (int) steps.size());

    double expected = 0.7;
    for (size_t i = 0; i < steps.size(); ++i)
    {
        expected += steps[i];
        // Wraps like the mixer: 0.7 + 0.2 = 0.9, then + 0.45 = 1.35, which becomes 0.35.
        expected -= std::floor (expected);
        EXPECT_NEAR (mix[i], 0.1f + 0.4f * std::sin (juce::MathConstants<double>::twoPi * expected), 1.0e-6) << i;
        EXPECT_EQ (silent[i], 0.1f);
    }
    EXPECT_NEAR (phase, expected, 1.0e-12);
    EXPECT_NEAR (silentPhase, expected, 1.0e-12);
}

TEST (Mixer, SaturationIsTanh)
{
    std::vector<float> mix;
    // Steps of 0.37 from -12 to 12 also reach the tails, where tanh is within float rounding of
    // ±1.
    for (float x = -12.0f; x <= 12.0f; x += 0.37f)
        mix.push_back (x);
    const auto in = mix;
    dsp::saturate (mix.data(), (int) mix.size());
    for (size_t i = 0; i < mix.size(); ++i)
        EXPECT_NEAR (mix[i], std::tanh (in[i]), 3.0e-7f) << in[i];
}
