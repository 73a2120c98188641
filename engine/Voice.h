#pragma once

#include "engine/MediaStore.h"

#include <array>
#include <atomic>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <map>
#include <string>
#include <string_view>

// One note: two VCOs, the USER oscillator, mixer, saturating 12 dB filter,
// amp and MOD envelopes, LFO, glide, drift, bend and the mod wheel to cutoff.
class Voice : public juce::SynthesiserVoice
{
public:
    Voice (juce::AudioProcessorValueTreeState& apvts, MediaStore& mediaStore, std::array<std::atomic<float>, 16>& modWheel);
    ~Voice() override;

    bool canPlaySound (juce::SynthesiserSound*) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int newPitchWheelValue) override;
    void controllerMoved (int, int) override {}
    using juce::SynthesiserVoice::renderNextBlock;
    void renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;
    void setCurrentPlaybackSampleRate (double newRate) override;

    // The USER oscillator's settings for one rendered block, worked out once per block.
    struct UserBlock
    {
        int engine = 0;
        int type = 0;
        float shape = 0.0f;
        bool sampleMode = false;
        bool loop = false;
        float scan = 0.0f;
        double step = 0.0;
        int n = 0;
        int cycleLength = 0;
        int lastFrame = 0;
        int start = 0;
        int loopStart = 0;
        int loopEnd = 0;
        int crossfade = 0;
    };

    float raw (std::string_view id) const;
    void startUserNote();
    UserBlock prepareUserBlock() const;
    float userSample (const UserBlock& block, float frequency);

    MediaStore& mediaStore;
    std::shared_ptr<const UserAsset> asset;
    double userPhase[2]{};
    double samplePos = 0.0;
    float vpmPrevOut = 0.0f;
    juce::Random random;
    std::array<std::atomic<float>, 16>& modWheel;
    int channelIndex = 0;
    float wheelSmoothed = 0.0f;
    std::map<std::string, std::atomic<float>*, std::less<>> params;
    juce::ADSR ampEnv;
    juce::ADSR modEnv;
    // From a stop with tail-off until the note ends: both envelopes release at the rate they took at key-up.
    bool releasing = false;
    int note = -1;
    float unisonCents = 0.0f;
    float bendSemis = 0.0f;
    double currentHz = 0.0;
    double subPhase = 0.0;
    double lfoPhase = 0.0;
    double vco1Phase = 0.0;
    double vco2Phase = 0.0;
    double sampleRate = 44100.0;
    double targetHz = 440.0;
    float velocity = 0.0f;
    float driftOffset = 0.0f;
    float svfLow = 0.0f;
    float svfBand = 0.0f;
};
