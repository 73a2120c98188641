// The USER oscillator inside each voice: the two-operator VPM engine and the
// imported WAV played as a wavetable or as a sample.

#include "engine/FastMath.h"
#include "engine/Voice.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
// One VPM type, a row of "usertype"'s choices: its operators' settings and what it adds to them.
struct VpmType
{
    enum Extra
    {
        none,
        saturation,
        modulatorNoise,        // noise blended into the modulator
        modulatorAndPhaseNoise // and into the carrier's phase, drawn after the modulator's
    };

    double ratio;
    double feedback;
    float index;
    Extra extra;

    bool saturated() const { return extra == saturation; }
    bool noisyModulator() const { return extra == modulatorNoise || extra == modulatorAndPhaseNoise; }
    bool noisyPhase() const { return extra == modulatorAndPhaseNoise; }
};

constexpr VpmType vpmTypes[8] = {
    {1.0, 0.0, 4.0f, VpmType::none},                   // Sin 1
    {2.0, 2.0, 4.0f, VpmType::none},                   // Sin 2 Feedback
    {3.0, 0.0, 4.0f, VpmType::none},                   // Sin 3
    {4.0, 0.0, 4.0f, VpmType::none},                   // Sin 4
    {0.5, 2.0, 7.0f, VpmType::saturation},             // Fat 1
    {1.5, 0.0, 7.0f, VpmType::saturation},             // Fat 2
    {1.0, 0.0, 7.0f, VpmType::modulatorNoise},         // Air 1
    {1.0, 0.0, 7.0f, VpmType::modulatorAndPhaseNoise}, // Air 2
};

constexpr double twoPi = juce::MathConstants<double>::twoPi;
constexpr double maximumIncrement = 0.45;

// Keeps the fractional part of a phase that grew by less than one cycle.
double wrap (double phase)
{
    return phase >= 1.0 ? phase - 1.0 : phase;
}

// Linear read between lo and hi (lo < hi); positions outside are held at the ends,
// and the sample after the last one is lo again.
float readBetween (const float* d, int lo, int hi, double x)
{
    if (x < (double) lo)
        x = (double) lo;
    if (x >= (double) hi)
        x = std::nextafter ((double) hi, -std::numeric_limits<double>::infinity());

    const int i = (int) x;
    const int j = i + 1 < hi ? i + 1 : lo;
    return d[i] + (float) (x - (double) i) * (d[j] - d[i]);
}
// The largest count renderUser and skipUser are given (the voice's chunk).
constexpr int maximumCount = 64;
} // namespace

void Voice::startUserNote()
{
    asset = mediaStore.assetForNote();

    userPhase[0] = 0.0;
    userPhase[1] = 0.0;
    samplePos = -1.0;
    vpmPrevOut = 0.0f;
}

Voice::UserBlock Voice::prepareUserBlock() const
{
    UserBlock block;
    block.engine = (int) raw (userengineParameter);
    block.type = juce::jlimit (0, 7, (int) raw (usertypeParameter));
    block.shape = raw (usershapeParameter);
    block.sampleMode = (int) raw (importmodeParameter) == 1;
    block.loop = raw (loopParameter) > 0.5f;
    block.scan = raw (scanParameter);

    const int cycle = (int) raw (cycleParameter);
    const int root = (int) raw (rootParameter);
    const float samplestart = raw (samplestartParameter);
    const float loopstart = raw (loopstartParameter);
    const float loopend = raw (loopendParameter);

    if (asset == nullptr)
        return block;

    block.step = (asset->sampleRate / sampleRate) / juce::MidiMessage::getMidiNoteInHertz (root, 440.0);

    const int wavLength = asset->buffer.getNumSamples();
    block.wavLength = wavLength;
    if (wavLength < 2)
        return block;

    // Wavetable: frames of the cycle length; samples past the last whole frame are never played.
    const int length = juce::jlimit (0, 4, cycle) == 0 ? wavLength : (128 << juce::jlimit (1, 4, cycle));
    block.cycleLength = juce::jmin (length, wavLength);
    block.lastFrame = juce::jmax (1, wavLength / block.cycleLength) - 1;

    // Sample: start, loop start and loop end, each kept inside the buffer.
    block.start = juce::jlimit (0, wavLength - 2, (int) (samplestart * (float) (wavLength - 2)));
    block.loopStart = juce::jmax (block.start, juce::jmin (wavLength - 2, (int) (loopstart * (float) (wavLength - 1))));
    block.loopEnd = juce::jmax (block.loopStart + 2, juce::jmin (wavLength, (int) (loopend * (float) wavLength)));
    block.crossfade = juce::jmin ((block.loopEnd - block.loopStart) / 4, 128);
    return block;
}

