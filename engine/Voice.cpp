#include "engine/Voice.h"

#include "engine/Engine.h"
#include "engine/FastMath.h"
#include "engine/RawValue.h"
#include "engine/dsp/Filter.h"
#include "engine/dsp/Mixer.h"
#include "engine/dsp/Oscillators.h"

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

// The LFO waves, as "lfowave" numbers them.
enum LfoWave
{
    lfoSine,
    lfoTriangle,
    lfoSaw,
    lfoPulse
};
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

void Voice::assignNote (int midiNoteNumber, int midiChannelIndex, float detuneCents, double glideFromHz)
{
    if (glideFromHz > 0.0)
        currentHz = glideFromHz;
    channelIndex = midiChannelIndex;
    note = midiNoteNumber;
    unisonCents = detuneCents;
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

// What the chunks of one block share: the parameters' raw values and what follows from them.
// prepareBlock sets each field by its name; one it left out would be 0, not undefined.
struct Voice::Block
{
    explicit Block (double sampleRate) : filter (sampleRate) {}

    float cutoff = 0.0f, egfilter = 0.0f, egpitch = 0.0f, lfoamount = 0.0f, osc1 = 0.0f, osc2 = 0.0f, shape1 = 0.0f, shape2 = 0.0f,
          userlevel = 0.0f, wheelcutoff = 0.0f;
    int lfowave = 0, wave1 = 0, wave2 = 0;
    bool lfoUsed = false, lfoToPitch = false, lfoToWidth = false, lfoToCutoff = false, userUsed = false;
    float subLevel = 0.0f; // 0 but in Mono
    float k = 0.0f;
    float wheelTarget = 0.0f;
    float keyOctaves = 0.0f;
    double glideCoefficient = 0.0, userRatio = 0.0, ratio1 = 0.0, ratio2 = 0.0;
    double lfoIncrement = 0.0;
    double perSample = 0.0; // a modulated pitch multiplies, within a rounding step of dividing
    UserBlock user;
    dsp::FilterRange filter;
};

// One chunk's signals, stage by stage; each buffer holds one quantity.
struct Voice::Chunk
{
    // The envelopes' levels.
    float amp[chunkSize], mod[chunkSize];
    // The gliding note frequency.
    double hz[chunkSize];
    // The LFO's phases, and its wave times its amount.
    double lfoPhases[chunkSize];
    float lfo[chunkSize];
    // The MOD EG, bend and LFO on pitch, and the pitch factors 2^(semitones / 12).
    double semitones[chunkSize], pitch[chunkSize];
    // The VCOs' and the sub-octave's phase increments; the USER oscillator's frequency.
    double dt1[chunkSize], dt2[chunkSize], subStep[chunkSize];
    float userHz[chunkSize];
    // The USER oscillator's samples.
    float user[chunkSize];
    // The LFO on pulse width.
    float widthOffsets[chunkSize];
    // The mixer's saturated sum, the filter's input.
    float mix[chunkSize];
    // The smoothed mod wheel, the cutoff in octaves and the filter's coefficients.
    float wheel[chunkSize], cutoffOctaves[chunkSize], filterCoefficients[chunkSize];
    // The filter's low-pass output, and that at the amp EG, the velocity and the output scale.
    float filtered[chunkSize], output[chunkSize];
};

Voice::Block Voice::prepareBlock()
{
    float value[parameterCount];
    for (size_t i = 0; i < params.size(); ++i)
        value[i] = rawValue (*params[i]);

    const float depth = value[depthParameter];
    const float glide = value[glideParameter];
    const int lfodest = (int) value[lfodestParameter];
    const int mode = (int) value[modeParameter];
    const float resonance = value[resonanceParameter];
    const UserBlock user = prepareUserBlock();

    // juce::ADSR::setParameters recomputes a running release as sustain / release time, which
    // would cut a release off (sustain 0) or stretch it; noteOff has already set the rate that
    // takes the level at key-up to 0 in the release time, so the release keeps it.
    if (!releasing)
    {
        ampHold.set (ampEnv, {value[attackParameter], value[decayParameter], value[sustainParameter], value[releaseParameter]});
        modHold.set (modEnv, {value[mattackParameter], value[mdecayParameter], value[msustainParameter], value[mreleaseParameter]});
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

    Block block (sampleRate);
    block.cutoff = value[cutoffParameter];
    block.egfilter = value[egfilterParameter];
    block.egpitch = value[egpitchParameter];
    block.lfoamount = value[lfoamountParameter];
    block.osc1 = value[osc1Parameter];
    block.osc2 = value[osc2Parameter];
    block.shape1 = value[shape1Parameter];
    block.shape2 = value[shape2Parameter];
    block.userlevel = value[userlevelParameter];
    block.wheelcutoff = value[wheelcutoffParameter];
    block.lfowave = (int) value[lfowaveParameter];
    block.wave1 = (int) value[wave1Parameter];
    block.wave2 = (int) value[wave2Parameter];
    // What each stage needs; a stage whose result is multiplied by 0 is left out.
    block.lfoUsed = block.lfoamount != 0.0f;
    block.lfoToPitch = block.lfoUsed && lfodest == 0;
    block.lfoToWidth = block.lfoUsed && lfodest == 1;
    block.lfoToCutoff = block.lfoUsed && lfodest == 2;
    block.userUsed = block.userlevel != 0.0f;
    block.subLevel = mode == 1 ? depth * 0.4f : 0.0f;
    block.k = 1.2f * resonance - 1.4f;
    block.wheelTarget = modWheel[(size_t) channelIndex].load();
    block.keyOctaves = cached.keyOctaves;
    block.glideCoefficient = cached.glideCoefficient;
    block.userRatio = cached.userRatio;
    block.ratio1 = cached.ratio1;
    block.ratio2 = cached.ratio2;
    block.lfoIncrement = (double) value[lforateParameter] / sampleRate;
    block.perSample = 1.0 / sampleRate;
    block.user = user;
    return block;
}

void Voice::renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    const Block block = prepareBlock();
    if (numSamples < 1)
        return;

    Chunk chunk;
    for (int done = 0; done < numSamples;)
    {
        const int chunkLength = ampHold.run (ampEnv, chunk.amp, juce::jmin (chunkSize, numSamples - done), true);
        const bool ends = !ampEnv.isActive();
        // Constant for the whole chunk only when held from its first step: a MOD EG that arrives
        // at its sustain level or the end of its release inside the chunk moves until it does.
        const bool modConstant = modHold.held;
        modHold.run (modEnv, chunk.mod, chunkLength, false);

        const bool hzConstant = runGlide (block, chunk, chunkLength);
        runLfo (block, chunk, chunkLength);
        const bool pitchConstant = runPitch (block, chunk, modConstant, chunkLength);
        const bool stepsConstant = hzConstant && pitchConstant;
        runSteps (block, chunk, stepsConstant, chunkLength);
        runUser (block, chunk, stepsConstant, chunkLength);
        runMixer (block, chunk, chunkLength);
        runFilter (block, chunk, modConstant, chunkLength);
        addOutput (buffer, startSample + done, chunk, chunkLength);

        done += chunkLength;
        if (ends)
        {
            releasing = false;
            // The next block's settings may change the MOD EG's release rate (see EnvelopeHold::set).
            modHold.forget();
            clearCurrentNote();
            asset.reset();
            return;
        }
    }
}

// Glide; a glide that has arrived stays where it is. True when the pitch stayed.
bool Voice::runGlide (const Block& block, Chunk& chunk, int chunkLength)
{
    const bool constant = currentHz + (targetHz - currentHz) * block.glideCoefficient == currentHz;
    if (constant)
        for (int i = 0; i < chunkLength; ++i)
            chunk.hz[i] = currentHz;
    else
        for (int i = 0; i < chunkLength; ++i)
        {
            currentHz += (targetHz - currentHz) * block.glideCoefficient;
            chunk.hz[i] = currentHz;
        }
    return constant;
}

// LFO: its phase runs on whatever its amount.
void Voice::runLfo (const Block& block, Chunk& chunk, int chunkLength)
{
    if (!block.lfoUsed)
    {
        lfoPhase += (double) chunkLength * block.lfoIncrement;
        lfoPhase -= std::floor (lfoPhase);
        return;
    }

    for (int i = 0; i < chunkLength; ++i)
    {
        lfoPhase = dsp::advancePhase (lfoPhase, block.lfoIncrement);
        chunk.lfoPhases[i] = lfoPhase;
    }

    const float amount = block.lfoamount;
    switch (block.lfowave)
    {
    case lfoSine:
        // Of the double phase: rounded to float first, the phase errs by up to 2.4e-7 of a
        // turn, which the pitch of a long wavetable cycle turns into a drift.
        for (int i = 0; i < chunkLength; ++i)
            chunk.lfo[i] = (float) fastmath::sinOfPhase (chunk.lfoPhases[i]) * amount;
        break;
    case lfoTriangle:
        for (int i = 0; i < chunkLength; ++i)
            chunk.lfo[i] = (float) (1.0 - 4.0 * std::abs (chunk.lfoPhases[i] - 0.5)) * amount;
        break;
    case lfoSaw:
        for (int i = 0; i < chunkLength; ++i)
            chunk.lfo[i] = (float) (2.0 * chunk.lfoPhases[i] - 1.0) * amount;
        break;
    case lfoPulse:
    default:
        for (int i = 0; i < chunkLength; ++i)
            chunk.lfo[i] = (chunk.lfoPhases[i] < 0.5 ? 1.0f : -1.0f) * amount;
        break;
    }
}

// Pitch factors: the MOD EG, bend and LFO in semitones; exactly 1 when they add up to 0.
// True when the factor is the same for the whole chunk.
bool Voice::runPitch (const Block& block, Chunk& chunk, bool modConstant, int chunkLength)
{
    const float egpitch = block.egpitch;
    const bool constant = (egpitch == 0.0f || modConstant) && !block.lfoToPitch;
    if (constant)
    {
        const float semitones = chunk.mod[0] * egpitch + bendSemis + 0.0f;
        const double factor = semitones == 0.0f ? 1.0 : std::exp2 ((double) semitones / 12.0);
        for (int i = 0; i < chunkLength; ++i)
            chunk.pitch[i] = factor;
        return true;
    }

    for (int i = 0; i < chunkLength; ++i)
        chunk.semitones[i] = (double) (chunk.mod[i] * egpitch + bendSemis + (block.lfoToPitch ? 2.0f * chunk.lfo[i] : 0.0f));
    for (int i = 0; i < chunkLength; ++i)
    {
        const double factor = fastmath::exp2Accurate (chunk.semitones[i] / 12.0);
        chunk.pitch[i] = chunk.semitones[i] == 0.0 ? 1.0 : factor;
    }
    return false;
}

// The oscillators' phase increments and the USER frequency from the gliding note and the pitch factors.
void Voice::runSteps (const Block& block, Chunk& chunk, bool constant, int chunkLength)
{
    if (constant)
    {
        const double hz = chunk.hz[0], pitch = chunk.pitch[0];
        const double step1 = juce::jmin (block.ratio1 * pitch * hz / sampleRate, maximumIncrement);
        const double step2 = juce::jmin (block.ratio2 * pitch * hz / sampleRate, maximumIncrement);
        const double sub = 0.5 * hz / sampleRate;
        const auto frequency = (float) (block.userRatio * hz * pitch);
        for (int i = 0; i < chunkLength; ++i)
        {
            chunk.dt1[i] = step1;
            chunk.dt2[i] = step2;
            chunk.subStep[i] = sub;
            chunk.userHz[i] = frequency;
        }
        return;
    }

    for (int i = 0; i < chunkLength; ++i)
    {
        chunk.dt1[i] = juce::jmin (block.ratio1 * chunk.pitch[i] * chunk.hz[i] * block.perSample, maximumIncrement);
        chunk.dt2[i] = juce::jmin (block.ratio2 * chunk.pitch[i] * chunk.hz[i] * block.perSample, maximumIncrement);
        chunk.subStep[i] = 0.5 * chunk.hz[i] * block.perSample;
        chunk.userHz[i] = (float) (block.userRatio * chunk.hz[i] * chunk.pitch[i]);
    }
}

// The USER oscillator; at level 0 its state only moves on.
void Voice::runUser (const Block& block, Chunk& chunk, bool constantFrequency, int chunkLength)
{
    if (block.userUsed)
        renderUser (block.user, chunk.userHz, chunk.user, chunkLength);
    else
        skipUser (block.user, chunk.userHz, chunkLength, constantFrequency);
}

// The mixer: USER, VCO 1, VCO 2 and in Mono the sub-octave, added in that order, then saturated.
// A VCO or the sub at level 0 only moves its phase on.
void Voice::runMixer (const Block& block, Chunk& chunk, int chunkLength)
{
    dsp::startMix (chunk.mix, block.userUsed ? chunk.user : nullptr, block.userlevel, chunkLength);

    if (block.lfoToWidth)
        for (int i = 0; i < chunkLength; ++i)
            chunk.widthOffsets[i] = 0.4f * chunk.lfo[i];
    const float* const offsets = block.lfoToWidth ? chunk.widthOffsets : nullptr;
    dsp::addVco (block.wave1, block.osc1, block.shape1, offsets, vco1Phase, chunk.dt1, chunk.mix, chunkLength);
    dsp::addVco (block.wave2, block.osc2, block.shape2, offsets, vco2Phase, chunk.dt2, chunk.mix, chunkLength);
    dsp::addSubOctave (subPhase, chunk.subStep, block.subLevel, chunk.mix, chunkLength);
    dsp::saturate (chunk.mix, chunkLength);
}

// The wheel's smoothing, the cutoff and the filter, from chunk.mix into chunk.filtered.
void Voice::runFilter (const Block& block, Chunk& chunk, bool modConstant, int chunkLength)
{
    // The wheel's smoothing runs on until it has arrived.
    const bool wheelConstant = wheelSmoothed + (block.wheelTarget - wheelSmoothed) * wheelCoefficient == wheelSmoothed;
    if (!wheelConstant)
        for (int i = 0; i < chunkLength; ++i)
        {
            wheelSmoothed += (block.wheelTarget - wheelSmoothed) * wheelCoefficient;
            chunk.wheel[i] = wheelSmoothed;
        }

    const float egfilter = block.egfilter;
    const bool cutoffConstant = wheelConstant && (egfilter == 0.0f || modConstant) && !block.lfoToCutoff;
    if (cutoffConstant)
    {
        const float octave = wheelSmoothed * block.wheelcutoff + chunk.mod[0] * egfilter + block.keyOctaves + 0.0f;
        const auto step = dsp::filterStep (block.filter.coefficient ((double) block.cutoff * std::exp2 ((double) octave)), block.k);
        dsp::lowPass (svfLow, svfBand, step, chunk.mix, chunk.filtered, chunkLength);
        return;
    }

    for (int i = 0; i < chunkLength; ++i)
        chunk.cutoffOctaves[i] = (wheelConstant ? wheelSmoothed : chunk.wheel[i]) * block.wheelcutoff + chunk.mod[i] * egfilter +
                                 block.keyOctaves + (block.lfoToCutoff ? 4.0f * chunk.lfo[i] : 0.0f);
    block.filter.coefficients ((float) block.cutoff, chunk.cutoffOctaves, chunk.filterCoefficients, chunkLength);
    dsp::lowPass (svfLow, svfBand, chunk.filterCoefficients, block.k, chunk.mix, chunk.filtered, chunkLength);
}

// The filtered chunk times the amp EG, the velocity and the output scale, added to every channel.
void Voice::addOutput (juce::AudioBuffer<float>& buffer, int start, Chunk& chunk, int chunkLength)
{
    for (int i = 0; i < chunkLength; ++i)
        chunk.output[i] = chunk.filtered[i] * chunk.amp[i] * velocity * outputScale;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        juce::FloatVectorOperations::add (buffer.getWritePointer (channel, start), chunk.output, chunkLength);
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
