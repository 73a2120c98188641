#include "engine/Effects.h"

#include <cmath>

namespace
{
struct EnsembleTap
{
    double baseMs;
    double slowRate;
    double slowPhase;
    double fastRate;
    double fastPhase;
};

// Three taps per line; the right line's phases sit a quarter (slow) and 0.35 pi (fast) later.
constexpr EnsembleTap ensembleTaps[2][3] = {
    {{12.0, 0.22, 0.0, 5.3, 0.0}, {17.0, 0.31, 2.09439510239, 5.7, 1.466076571673}, {22.0, 0.41, 4.18879020478, 6.1, 2.932153143346}},
    {{12.0, 0.22, 1.57079632679, 5.3, 1.0995574287529999},
     {17.0, 0.31, 3.66519142918, 5.7, 2.565634000426},
     {22.0, 0.41, 5.75958653157, 6.1, 4.031710572099}},
};

// Ten thousand seconds: every modulation rate completes a whole number of cycles in it.
constexpr double ensembleCycle = 62831.853071795864;

// Linear read at a non-negative position of a line of `length` samples, wrapping at its end.
float readLine (const float* line, int length, double position)
{
    int i = (int) position;
    if (i >= length) // a position a rounding step below zero wrapped onto the end
    {
        i = 0;
        position = 0.0;
    }
    const int j = i + 1 == length ? 0 : i + 1;
    return line[i] + (float) (position - (double) i) * (line[j] - line[i]);
}
} // namespace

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
    silentRun = buffer.getNumSamples();
}

void SymphonicEnsemble::seedModulation()
{
    const double increment = juce::MathConstants<double>::twoPi / sampleRate;
    for (int side = 0; side < 2; ++side)
        for (int t = 0; t < 3; ++t)
        {
            const auto& tap = ensembleTaps[side][t];
            const int slow = side * 6 + t, fast = slow + 3;
            sine[slow] = std::sin (tap.slowRate * lfoPhase + tap.slowPhase);
            cosine[slow] = std::cos (tap.slowRate * lfoPhase + tap.slowPhase);
            sine[fast] = std::sin (tap.fastRate * lfoPhase + tap.fastPhase);
            cosine[fast] = std::cos (tap.fastRate * lfoPhase + tap.fastPhase);
            if (stepRate != sampleRate)
            {
                stepSine[slow] = std::sin (tap.slowRate * increment);
                stepCosine[slow] = std::cos (tap.slowRate * increment);
                stepSine[fast] = std::sin (tap.fastRate * increment);
                stepCosine[fast] = std::cos (tap.fastRate * increment);
            }
        }
    stepRate = sampleRate;
    modulationPhase = lfoPhase;
    samplesSinceSeed = 0;
}

// lfoPhase grows by 2 pi / rate per sample and returns to 0 after ten thousand seconds.
void SymphonicEnsemble::advanceModulation (int samples)
{
    const double increment = juce::MathConstants<double>::twoPi / sampleRate;
    const double end = lfoPhase + (double) samples * increment;
    if (end <= ensembleCycle)
    {
        lfoPhase = end;
        return;
    }

    for (int n = 0; n < samples; ++n)
    {
        lfoPhase += increment;
        if (lfoPhase > ensembleCycle)
            lfoPhase = 0.0;
    }
}

