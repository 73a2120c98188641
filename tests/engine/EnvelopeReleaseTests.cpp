#include "EngineTestSupport.h"
#include "engine/Voice.h"

#include <cmath>

using namespace enginetest;

namespace
{
constexpr float attackSeconds = 0.01f;
constexpr float decaySeconds = 0.1f;
constexpr int measuredNote = 81; // 880 Hz: more than one period in every measuring window
constexpr int window = 48;       // 1 ms
constexpr double endTolerance = 0.002;

struct ReleaseCase
{
    const char* what;
    float sustain;
    double keyUpSeconds;
    float release;
};

const ReleaseCase releaseCases[]{
    {"sustain 0, key-up in the decay", 0.0f, 0.05, 0.4f},           {"sustain 0, key-up in the attack", 0.0f, 0.005, 0.2f},
    {"sustain 0.05, key-up early in the decay", 0.05f, 0.02, 0.5f}, {"sustain 0.5, key-up in the attack", 0.5f, 0.002, 0.3f},
    {"sustain 0.3, key-up in the decay", 0.3f, 0.06, 0.25f},        {"sustain 0.7, key-up in the sustain", 0.7f, 0.3, 0.1f},
};

// The level a linear attack-decay-sustain envelope has reached after `seconds`.
double levelAt (double seconds, float sustain)
{
    if (seconds < attackSeconds)
        return seconds / attackSeconds;
    const double intoDecay = seconds - attackSeconds;
    if (intoDecay < decaySeconds)
        return 1.0 - (1.0 - sustain) * intoDecay / decaySeconds;
    return sustain;
}

struct EnvelopeIds
{
    const char* attack;
    const char* decay;
    const char* sustain;
    const char* release;
};

constexpr EnvelopeIds ampIds{"attack", "decay", "sustain", "release"};
constexpr EnvelopeIds modIds{"mattack", "mdecay", "msustain", "mrelease"};

void setEnvelope (Rig& rig, const EnvelopeIds& ids, float attack, float decay, float sustain, float release)
{
    rig.set (ids.attack, attack);
    rig.set (ids.decay, decay);
    rig.set (ids.sustain, sustain);
    rig.set (ids.release, release);
}

// A rig playing a plain saw whose amp level is exactly the amp EG.
struct EnvelopeRig : Rig
{
    EnvelopeRig()
    {
        set ("drift", 0.0f);
        set ("detune", 0.0f);
        set ("osc2", 0.0f);
        set ("chorusenabled", 0.0f);
        set ("delayenabled", 0.0f);
    }
};

int samplesOf (double seconds)
{
    return (int) std::lround (seconds * rate);
}

// Amp level over [from, from + window): the note's output against the same note held at full level.
double ampLevel (const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& full, int from)
{
    double played = 0.0, reference = 0.0;
    for (int n = from; n < from + window; ++n)
    {
        played += std::abs (out.getSample (0, n));
        reference += std::abs (full.getSample (0, n));
    }
    return played / reference;
}
} // namespace

// Measured on the rendered output: the amp EG falls from its level at key-up to 0 in the release time.
TEST (Envelope, AmpReleaseFallsFromItsKeyUpLevelInTheReleaseTime)
{
    for (const auto& c : releaseCases)
    {
        SCOPED_TRACE (c.what);
        const int keyUp = samplesOf (c.keyUpSeconds);
        const int length = keyUp + samplesOf (c.release + 0.02);

        // The same voice held at sustain 1, for the ratio of levels.
        juce::AudioBuffer<float> full (2, length);
        {
            EnvelopeRig rig;
            setEnvelope (rig, ampIds, 0.0f, decaySeconds, 1.0f, c.release);
            rig.render (blockSize);
            rig.noteOn (1, measuredNote);
            rig.render (length, &full);
        }

        EnvelopeRig rig;
        setEnvelope (rig, ampIds, attackSeconds, decaySeconds, c.sustain, c.release);
        rig.render (blockSize);
        juce::AudioBuffer<float> out (2, length);
        rig.noteOn (1, measuredNote);
        rig.render (keyUp, &out);
        rig.noteOff (1, measuredNote);

        // Rendered in 1 ms steps to see when the voice ends.
        double endSeconds = -1.0;
        for (int done = keyUp; done < length; done += window)
        {
            rig.render (juce::jmin (window, length - done), &out, done);
            if (endSeconds < 0.0 && rig.activeVoices() == 0)
                endSeconds = (done + window - keyUp) / rate;
        }

        // Each window's level is the envelope's mean over it, that is its value half a window in.
        const double halfWindow = 0.5 * window / rate;
        const double expected = levelAt (c.keyUpSeconds, c.sustain);
        EXPECT_NEAR (ampLevel (out, full, keyUp - window), levelAt (c.keyUpSeconds - halfWindow, c.sustain), 0.03);
        EXPECT_NEAR (ampLevel (out, full, keyUp), expected * (1.0 - halfWindow / c.release), 0.03)
            << "the release starts where the note stood";
        EXPECT_NEAR (ampLevel (out, full, keyUp + samplesOf (c.release / 2.0) - window / 2), expected / 2.0, 0.03);
        EXPECT_NEAR (endSeconds, c.release, endTolerance) << "the voice ends when its release reaches 0";
    }
}

