#include "EngineTestSupport.h"
#include "engine/DcBlocker.h"

#include <cmath>

using namespace enginetest;

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// Steady-state gain in dB of the blocker for a sine, found by projecting the output on the input's
// sine and cosine over whole periods after the response has settled.
double gainDb (double sampleRate, double hz)
{
    DcBlocker blocker;
    blocker.prepare (sampleRate);

    const int settle = (int) (2.0 * sampleRate);
    const int periods = juce::jmax (1, (int) (hz * 0.5));
    const int measured = (int) std::lround (periods * sampleRate / hz);
    juce::AudioBuffer<float> io (2, 4096);
    double sinSum = 0.0, cosSum = 0.0, weight = 0.0;
    for (int start = 0; start < settle + measured; start += io.getNumSamples())
    {
        const int n = juce::jmin (io.getNumSamples(), settle + measured - start);
        juce::AudioBuffer<float> view (io.getArrayOfWritePointers(), 2, 0, n);
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 2; ++c)
                view.setSample (c, i, (float) std::sin (twoPi * hz * (start + i) / sampleRate));
        EXPECT_NO_ALLOCATION (blocker.process (view));
        for (int i = 0; i < n; ++i)
        {
            if (start + i < settle)
                continue;
            const double phase = twoPi * hz * (start + i) / sampleRate;
            sinSum += view.getSample (1, i) * std::sin (phase);
            cosSum += view.getSample (1, i) * std::cos (phase);
            weight += std::sin (phase) * std::sin (phase);
        }
    }
    return 20.0 * std::log10 (std::sqrt (sinSum * sinSum + cosSum * cosSum) / weight);
}

// Mean and RMS of the output over `seconds`, weighted by a Hann window so that the mean of the
// tone itself cancels whatever its period.
struct Levels
{
    double mean = 0.0;
    double rms = 0.0;
};

Levels levels (const juce::AudioBuffer<float>& out)
{
    const int n = out.getNumSamples();
    double sum = 0.0, weights = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (twoPi * (i + 0.5) / n);
        sum += w * out.getSample (0, i);
        weights += w;
    }
    Levels result;
    result.mean = sum / weights;
    double power = 0.0;
    for (int i = 0; i < n; ++i)
        power += juce::square (out.getSample (0, i) - result.mean);
    result.rms = std::sqrt (power / n);
    return result;
}

// A held note of VCO 1's narrowest pulse: its mean is 2 x 0.05 - 1 = -0.9 of full scale.
void holdNarrowPulse (Rig& rig)
{
    rig.set ("wave1", 2.0f);
    rig.set ("shape1", 0.05f);
    rig.set ("osc2", 0.0f);
    rig.set ("drift", 0.0f);
    rig.set ("chorusenabled", 0.0f);
    rig.set ("delayenabled", 0.0f);
    rig.set ("sustain", 1.0f);
    rig.noteOn (1, 57);
}
} // namespace

// Above 20 Hz the sound passes unchanged to within 0.1 dB, at every sample rate.
TEST (DcBlocker, LeavesTheAudibleBandUnchanged)
{
    for (const double sampleRate : {44100.0, 48000.0, 96000.0, 192000.0})
        for (const double hz : {20.0, 30.0, 50.0, 100.0, 1000.0, 10000.0, 20000.0})
            EXPECT_NEAR (gainDb (sampleRate, hz), 0.0, 0.1) << sampleRate << " Hz rate, " << hz << " Hz";
}

// The held pulse settles with its DC at least 60 dB below its level, at any sample rate.
TEST (DcBlocker, HeldNarrowPulseSettlesWithoutDc)
{
    for (const double sampleRate : {44100.0, 48000.0, 96000.0})
    {
        SCOPED_TRACE (sampleRate);
        Rig rig;
        rig.processor->prepareToPlay (sampleRate, blockSize);
        holdNarrowPulse (rig);
        rig.render ((int) (2.0 * sampleRate));

        juce::AudioBuffer<float> out (2, (int) sampleRate);
        rig.render (out.getNumSamples(), &out);
        const auto held = levels (out);
        EXPECT_GT (held.rms, 0.01);
        EXPECT_LT (std::abs (held.mean), held.rms * 0.001) << "DC " << held.mean << " against a level of " << held.rms;
    }
}

// A sound change starts from silence: the blocker forgets the previous sound with the voices.
TEST (DcBlocker, ResetsWithTheVoices)
{
    Rig rig;
    holdNarrowPulse (rig);
    rig.render (blockSize * 4);

    rig.processor->resetPending = true;
    juce::AudioBuffer<float> out (2, blockSize * 2);
    rig.render (out.getNumSamples(), &out);
    EXPECT_EQ (out.getMagnitude (0, 0, out.getNumSamples()), 0.0f);
    EXPECT_EQ (out.getMagnitude (1, 0, out.getNumSamples()), 0.0f);
}
