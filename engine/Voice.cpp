#include "engine/Voice.h"

#include "engine/Engine.h"
#include "engine/FastMath.h"
#include "engine/RawValue.h"

#include <cmath>
#include <iterator>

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
static_assert (std::size (voiceParameterIds) == Voice::parameterCount, "one ID per voice parameter");

constexpr double middleCHz = 261.625565;
constexpr float outputScale = 0.18f;
constexpr double maximumIncrement = 0.45;

// The block is rendered in chunks of this many samples, each stage in its own loop over the chunk.
constexpr int chunkSize = 64;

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

enum class Wave
{
    saw,
    triangle,
    pulse
};

template <Wave wave>
void addWave (float level, float shape, const float* widthOffset, double& phase, const double* dt, float* mix, int n)
{
    const double fixedWidth = juce::jmax (0.05, juce::jmin ((double) (shape + 0.0f), 0.95));
    double p = phase;
    for (int i = 0; i < n; ++i)
    {
        p += dt[i];
        if (p >= 1.0)
            p -= 1.0;

        float s;
        if constexpr (wave == Wave::saw)
        {
            s = (float) (2.0 * p - 1.0) - blep (p, dt[i]);
        }
        else if constexpr (wave == Wave::triangle)
        {
            s = (float) (1.0 - 4.0 * std::abs (p - 0.5));
        }
        else
        {
            const double w = widthOffset != nullptr ? juce::jmax (0.05, juce::jmin ((double) (shape + widthOffset[i]), 0.95)) : fixedWidth;
            double q = p - w;
            if (q < 0.0)
                q += 1.0;
            s = (p < w ? 1.0f : -1.0f) + blep (p, dt[i]) - blep (q, dt[i]);
        }
        mix[i] += s * level;
    }
    phase = p;
}

// Adds one VCO's samples times its level to the mix; at level 0 only its phase moves.
void addVco (int wave, float level, float shape, const float* widthOffset, double& phase, const double* dt, float* mix, int n)
{
    if (level == 0.0f)
    {
        for (int i = 0; i < n; ++i)
        {
            phase += dt[i];
            if (phase >= 1.0)
                phase -= 1.0;
        }
        return;
    }

    if (wave == 0)
        addWave<Wave::saw> (level, shape, widthOffset, phase, dt, mix, n);
    else if (wave == 1)
        addWave<Wave::triangle> (level, shape, widthOffset, phase, dt, mix, n);
    else
        addWave<Wave::pulse> (level, shape, widthOffset, phase, dt, mix, n);
}

double advance (double phase, double increment)
{
    phase += increment;
    if (phase >= 1.0)
        phase -= 1.0;
    return phase;
}

// The filter coefficient for a cutoff in hertz, limited to 20 Hz .. 0.18 x the rate.
float filterCoefficient (double fc, double maximumCutoff, double piOverRate)
{
    const double f = fc < 20.0 ? 20.0 : juce::jmin (fc, maximumCutoff);
    // The argument stays within (0, 0.18 pi], where the series is exact to single precision.
    return (float) fastmath::sinNearZero (piOverRate * f);
}

// Two passes of the state-variable filter (low += g band; band += g (x - low + k band)) fold
// into one step: low' = low + c (x - low) + b band, band' = band + b (x - low) + e band.
struct FilterStep
{
    float b, c, e;
};

FilterStep filterStep (float g, float k)
{
    const float q = g * (k - g);
    return {g * (2.0f + q), g * g, q * (2.0f + q) - g * g};
}
} // namespace

Voice::Voice (juce::AudioProcessorValueTreeState& apvts, MediaStore& store, std::array<std::atomic<float>, 16>& wheel)
    : mediaStore (store), modWheel (wheel)
{
    for (size_t i = 0; i < params.size(); ++i)
        params[i] = apvts.getRawParameterValue (voiceParameterIds[i]);

    driftOffset = juce::Random::getSystemRandom().nextFloat() * 2.0f - 1.0f;
    wheelCoefficient = (float) (1.0 - std::exp (-1.0 / (0.015 * sampleRate)));
}