// The MOD EG's own level, read from the voice after each millisecond of rendering.
TEST (Envelope, ModReleaseFallsFromItsKeyUpLevelInTheReleaseTime)
{
    for (const auto& c : releaseCases)
    {
        SCOPED_TRACE (c.what);
        EnvelopeRig rig;
        setEnvelope (rig, modIds, attackSeconds, decaySeconds, c.sustain, c.release);
        // The amp EG outlasts the MOD EG's release, so the voice keeps rendering it.
        setEnvelope (rig, ampIds, 0.0f, decaySeconds, 1.0f, c.release + 1.0f);
        rig.render (blockSize);
        rig.noteOn (1, measuredNote);
        const int keyUp = samplesOf (c.keyUpSeconds);
        rig.render (keyUp);

        auto* voice = dynamic_cast<Voice*> (rig.processor->engine.getVoice (0));
        ASSERT_NE (voice, nullptr);
        ASSERT_TRUE (voice->isVoiceActive());
        auto modLevel = [voice]
        {
            auto copy = voice->modEnv;
            return (double) copy.getNextSample();
        };

        const double expected = levelAt (c.keyUpSeconds, c.sustain);
        EXPECT_NEAR (modLevel(), expected, 0.01);

        rig.noteOff (1, measuredNote);
        std::vector<double> levels; // after each millisecond of the release
        for (int done = 0; done < samplesOf (c.release + 0.01); done += window)
        {
            rig.render (window);
            levels.push_back (modLevel());
        }
        ASSERT_TRUE (voice->isVoiceActive());

        auto levelAfter = [&] (double seconds) { return levels[(size_t) std::lround (seconds * rate / window) - 1]; };
        EXPECT_NEAR (levelAfter (0.001), expected * (1.0 - 0.001 / c.release), 0.01) << "the release starts where the MOD EG stood";
        EXPECT_NEAR (levelAfter (c.release / 2.0), expected / 2.0, 0.01);
        EXPECT_GT (levelAfter (c.release - endTolerance), 0.0);
        EXPECT_EQ (levelAfter (c.release + endTolerance), 0.0);
    }
}

// Settings that move between blocks still reach the stages before the release.
TEST (Envelope, ParametersFollowTheKnobsUntilKeyUp)
{
    EnvelopeRig rig;
    setEnvelope (rig, modIds, 0.0f, decaySeconds, 0.8f, 0.1f);
    rig.render (blockSize);
    rig.noteOn (1, measuredNote);
    rig.render (samplesOf (0.2));

    auto* voice = dynamic_cast<Voice*> (rig.processor->engine.getVoice (0));
    ASSERT_NE (voice, nullptr);
    auto copy = voice->modEnv;
    EXPECT_NEAR (copy.getNextSample(), 0.8f, 1.0e-6f);

    rig.set ("msustain", 0.4f);
    rig.render (blockSize);
    copy = voice->modEnv;
    EXPECT_NEAR (copy.getNextSample(), 0.4f, 1.0e-6f);
}