float Voice::wavSample (const UserBlock& block, float frequency)
{
    const double increment = (double) frequency / sampleRate;

    if (asset == nullptr || block.wavLength < 2)
        return 0.0f;

    const float* d = asset->buffer.getReadPointer (0);

    if (!block.sampleMode)
    {
        const int L = block.cycleLength;
        const float fp = block.scan * (float) block.lastFrame;
        const int f0 = juce::jlimit (0, block.lastFrame, (int) fp);
        const int f1 = juce::jmin (block.lastFrame, f0 + 1);

        userPhase[0] = wrap (userPhase[0] + juce::jmin (increment, maximumIncrement));
        const double ph = userPhase[0];

        const float a = readBetween (d, f0 * L, f0 * L + L, f0 * L + ph * L);
        const float b = readBetween (d, f1 * L, f1 * L + L, f1 * L + ph * L);
        return a + (b - a) * (fp - (float) (int) fp);
    }

    if (samplePos < 0.0)
        samplePos = block.start;

    float u;
    if (block.loop)
    {
        const int lp = block.loopEnd - block.loopStart;
        const int xf = block.crossfade;

        if (samplePos >= block.loopEnd)
            samplePos = block.loopStart + xf + std::fmod (samplePos - block.loopEnd, (double) (lp - xf));

        u = readBetween (d, block.start, block.loopEnd, samplePos);

        // Over the last xf samples the loop's end fades into what follows its start.
        const double fadeFrom = (double) (block.loopEnd - xf);
        if (lp >= 4 && samplePos > fadeFrom)
        {
            const auto t = (float) ((samplePos - fadeFrom) / xf);
            u = u * (1.0f - t) + t * readBetween (d, block.loopStart, block.loopEnd, block.loopStart + samplePos - fadeFrom);
        }
    }
    else
    {
        if (samplePos >= (double) block.wavLength)
            return 0.0f;

        u = readBetween (d, block.start, block.wavLength, samplePos);
    }

    samplePos += block.step * (double) frequency;
    return u;
}