Voice::~Voice() = default;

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

    if (!(currentHz > 0.0 && raw (glideParameter) != 0.0f))
        currentHz = targetHz;

    svfLow = 0.0f;
    svfBand = 0.0f;

    releasing = false;
    ampEnv.reset();
    ampEnv.noteOn();
    modEnv.reset();
    modEnv.noteOn();
    ampHold.forget();
    modHold.forget();
}

void Voice::stopNote (float, bool allowTailOff)
{
    ampEnv.noteOff();
    modEnv.noteOff();
    releasing = allowTailOff;
    ampHold.forget();
    modHold.forget();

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

void Voice::setEnvelope (juce::ADSR& envelope, EnvelopeHold& hold, const juce::ADSR::Parameters& parameters)
{
    // Passed on even when unchanged: an envelope whose release no key-up started (the MOD EG
    // after the note has ended, or after a stop without tail-off) takes the release rate of the
    // settings, sustain / release time, and goes idle at once when that rate is 0. Unchanged
    // settings change nothing in the other stages, so a hold stays valid.
    envelope.setParameters (parameters);

    const auto& last = hold.parameters;
    if (last.attack == parameters.attack && last.decay == parameters.decay && last.sustain == parameters.sustain &&
        last.release == parameters.release)
        return;

    hold.parameters = parameters;
    hold.forget();
}

int Voice::runEnvelope (juce::ADSR& envelope, EnvelopeHold& hold, float* out, int count, bool endsNote)
{
    int i = 0;
    while (i < count && !hold.held)
    {
        const float value = envelope.getNextSample();
        const bool active = envelope.isActive();
        out[i++] = value;
        if (endsNote && !active)
            return i;

        // The step is a function of the envelope's value and stage alone, and no stage change
        // leaves the value as it was: an unchanged step repeats until the envelope is touched.
        if (hold.hasLast && value == hold.last && active == hold.lastActive)
            hold.held = true;
        hold.last = value;
        hold.lastActive = active;
        hold.hasLast = true;
    }

    // A held amp EG is active: a step that goes idle ends the note before it could be held.
    for (; i < count; ++i)
        out[i] = hold.last;
    return count;
}

void Voice::renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    float value[parameterCount];
    for (size_t i = 0; i < params.size(); ++i)
        value[i] = rawValue (*params[i]);

    const float cutoff = value[cutoffParameter];
    const float depth = value[depthParameter];
    const float egfilter = value[egfilterParameter];
    const float egpitch = value[egpitchParameter];
    const float glide = value[glideParameter];
    const float lfoamount = value[lfoamountParameter];
    const int lfodest = (int) value[lfodestParameter];
    const float lforate = value[lforateParameter];
    const int lfowave = (int) value[lfowaveParameter];
    const int mode = (int) value[modeParameter];
    const float osc1 = value[osc1Parameter];
    const float osc2 = value[osc2Parameter];
    const float resonance = value[resonanceParameter];
    const float shape1 = value[shape1Parameter];
    const float shape2 = value[shape2Parameter];
    const float userlevel = value[userlevelParameter];
    const int wave1 = (int) value[wave1Parameter];
    const int wave2 = (int) value[wave2Parameter];
    const float wheelcutoff = value[wheelcutoffParameter];
    const UserBlock user = prepareUserBlock();

    // juce::ADSR::setParameters recomputes a running release as sustain / release time, which
    // would cut a release off (sustain 0) or stretch it; noteOff has already set the rate that
    // takes the level at key-up to 0 in the release time, so the release keeps it.
    if (!releasing)
    {
        setEnvelope (ampEnv, ampHold, {value[attackParameter], value[decayParameter], value[sustainParameter], value[releaseParameter]});
        setEnvelope (modEnv, modHold,
                     {value[mattackParameter], value[mdecayParameter], value[msustainParameter], value[mreleaseParameter]});
    }

    // The quantities that need a power or an exponential are worked out again only when their inputs change.
    if (glide != cached.glide || sampleRate != cached.glideRate)
    {
        cached.glide = glide;
        cached.glideRate = sampleRate;
        cached.glideCoefficient = glide > 0.0f ? 1.0 - std::exp (-1.0 / (sampleRate * (double) glide * 0.2)) : 1.0;
    }

    const float usertune = value[usertuneParameter];
    if (!cached.userValid || usertune != cached.usertune || unisonCents != cached.userUnison)
    {
        cached.userValid = true;
        cached.usertune = usertune;
        cached.userUnison = unisonCents;
        cached.userRatio = std::exp2 ((double) usertune / 12.0 + (double) unisonCents / 1200.0);
    }

    const float drift = value[driftParameter];
    const int oct1 = (int) value[oct1Parameter];
    const int oct2 = (int) value[oct2Parameter];
    const float tune1 = value[tune1Parameter];
    const float tune2 = value[tune2Parameter];
    const float detune = value[detuneParameter];
    if (!cached.ratiosValid || drift != cached.drift || driftOffset != cached.driftFactor || unisonCents != cached.vcoUnison ||
        oct1 != cached.oct1 || oct2 != cached.oct2 || tune1 != cached.tune1 || tune2 != cached.tune2 || detune != cached.detune)
    {
        cached.ratiosValid = true;
        cached.drift = drift;
        cached.driftFactor = driftOffset;
        cached.vcoUnison = unisonCents;
        cached.oct1 = oct1;
        cached.oct2 = oct2;
        cached.tune1 = tune1;
        cached.tune2 = tune2;
        cached.detune = detune;
        const double vcoCents = (double) driftOffset * (double) drift + (double) unisonCents;
        cached.ratio1 = std::exp2 ((oct1 * 12.0 + (double) tune1) / 12.0 + vcoCents / 1200.0);
        cached.ratio2 = std::exp2 ((oct2 * 12.0 + (double) tune2) / 12.0 + (vcoCents + (double) detune) / 1200.0);
    }

    const float keytrack = value[keytrackParameter];
    if (!cached.keyValid || keytrack != cached.keytrack || targetHz != cached.keyHz)
    {
        cached.keyValid = true;
        cached.keytrack = keytrack;
        cached.keyHz = targetHz;
        cached.keyOctaves = (float) ((double) keytrack * std::log2 (targetHz / middleCHz));
    }

    const double glideCoefficient = cached.glideCoefficient;
    const double userRatio = cached.userRatio;
    const double ratio1 = cached.ratio1;
    const double ratio2 = cached.ratio2;
    const float keyOctaves = cached.keyOctaves;
    const float k = 1.2f * resonance - 1.4f;
    const float wheelTarget = modWheel[(size_t) channelIndex].load();

    if (numSamples < 1)
        return;

    const double lfoIncrement = (double) lforate / sampleRate;
    const double perSample = 1.0 / sampleRate; // a modulated pitch multiplies, within a rounding step of dividing
    const double maximumCutoff = 0.18 * sampleRate;
    const double piOverRate = juce::MathConstants<double>::pi / sampleRate;
    const bool mono = mode == 1;
    const float subLevel = depth * 0.4f;
    const int channels = buffer.getNumChannels();

    // What each stage needs; a stage whose result is multiplied by 0 is left out.
    const bool lfoUsed = lfoamount != 0.0f;
    const bool lfoToPitch = lfoUsed && lfodest == 0;
    const bool lfoToWidth = lfoUsed && lfodest == 1;
    const bool lfoToCutoff = lfoUsed && lfodest == 2;
    const bool userUsed = userlevel != 0.0f;

    // The filter limits reached exactly as in the unmodulated case.
    const float lowestG = filterCoefficient (0.0, maximumCutoff, piOverRate);
    const float highestG = filterCoefficient (maximumCutoff, maximumCutoff, piOverRate);
    const auto cutoffF = (float) cutoff;
    const auto maximumCutoffF = (float) maximumCutoff;
    const auto piOverRateF = (float) piOverRate;

    float amp[chunkSize], mod[chunkSize], lfo[chunkSize], u[chunkSize], userHz[chunkSize], mix[chunkSize], wheel[chunkSize];
    float gs[chunkSize], octaves[chunkSize];
    double hz[chunkSize], pitch[chunkSize], dt1[chunkSize], dt2[chunkSize], subStep[chunkSize], lfoPhases[chunkSize];

    for (int done = 0; done < numSamples;)
    {
        const int n = runEnvelope (ampEnv, ampHold, amp, juce::jmin (chunkSize, numSamples - done), true);
        const bool ends = !ampEnv.isActive();
        // Constant for the whole chunk only when held from its first step: a MOD EG that arrives
        // at its sustain level or the end of its release inside the chunk moves until it does.
        const bool modConstant = modHold.held;
        runEnvelope (modEnv, modHold, mod, n, false);

        // Glide; a glide that has arrived stays where it is.
        const bool hzConstant = currentHz + (targetHz - currentHz) * glideCoefficient == currentHz;
        if (hzConstant)
            for (int i = 0; i < n; ++i)
                hz[i] = currentHz;
        else
            for (int i = 0; i < n; ++i)
            {
                currentHz += (targetHz - currentHz) * glideCoefficient;
                hz[i] = currentHz;
            }

        // LFO: its phase runs on whatever its amount.
        if (lfoUsed)
        {
            for (int i = 0; i < n; ++i)
            {
                lfoPhase = advance (lfoPhase, lfoIncrement);
                lfoPhases[i] = lfoPhase;
            }

            switch (lfowave)
            {
            case 0:
                for (int i = 0; i < n; ++i)
                    lfo[i] = fastmath::sinOfTurns ((float) lfoPhases[i]) * lfoamount;
                break;
            case 1:
                for (int i = 0; i < n; ++i)
                    lfo[i] = (float) (1.0 - 4.0 * std::abs (lfoPhases[i] - 0.5)) * lfoamount;
                break;
            case 2:
                for (int i = 0; i < n; ++i)
                    lfo[i] = (float) (2.0 * lfoPhases[i] - 1.0) * lfoamount;
                break;
            default:
                for (int i = 0; i < n; ++i)
                    lfo[i] = (lfoPhases[i] < 0.5 ? 1.0f : -1.0f) * lfoamount;
                break;
            }
        }
        else
        {
            lfoPhase += (double) n * lfoIncrement;
            lfoPhase -= std::floor (lfoPhase);
        }

        // Pitch: the MOD EG, bend and LFO in semitones; exactly 1 when they add up to 0.
        const bool pitchConstant = (egpitch == 0.0f || modConstant) && !lfoToPitch;
        if (pitchConstant)
        {
            const float semitones = mod[0] * egpitch + bendSemis + 0.0f;
            const double factor = semitones == 0.0f ? 1.0 : std::exp2 ((double) semitones / 12.0);
            for (int i = 0; i < n; ++i)
                pitch[i] = factor;
        }
        else
        {
            for (int i = 0; i < n; ++i)
                pitch[i] = (double) (mod[i] * egpitch + bendSemis + (lfoToPitch ? 2.0f * lfo[i] : 0.0f));
            for (int i = 0; i < n; ++i)
            {
                const double factor = fastmath::exp2Accurate (pitch[i] / 12.0);
                pitch[i] = pitch[i] == 0.0 ? 1.0 : factor;
            }
        }

        if (hzConstant && pitchConstant)
        {
            const double step1 = juce::jmin (ratio1 * pitch[0] * hz[0] / sampleRate, maximumIncrement);
            const double step2 = juce::jmin (ratio2 * pitch[0] * hz[0] / sampleRate, maximumIncrement);
            const double sub = 0.5 * hz[0] / sampleRate;
            const auto frequency = (float) (userRatio * hz[0] * pitch[0]);
            for (int i = 0; i < n; ++i)
            {
                dt1[i] = step1;
                dt2[i] = step2;
                subStep[i] = sub;
                userHz[i] = frequency;
            }
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                dt1[i] = juce::jmin (ratio1 * pitch[i] * hz[i] * perSample, maximumIncrement);
                dt2[i] = juce::jmin (ratio2 * pitch[i] * hz[i] * perSample, maximumIncrement);
                subStep[i] = 0.5 * hz[i] * perSample;
                userHz[i] = (float) (userRatio * hz[i] * pitch[i]);
            }
        }

        if (userUsed)
            renderUser (user, userHz, u, n);
        else
            skipUser (user, userHz, n, hzConstant && pitchConstant);

        // The mixer: USER, VCO 1, VCO 2 and in Mono the sub-octave, added in that order. A VCO or
        // the sub at level 0 only moves its phase on.
        for (int i = 0; i < n; ++i)
            mix[i] = userUsed ? u[i] * userlevel : 0.0f;

        float* const widths = lfo; // the pulse-width offsets take the LFO's place
        if (lfoToWidth)
            for (int i = 0; i < n; ++i)
                widths[i] = 0.4f * lfo[i];
        addVco (wave1, osc1, shape1, lfoToWidth ? widths : nullptr, vco1Phase, dt1, mix, n);
        addVco (wave2, osc2, shape2, lfoToWidth ? widths : nullptr, vco2Phase, dt2, mix, n);

        if (mono && subLevel != 0.0f)
        {
            for (int i = 0; i < n; ++i)
            {
                subPhase += subStep[i];
                while (subPhase >= 1.0)
                    subPhase -= 1.0;
                mix[i] += (float) fastmath::sinOfTurns (subPhase) * subLevel;
            }
        }
        else
        {
            for (int i = 0; i < n; ++i)
                subPhase += subStep[i];
            subPhase -= std::floor (subPhase);
        }

        for (int i = 0; i < n; ++i)
            mix[i] = fastmath::tanhFast (mix[i]);

        // The wheel's smoothing runs on until it has arrived.
        const bool wheelConstant = wheelSmoothed + (wheelTarget - wheelSmoothed) * wheelCoefficient == wheelSmoothed;
        if (!wheelConstant)
            for (int i = 0; i < n; ++i)
            {
                wheelSmoothed += (wheelTarget - wheelSmoothed) * wheelCoefficient;
                wheel[i] = wheelSmoothed;
            }

        // Cutoff and filter.
        const bool cutoffConstant = wheelConstant && (egfilter == 0.0f || modConstant) && !lfoToCutoff;
        float low = svfLow, band = svfBand;
        float* const y = u; // the USER samples are mixed in already
        if (cutoffConstant)
        {
            const float octave = wheelSmoothed * wheelcutoff + mod[0] * egfilter + keyOctaves + 0.0f;
            const auto step = filterStep (filterCoefficient ((double) cutoff * std::exp2 ((double) octave), maximumCutoff, piOverRate), k);
            for (int i = 0; i < n; ++i)
            {
                const float w = mix[i] - low;
                low += step.c * w + step.b * band;
                band += step.b * w + step.e * band;
                y[i] = low;
            }
        }
        else
        {
            for (int i = 0; i < n; ++i)
                octaves[i] = (wheelConstant ? wheelSmoothed : wheel[i]) * wheelcutoff + mod[i] * egfilter + keyOctaves +
                             (lfoToCutoff ? 4.0f * lfo[i] : 0.0f);
            for (int i = 0; i < n; ++i)
            {
                const float fc = cutoffF * fastmath::exp2Fast (octaves[i]);
                const float g = fastmath::sinSmall (piOverRateF * fc);
                const float limited = fc >= maximumCutoffF ? highestG : g;
                gs[i] = fc < 20.0f ? lowestG : limited;
            }
            for (int i = 0; i < n; ++i)
            {
                const auto step = filterStep (gs[i], k);
                const float w = mix[i] - low;
                low += step.c * w + step.b * band;
                band += step.b * w + step.e * band;
                y[i] = low;
            }
        }
        svfLow = low;
        svfBand = band;

        for (int i = 0; i < n; ++i)
            y[i] = y[i] * amp[i] * velocity * outputScale;
        for (int channel = 0; channel < channels; ++channel)
            juce::FloatVectorOperations::add (buffer.getWritePointer (channel, startSample + done), y, n);

        done += n;
        if (ends)
        {
            releasing = false;
            // The next block's settings may change the MOD EG's release rate (see setEnvelope).
            modHold.forget();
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
    // The envelopes take their rates for the new sample rate from the next block's settings.
    ampHold.parameters = modHold.parameters = {-1.0f, -1.0f, -1.0f, -1.0f};
    wheelCoefficient = (float) (1.0 - std::exp (-1.0 / (0.015 * sampleRate)));
}
