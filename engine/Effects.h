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

private:
    // The twelve modulation sines (slow and fast for each tap) turned on sample by sample by a
    // fixed rotation, and taken afresh from `lfoPhase` every few thousand samples and whenever
    // `lfoPhase` is not where the rotation left it.
    void seedModulation();
    void advanceModulation (int samples);

    static constexpr int sineCount = 12;
    double sine[sineCount]{}, cosine[sineCount]{};
    double stepSine[sineCount]{}, stepCosine[sineCount]{};
    double modulationPhase = -1.0; // the lfoPhase the sines belong to
    double stepRate = 0.0;
    int samplesSinceSeed = 0;
    // Zeros written in a row to both lines: a line that holds only zeros needs no writing of silence.
    int silentRun = 0;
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

private:
    // Zeros written in a row to both lines.
    int silentRun = 0;
};
