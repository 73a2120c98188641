#include "engine/Effects.h"

void SymphonicEnsemble::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    const int length = (int) (0.05 * newSampleRate) + 4;
    if (buffer.getNumChannels() != 2 || buffer.getNumSamples() != length)
        buffer.setSize (2, length);
    reset();
}

void SymphonicEnsemble::reset()
{
    buffer.clear();
    lfoPhase = 0.0;
    writeIndex = 0;
}

void SymphonicEnsemble::process (juce::AudioBuffer<float>&, float) {}

void PingPongDelay::prepare (double newSampleRate, float time)
{
    sampleRate = newSampleRate;
    const int length = (int) (2.0 * newSampleRate) + 4;
    if (buffer.getNumChannels() != 2 || buffer.getNumSamples() != length)
        buffer.setSize (2, length);
    smoothCoef = 1.0 - std::exp (-1.0 / (0.05 * newSampleRate));
    reset (time);
}

void PingPongDelay::reset (float time)
{
    buffer.clear();
    writeIndex = 0;
    const auto length = buffer.getNumSamples();
    delaySamples = juce::jlimit (1.0, juce::jmax (1.0, (double) length - 2.0), sampleRate * (double) time);
}

void PingPongDelay::process (juce::AudioBuffer<float>&, float, float, float) {}
