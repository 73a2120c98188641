#pragma once

#include <array>
#include <juce_audio_basics/juce_audio_basics.h>

// Takes the DC out of the voice sum (a pulse's mean is 2 x width - 1): a first-order
// high-pass at 2 Hz, which leaves everything from 20 Hz up within 0.05 dB.
class DcBlocker
{
public:
    static constexpr double cutoffHz = 2.0;

    DcBlocker();

    // Sets the pole for the new rate and clears the state.
    void prepare (double newSampleRate);
    // Forgets the previous sound (after a sound change).
    void reset();
    // Filters the first two channels in place (the processor's output is stereo).
    void process (juce::AudioBuffer<float>& io);

    double sampleRate = 44100.0;
    double pole = 0.0;
    double gain = 0.0;
    std::array<double, 2> lastInput{};
    std::array<double, 2> lastOutput{};
};
