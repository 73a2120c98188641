#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// "SYMPHONIC": three modulated delay taps per channel, mixed with the dry signal.
class SymphonicEnsemble
{
public:
    // Sizes the two lines to 50 ms plus 4 samples, clears them and restarts the modulation.
    void prepare (double newSampleRate);
    // Clears the lines and restarts the modulation (after a sound change).
    void reset();
    void process (juce::AudioBuffer<float>& io, float amount);

    juce::AudioBuffer<float> buffer;
    double sampleRate = 44100.0;
    double lfoPhase = 0.0;
    int writeIndex = 0;
};

// "PING-PONG DELAY": the mono sum enters the left line; echoes alternate sides.
class PingPongDelay
{
public:
    void prepare (double newSampleRate, float time);
    // Clears the lines and jumps to the delay time without gliding (after a sound change).
    void reset (float time);
    void process (juce::AudioBuffer<float>& io, float time, float feedback, float depth);

    juce::AudioBuffer<float> buffer;
    double sampleRate = 44100.0;
    double delaySamples = 1.0;
    double smoothCoef = 0.0;
    int writeIndex = 0;
};