void Voice::renderUser (const UserBlock& block, const float* frequency, float* out, int count)
{
    jassert (count <= maximumCount);

    if (block.engine == 1)
    {
        for (int i = 0; i < count; ++i)
            out[i] = wavSample (block, frequency[i]);
        return;
    }

    const auto& type = vpmTypes[block.type];
    const float s = block.shape;
    const bool saturated = type.saturated();
    const float drive = 3.0f * s + 1.0f;
    const float depth = type.index * s;

    double increment[maximumCount];
    for (int i = 0; i < count; ++i)
        increment[i] = (double) frequency[i] / sampleRate;

    double carrier = userPhase[0], modulator = userPhase[1];

    // With feedback every sample needs the one before. At high shape the feedback types are
    // chaotic: the least change to this arithmetic changes their sound, so it stays sample by sample.
    if (type.feedback != 0.0)
    {
        float previous = vpmPrevOut;
        for (int i = 0; i < count; ++i)
        {
            carrier = wrap (carrier + juce::jmin (increment[i], maximumIncrement));
            modulator = wrap (modulator + juce::jmin (type.ratio * increment[i], maximumIncrement));
            const auto c = (float) (twoPi * carrier);
            const auto m = (float) std::sin (twoPi * modulator + type.feedback * (double) previous * (double) s);
            float o = fastmath::sin (c + depth * m);
            if (saturated)
                o = fastmath::tanh (drive * o);
            out[i] = previous = o;
        }
        userPhase[0] = carrier;
        userPhase[1] = modulator;
        vpmPrevOut = previous;
        return;
    }

    double carriers[maximumCount], modulators[maximumCount];
    for (int i = 0; i < count; ++i)
    {
        carrier = wrap (carrier + juce::jmin (increment[i], maximumIncrement));
        modulator = wrap (modulator + juce::jmin (type.ratio * increment[i], maximumIncrement));
        carriers[i] = carrier;
        modulators[i] = modulator;
    }
    userPhase[0] = carrier;
    userPhase[1] = modulator;

    float mod[maximumCount];
    for (int i = 0; i < count; ++i)
        mod[i] = (float) fastmath::sinOfTurns (modulators[i]);

    float angle[maximumCount];
    if (type.noisyModulator())
    {
        // Noise in the modulator; with phase noise each sample draws that after it.
        float noise[maximumCount], phaseNoise[maximumCount];
        auto noiseSource = random; // a local copy the compiler keeps in a register
        const bool noisyPhase = type.noisyPhase();
        for (int i = 0; i < count; ++i)
        {
            noise[i] = noiseSource.nextFloat();
            phaseNoise[i] = noisyPhase ? noiseSource.nextFloat() : 0.0f;
        }
        random = noiseSource;

        for (int i = 0; i < count; ++i)
            mod[i] = mod[i] * (1.0f - s) + s * (2.0f * noise[i] - 1.0f);

        if (noisyPhase)
            for (int i = 0; i < count; ++i)
                angle[i] = (float) (twoPi * carriers[i]) + 1.5f * s * (2.0f * phaseNoise[i] - 1.0f) + depth * mod[i];
        else
            for (int i = 0; i < count; ++i)
                angle[i] = (float) (twoPi * carriers[i]) + depth * mod[i];
    }
    else
    {
        for (int i = 0; i < count; ++i)
            angle[i] = (float) (twoPi * carriers[i]) + depth * mod[i];
    }

    for (int i = 0; i < count; ++i)
        out[i] = fastmath::sinOfRadians (angle[i]);
    if (saturated)
        for (int i = 0; i < count; ++i)
            out[i] = fastmath::tanhFast (drive * out[i]);

    if (count > 0)
        vpmPrevOut = out[count - 1];
}

void Voice::skipUser (const UserBlock& block, const float* frequency, int count, bool constantFrequency)
{
    jassert (count <= maximumCount);
    if (count < 1)
        return;

    // The phases grow by the increments' sum; a constant frequency needs no loop.
    auto advanceBy = [&] (double& phase, double ratio)
    {
        double total = 0.0;
        if (constantFrequency)
            total = (double) count * juce::jmin (ratio * ((double) frequency[0] / sampleRate), maximumIncrement);
        else
            for (int i = 0; i < count; ++i)
                total += juce::jmin (ratio * ((double) frequency[i] / sampleRate), maximumIncrement);
        phase += total;
        phase -= std::floor (phase);
    };

    if (block.engine != 1)
    {
        const auto& type = vpmTypes[block.type];
        advanceBy (userPhase[0], 1.0);
        advanceBy (userPhase[1], type.ratio);
        if (type.noisyModulator())
            random.skip ((std::uint64_t) (type.noisyPhase() ? 2 * count : count));
        // The feedback types keep their last output until they sound again.
        return;
    }

    if (asset == nullptr || block.wavLength < 2)
        return;

    if (!block.sampleMode)
    {
        advanceBy (userPhase[0], 1.0);
        return;
    }

    // The sample position, with the loop's wraps, as wavSample moves it.
    for (int i = 0; i < count; ++i)
    {
        if (samplePos < 0.0)
            samplePos = block.start;

        if (block.loop)
        {
            const int lp = block.loopEnd - block.loopStart;
            if (samplePos >= block.loopEnd)
                samplePos = block.loopStart + block.crossfade + std::fmod (samplePos - block.loopEnd, (double) (lp - block.crossfade));
        }
        else if (samplePos >= (double) block.wavLength)
        {
            return;
        }

        samplePos += block.step * (double) frequency[i];
    }
}
