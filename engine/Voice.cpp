#include "engine/Voice.h"

#include "engine/Engine.h"

namespace
{
// Every parameter the voice reads; the seven that only the processor reads are absent.
constexpr const char* voiceParameterIds[] = {
    "attack",  "cutoff",  "cycle",      "decay",     "depth",     "detune",   "drift",     "egfilter",  "egpitch",   "glide",
    "importmode", "keytrack", "lfoamount", "lfodest", "lforate",  "lfowave",  "loop",      "loopend",   "loopstart", "mattack",
    "mdecay",  "mode",    "mrelease",   "msustain",  "oct1",      "oct2",     "osc1",      "osc2",      "release",   "resonance",
    "root",    "samplestart", "scan",   "shape1",    "shape2",    "sustain",  "tune1",     "tune2",     "userengine", "userlevel",
    "usershape", "usertune", "usertype", "wave1",    "wave2",     "wheelcutoff",
};
} // namespace

Voice::Voice (juce::AudioProcessorValueTreeState& apvts, MediaStore& store, std::array<std::atomic<float>, 16>& wheel)
    : mediaStore (store), modWheel (wheel)
{
    for (const auto* id : voiceParameterIds)
        params.emplace (id, apvts.getRawParameterValue (id));

    driftOffset = juce::Random::getSystemRandom().nextFloat() * 2.0f - 1.0f;
}

Voice::~Voice() = default;

bool Voice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<Sound*> (sound) != nullptr;
}

void Voice::startNote (int, float, juce::SynthesiserSound*, int) {}

void Voice::stopNote (float, bool)
{
    clearCurrentNote();
}

void Voice::pitchWheelMoved (int newPitchWheelValue)
{
    bendSemis = 2.0f * (float) (newPitchWheelValue - 8192) / 8192.0f;
}

void Voice::renderNextBlock (juce::AudioBuffer<float>&, int, int) {}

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
