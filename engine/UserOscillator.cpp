// The USER oscillator inside each voice: the two-operator VPM engine and the
// imported WAV played as a wavetable or as a sample.

#include "engine/FastMath.h"
#include "engine/Voice.h"

#include <cmath>
#include <limits>

namespace
{
struct VpmType
{
    double ratio;
    double feedback;
    float index;
};

constexpr VpmType vpmTypes[8] = {
    {1.0, 0.0, 4.0f}, // Sin 1
    {2.0, 2.0, 4.0f}, // Sin 2 Feedback
    {3.0, 0.0, 4.0f}, // Sin 3
    {4.0, 0.0, 4.0f}, // Sin 4
    {0.5, 2.0, 7.0f}, // Fat 1 (saturated)
    {1.5, 0.0, 7.0f}, // Fat 2 (saturated)
    {1.0, 0.0, 7.0f}, // Air 1 (noise in the modulator)
    {1.0, 0.0, 7.0f}, // Air 2 (noise in the modulator and the phase)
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
} // namespace

void Voice::startUserNote()
{
    // One try only: the audio thread never waits for the store.
    std::shared_ptr<const UserAsset> taken;
    if (mediaStore.lock.tryEnter())
    {
        taken = mediaStore.current;
        mediaStore.lock.exit();
    }
    asset = std::move (taken);

    userPhase[0] = 0.0;
    userPhase[1] = 0.0;
    samplePos = -1.0;
    vpmPrevOut = 0.0f;
}

Voice::UserBlock Voice::prepareUserBlock() const
{
    UserBlock block;
    block.engine = (int) raw ("userengine");
    block.type = juce::jlimit (0, 7, (int) raw ("usertype"));
    block.shape = raw ("usershape");
    block.sampleMode = (int) raw ("importmode") == 1;
    block.loop = raw ("loop") > 0.5f;
    block.scan = raw ("scan");

    const int cycle = (int) raw ("cycle");
    const int root = (int) raw ("root");
    const float samplestart = raw ("samplestart");
    const float loopstart = raw ("loopstart");
    const float loopend = raw ("loopend");

    if (asset == nullptr)
        return block;

    block.step = (asset->sampleRate / sampleRate) / juce::MidiMessage::getMidiNoteInHertz (root, 440.0);

    const int n = asset->buffer.getNumSamples();
    block.n = n;
    if (n < 2)
        return block;

    // Wavetable: frames of the cycle length; samples past the last whole frame are never played.
    const int length = juce::jlimit (0, 4, cycle) == 0 ? n : (128 << juce::jlimit (1, 4, cycle));
    block.cycleLength = juce::jmin (length, n);
    block.lastFrame = juce::jmax (1, n / block.cycleLength) - 1;

    // Sample: start, loop start and loop end, each kept inside the buffer.
    block.start = juce::jlimit (0, n - 2, (int) (samplestart * (float) (n - 2)));
    block.loopStart = juce::jmax (block.start, juce::jmin (n - 2, (int) (loopstart * (float) (n - 1))));
    block.loopEnd = juce::jmax (block.loopStart + 2, juce::jmin (n, (int) (loopend * (float) n)));
    block.crossfade = juce::jmin ((block.loopEnd - block.loopStart) / 4, 128);
    return block;
}

float Voice::userSample (const UserBlock& block, float frequency)
{
    const double increment = (double) frequency / sampleRate;

    if (block.engine != 1)
    {
        const auto& type = vpmTypes[block.type];
        const float s = block.shape;

        userPhase[0] = wrap (userPhase[0] + juce::jmin (increment, maximumIncrement));
        userPhase[1] = wrap (userPhase[1] + juce::jmin (type.ratio * increment, maximumIncrement));

        const auto c = (float) (twoPi * userPhase[0]);
        auto mod = (float) std::sin (twoPi * userPhase[1] + type.feedback * (double) vpmPrevOut * (double) s);

        float out;
        if (block.type >= 6)
        {
            const float r1 = random.nextFloat();
            mod = mod * (1.0f - s) + s * (2.0f * r1 - 1.0f);

            if (block.type == 7)
            {
                const float r2 = random.nextFloat();
                out = fastmath::sin (c + 1.5f * s * (2.0f * r2 - 1.0f) + type.index * s * mod);
            }
            else
            {
                out = fastmath::sin (c + type.index * s * mod);
            }
        }
        else
        {
            out = fastmath::sin (c + type.index * s * mod);
        }

        if (block.type == 4 || block.type == 5)
            out = fastmath::tanh ((3.0f * s + 1.0f) * out);

        vpmPrevOut = out;
        return out;
    }

    if (asset == nullptr || block.n < 2)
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
        if (samplePos >= (double) block.n)
            return 0.0f;

        u = readBetween (d, block.start, block.n, samplePos);
    }

    samplePos += block.step * (double) frequency;
    return u;
}
