#include "engine/Voice.h"

#include "engine/Engine.h"
#include "engine/FastMath.h"
#include "engine/RawValue.h"

#include <cmath>

namespace
{
// Every parameter the voice reads; the seven that only the processor reads are absent.
constexpr const char* voiceParameterIds[] = {
    "attack",     "cutoff",      "cycle",     "decay",    "depth",   "detune",      "drift", "egfilter", "egpitch",    "glide",
    "importmode", "keytrack",    "lfoamount", "lfodest",  "lforate", "lfowave",     "loop",  "loopend",  "loopstart",  "mattack",
    "mdecay",     "mode",        "mrelease",  "msustain", "oct1",    "oct2",        "osc1",  "osc2",     "release",    "resonance",
    "root",       "samplestart", "scan",      "shape1",   "shape2",  "sustain",     "tune1", "tune2",    "userengine", "userlevel",
    "usershape",  "usertune",    "usertype",  "wave1",    "wave2",   "wheelcutoff",
};

constexpr double twoPi = juce::MathConstants<double>::twoPi;
constexpr double middleCHz = 261.625565;
constexpr float outputScale = 0.18f;
constexpr double maximumIncrement = 0.45;

// Band-limiting correction for a unit step at phase 0, spread over one increment on either side.
float blep (double t, double dt)
{
    if (t < dt)
    {
        const double x = t / dt;
        return (float) (2.0 * x - x * x - 1.0);
    }

    if (t > 1.0 - dt)
    {
        const double x = (t - 1.0) / dt;
        return (float) (x * x + 2.0 * x + 1.0);
    }

    return 0.0f;
}

float vcoWave (int wave, double p, double dt, float width)
{
    if (wave == 0)
        return (float) (2.0 * p - 1.0) - blep (p, dt);

    if (wave == 1)
        return (float) (1.0 - 4.0 * std::abs (p - 0.5));

    const double w = juce::jmax (0.05, juce::jmin ((double) width, 0.95));
    double q = p - w;
    if (q < 0.0)
        q += 1.0;

    return (p < w ? 1.0f : -1.0f) + blep (p, dt) - blep (q, dt);
}

double advance (double phase, double increment)
{
    phase += increment;
    if (phase >= 1.0)
        phase -= 1.0;
    return phase;
}
} // namespace

Voice::Voice (juce::AudioProcessorValueTreeState& apvts, MediaStore& store, std::array<std::atomic<float>, 16>& wheel)
    : mediaStore (store), modWheel (wheel)
{
    for (const auto* id : voiceParameterIds)
        params.emplace (id, apvts.getRawParameterValue (id));

    driftOffset = juce::Random::getSystemRandom().nextFloat() * 2.0f - 1.0f;
}

Voice::~Voice() = default;

float Voice::raw (std::string_view id) const
{
    return rawValue (*params.find (id)->second);
}

bool Voice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<Sound*> (sound) != nullptr;
}

void Voice::startNote (int midiNoteNumber, float noteVelocity, juce::SynthesiserSound*, int currentPitchWheelPosition)
{
    // A note starts at the wheel's present position rather than gliding from the last note's.
    wheelSmoothed = modWheel[(size_t) channelIndex].load();

    startUserNote();
    pitchWheelMoved (currentPitchWheelPosition);

    targetHz = juce::MidiMessage::getMidiNoteInHertz (midiNoteNumber, 440.0);
    velocity = noteVelocity;

    if (!(currentHz > 0.0 && raw ("glide") != 0.0f))
        currentHz = targetHz;

    svfLow = 0.0f;
    svfBand = 0.0f;

    releasing = false;
    ampEnv.reset();
    ampEnv.noteOn();
    modEnv.reset();
    modEnv.noteOn();
}

void Voice::stopNote (float, bool allowTailOff)
{
    ampEnv.noteOff();
    modEnv.noteOff();
    releasing = allowTailOff;

    if (!allowTailOff)
    {
        ampEnv.reset();
        clearCurrentNote();
        asset.reset();
    }
}

void Voice::pitchWheelMoved (int newPitchWheelValue)
{
    bendSemis = 2.0f * (float) (newPitchWheelValue - 8192) / 8192.0f;
}