void SymphonicEnsemble::process (juce::AudioBuffer<float>& io, float amount)
{
    const int length = buffer.getNumSamples();

    // Until the lines are sized the ensemble lets the signal through untouched.
    if (buffer.getNumChannels() < 2 || length < 1 || io.getNumChannels() < 2)
        return;

    const int samples = io.getNumSamples();
    const float a = juce::jlimit (0.0f, 1.0f, amount);
    const float wet = 0.6f * a;
    const float dry = 1.0f - wet;
    const double slowDepth = 1.0 + 2.0 * (double) a;
    const double phaseIncrement = juce::MathConstants<double>::twoPi / sampleRate;

    float* const lines[2] = {buffer.getWritePointer (0), buffer.getWritePointer (1)};
    float* const outs[2] = {io.getWritePointer (0), io.getWritePointer (1)};

    const bool inputSilent = juce::FloatVectorOperations::findMinAndMax (outs[0], samples) == juce::Range<float>() &&
                             juce::FloatVectorOperations::findMinAndMax (outs[1], samples) == juce::Range<float>();
    const bool linesSilent = silentRun >= length;

    // At depth 0 the output is the input; silence into silent lines gives silence. Either way
    // only the lines and the modulation move on.
    if (a == 0.0f || (inputSilent && linesSilent))
    {
        if (!(inputSilent && linesSilent))
            for (int side = 0; side < 2; ++side)
                for (int done = 0; done < samples;)
                {
                    const int index = (writeIndex + done) % length;
                    const int run = juce::jmin (samples - done, length - index);
                    juce::FloatVectorOperations::copy (lines[side] + index, outs[side] + done, run);
                    done += run;
                }

        silentRun = inputSilent ? juce::jmin (length, silentRun + samples) : 0;
        writeIndex = (int) (((juce::int64) writeIndex + samples) % length);
        advanceModulation (samples);
        return;
    }

    if (modulationPhase != lfoPhase || stepRate != sampleRate)
        seedModulation();

    const double samplesPerMs = sampleRate / 1000.0;

    for (int n = 0; n < samples; ++n)
    {
        for (int side = 0; side < 2; ++side)
        {
            float* line = lines[side];
            const float input = outs[side][n];
            line[writeIndex] = input;

            float taps = 0.0f;
            for (int t = 0; t < 3; ++t)
            {
                const int slow = side * 6 + t;
                const double delayMs = ensembleTaps[side][t].baseMs + slowDepth * sine[slow] + 0.35 * sine[slow + 3];
                double position = (double) writeIndex - samplesPerMs * delayMs;
                while (position < 0.0)
                    position += (double) length;
                taps += readLine (line, length, position) / 3.0f;
            }

            outs[side][n] = input * dry + wet * taps;
        }

        writeIndex = writeIndex + 1 == length ? 0 : writeIndex + 1;
        lfoPhase += phaseIncrement;
        if (lfoPhase > ensembleCycle)
            lfoPhase = 0.0;

        for (int i = 0; i < sineCount; ++i)
        {
            const double turnedSine = sine[i] * stepCosine[i] + cosine[i] * stepSine[i];
            cosine[i] = cosine[i] * stepCosine[i] - sine[i] * stepSine[i];
            sine[i] = turnedSine;
        }
        modulationPhase = lfoPhase;

        // A few thousand steps of the rotation drift by far less than a nanosecond of delay.
        if (++samplesSinceSeed >= 4096 || lfoPhase == 0.0)
            seedModulation();
    }

    silentRun = inputSilent ? juce::jmin (length, silentRun + samples) : 0;
}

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
    silentRun = buffer.getNumSamples();
    const auto length = buffer.getNumSamples();
    delaySamples = juce::jlimit (1.0, juce::jmax (1.0, (double) length - 2.0), sampleRate * (double) time);
}

void PingPongDelay::process (juce::AudioBuffer<float>& io, float time, float feedback, float depth)
{
    const int length = buffer.getNumSamples();

    // Until the lines are sized the delay lets the signal through untouched.
    if (buffer.getNumChannels() < 2 || length < 3 || io.getNumChannels() < 2)
        return;

    const int samples = io.getNumSamples();
    const double target = juce::jlimit (1.0, (double) length - 2.0, sampleRate * (double) time);
    const float fb = juce::jlimit (0.0f, 0.85f, feedback);
    const float mix = juce::jlimit (0.0f, 0.6f, depth);

    float* const left = buffer.getWritePointer (0);
    float* const right = buffer.getWritePointer (1);
    float* const outL = io.getWritePointer (0);
    float* const outR = io.getWritePointer (1);

    // Silence into lines that hold only zeros: the lines stay silent and the output is the
    // input; only the glide of the delay time and the write position move on.
    if (silentRun >= length && juce::FloatVectorOperations::findMinAndMax (outL, samples) == juce::Range<float>() &&
        juce::FloatVectorOperations::findMinAndMax (outR, samples) == juce::Range<float>())
    {
        for (int n = 0; n < samples; ++n)
        {
            const double next = delaySamples + (target - delaySamples) * smoothCoef;
            if (next == delaySamples)
                break; // arrived: every further step leaves it there
            delaySamples = next;
        }
        writeIndex = (int) (((juce::int64) writeIndex + samples) % length);
        return;
    }

    int lastSound = -1; // the last sample that wrote anything but zeros to the lines
    for (int n = 0; n < samples; ++n)
    {
        delaySamples += (target - delaySamples) * smoothCoef;

        double position = (double) writeIndex - delaySamples;
        while (position < 0.0)
            position += (double) length;

        const float readL = readLine (left, length, position);
        const float readR = readLine (right, length, position);
        const float inL = outL[n];
        const float inR = outR[n];

        // The mono sum enters the left line; each line feeds the other, so echoes alternate sides.
        const float writeL = 0.5f * (inL + inR) + fb * readR;
        const float writeR = fb * readL;
        left[writeIndex] = writeL;
        right[writeIndex] = writeR;
        if (writeL != 0.0f || writeR != 0.0f)
            lastSound = n;

        outL[n] = inL + mix * readL;
        outR[n] = inR + mix * readR;

        writeIndex = writeIndex + 1 == length ? 0 : writeIndex + 1;
    }

    silentRun = lastSound < 0 ? juce::jmin (length, silentRun + samples) : samples - 1 - lastSound;
}
