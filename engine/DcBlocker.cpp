/*
 * Runs a first-order high-pass over at most two channels in place, keeping each channel's last
 * input and output across blocks so the filter runs on without a seam; prepare derives pole and
 * gain from the rate and clears that state.
 */
#include "engine/DcBlocker.h"

#include <cmath>

DcBlocker::DcBlocker()
{
    prepare (sampleRate);
}

void DcBlocker::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // At 44100 Hz: exp(-2π·2/44100) ≈ 0.99972.
    pole = std::exp (-juce::MathConstants<double>::twoPi * cutoffHz / sampleRate);
    // Unity gain at the Nyquist frequency; the zero at DC takes the offset out.
    gain = 0.5 * (1.0 + pole);
    reset();
}

void DcBlocker::reset()
{
    lastInput.fill (0.0);
    lastOutput.fill (0.0);
}

void DcBlocker::process (juce::AudioBuffer<float>& io)
{
    // Channels past the second pass through unfiltered.
    const int channels = juce::jmin (io.getNumChannels(), (int) lastInput.size());
    for (int channel = 0; channel < channels; ++channel)
    {
        auto* samples = io.getWritePointer (channel);
        double x1 = lastInput[(size_t) channel];
        double y1 = lastOutput[(size_t) channel];
        for (int i = 0; i < io.getNumSamples(); ++i)
        {
            const double x = samples[i];
            // The difference x - x1 puts a zero at DC.
            const double y = gain * (x - x1) + pole * y1;
            x1 = x;
            y1 = y;
            samples[i] = (float) y;
        }
        lastInput[(size_t) channel] = x1;
        lastOutput[(size_t) channel] = y1;
    }
}