void Voice::renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    const float attack = raw ("attack");
    const float cutoff = raw ("cutoff");
    const float decay = raw ("decay");
    const float depth = raw ("depth");
    const float detune = raw ("detune");
    const float drift = raw ("drift");
    const float egfilter = raw ("egfilter");
    const float egpitch = raw ("egpitch");
    const float glide = raw ("glide");
    const float keytrack = raw ("keytrack");
    const float lfoamount = raw ("lfoamount");
    const int lfodest = (int) raw ("lfodest");
    const float lforate = raw ("lforate");
    const int lfowave = (int) raw ("lfowave");
    const float mattack = raw ("mattack");
    const float mdecay = raw ("mdecay");
    const int mode = (int) raw ("mode");
    const float mrelease = raw ("mrelease");
    const float msustain = raw ("msustain");
    const int oct1 = (int) raw ("oct1");
    const int oct2 = (int) raw ("oct2");
    const float osc1 = raw ("osc1");
    const float osc2 = raw ("osc2");
    const float release = raw ("release");
    const float resonance = raw ("resonance");
    const float shape1 = raw ("shape1");
    const float shape2 = raw ("shape2");
    const float sustain = raw ("sustain");
    const float tune1 = raw ("tune1");
    const float tune2 = raw ("tune2");
    const float userlevel = raw ("userlevel");
    const float usertune = raw ("usertune");
    const int wave1 = (int) raw ("wave1");
    const int wave2 = (int) raw ("wave2");
    const float wheelcutoff = raw ("wheelcutoff");
    const UserBlock user = prepareUserBlock();

    // juce::ADSR::setParameters recomputes a running release as sustain / release time, which
    // would cut a release off (sustain 0) or stretch it; noteOff has already set the rate that
    // takes the level at key-up to 0 in the release time, so the release keeps it.
    if (!releasing)
    {
        ampEnv.setParameters ({attack, decay, sustain, release});
        modEnv.setParameters ({mattack, mdecay, msustain, mrelease});
    }

    const auto wheelCoefficient = (float) (1.0 - std::exp (-1.0 / (0.015 * sampleRate)));
    const double glideCoefficient = glide > 0.0f ? 1.0 - std::exp (-1.0 / (sampleRate * (double) glide * 0.2)) : 1.0;
    const double userRatio = std::exp2 ((double) usertune / 12.0 + (double) unisonCents / 1200.0);
    const double vcoCents = (double) driftOffset * (double) drift + (double) unisonCents;
    const double ratio1 = std::exp2 ((oct1 * 12.0 + (double) tune1) / 12.0 + vcoCents / 1200.0);
    const double ratio2 = std::exp2 ((oct2 * 12.0 + (double) tune2) / 12.0 + (vcoCents + (double) detune) / 1200.0);
    const auto keyOctaves = (float) ((double) keytrack * std::log2 (targetHz / middleCHz));
    const float k = 1.2f * resonance - 1.4f;
    const float wheelTarget = modWheel[(size_t) channelIndex].load();

    if (numSamples < 1)
        return;

    const double lfoIncrement = (double) lforate / sampleRate;
    const double maximumCutoff = 0.18 * sampleRate;
    const double piOverRate = juce::MathConstants<double>::pi / sampleRate;
    const bool mono = mode == 1;
    const float subLevel = depth * 0.4f;
    const int channels = buffer.getNumChannels();

    for (int i = 0; i < numSamples; ++i)
    {
        currentHz += (targetHz - currentHz) * glideCoefficient;

        const float m = modEnv.getNextSample();

        lfoPhase = advance (lfoPhase, lfoIncrement);
        double lfoWave;
        switch (lfowave)
        {
        case 0:
            lfoWave = fastmath::sinOfPhase (lfoPhase);
            break;
        case 1:
            lfoWave = 1.0 - 4.0 * std::abs (lfoPhase - 0.5);
            break;
        case 2:
            lfoWave = 2.0 * lfoPhase - 1.0;
            break;
        default:
            lfoWave = lfoPhase < 0.5 ? 1.0 : -1.0;
            break;
        }
        const float lfo = (float) lfoWave * lfoamount;

        const float semitones = m * egpitch + bendSemis + (lfodest == 0 ? 2.0f * lfo : 0.0f);
        const double pitchFactor = semitones == 0.0f ? 1.0 : std::exp2 ((double) semitones / 12.0);

        const auto userFrequency = (float) (userRatio * currentHz * pitchFactor);
        const float u = userSample (user, userFrequency);

        const float widthOffset = lfodest == 1 ? 0.4f * lfo : 0.0f;

        const double dt1 = juce::jmin (ratio1 * pitchFactor * currentHz / sampleRate, maximumIncrement);
        vco1Phase = advance (vco1Phase, dt1);
        const float s1 = vcoWave (wave1, vco1Phase, dt1, shape1 + widthOffset);

        const double dt2 = juce::jmin (ratio2 * pitchFactor * currentHz / sampleRate, maximumIncrement);
        vco2Phase = advance (vco2Phase, dt2);
        const float s2 = vcoWave (wave2, vco2Phase, dt2, shape2 + widthOffset);

        float mix = u * userlevel + s1 * osc1 + s2 * osc2;

        subPhase += 0.5 * currentHz / sampleRate;
        while (subPhase >= 1.0)
            subPhase -= 1.0;
        if (mono)
            mix += (float) fastmath::sinOfPhase (subPhase) * subLevel;

        wheelSmoothed += (wheelTarget - wheelSmoothed) * wheelCoefficient;

        const float octaves = wheelSmoothed * wheelcutoff + m * egfilter + keyOctaves + (lfodest == 2 ? 4.0f * lfo : 0.0f);
        const double fc = (double) cutoff * std::exp2 ((double) octaves);
        const double f = fc < 20.0 ? 20.0 : juce::jmin (fc, maximumCutoff);
        // The argument stays within (0, 0.18 pi], where the series is exact to single precision.
        const auto g = (float) fastmath::sinNearZero (piOverRate * f);

        const float x = fastmath::tanh (mix);
        for (int pass = 0; pass < 2; ++pass)
        {
            svfLow += g * svfBand;
            svfBand += g * (x - svfLow + k * svfBand);
        }

        const float a = ampEnv.getNextSample();
        const float out = svfLow * a * velocity * outputScale;
        for (int channel = 0; channel < channels; ++channel)
            buffer.addSample (channel, startSample + i, out);

        if (!ampEnv.isActive())
        {
            releasing = false;
            clearCurrentNote();
            asset.reset();
            return;
        }
    }
}

void Voice::setCurrentPlaybackSampleRate (double newRate)
{
    juce::SynthesiserVoice::setCurrentPlaybackSampleRate (newRate);
    // The synthesiser hands new voices a rate of 0 before the host prepares playback.
    if (newRate <= 0.0)
        return;

    sampleRate = newRate;
    ampEnv.setSampleRate (newRate);
    modEnv.setSampleRate (newRate);
}
