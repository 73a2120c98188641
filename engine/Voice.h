#pragma once

#include "engine/MediaStore.h"
#include "engine/NoiseGenerator.h"
#include "engine/RawValue.h"
#include "engine/dsp/EnvelopeHold.h"

#include <array>
#include <atomic>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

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

    // What the engine settles before it starts the voice: the note that noteOff finds it by, the
    // MIDI channel's index (0 to 15) whose mod wheel it follows, its unison detune in cents and
    // the frequency it glides from (0 keeps the voice's own, which startNote may replace).
    void assignNote (int midiNoteNumber, int midiChannelIndex, float detuneCents, double glideFromHz);

    // The parameters the voice reads, in the order of the ID table in Voice.cpp.
    enum Parameter
    {
        attackParameter,
        cutoffParameter,
        cycleParameter,
        decayParameter,
        depthParameter,
        detuneParameter,
        driftParameter,
        egfilterParameter,
        egpitchParameter,
        glideParameter,
        importmodeParameter,
        keytrackParameter,
        lfoamountParameter,
        lfodestParameter,
        lforateParameter,
        lfowaveParameter,
        loopParameter,
        loopendParameter,
        loopstartParameter,
        mattackParameter,
        mdecayParameter,
        modeParameter,
        mreleaseParameter,
        msustainParameter,
        oct1Parameter,
        oct2Parameter,
        osc1Parameter,
        osc2Parameter,
        releaseParameter,
        resonanceParameter,
        rootParameter,
        samplestartParameter,
        scanParameter,
        shape1Parameter,
        shape2Parameter,
        sustainParameter,
        tune1Parameter,
        tune2Parameter,
        userengineParameter,
        userlevelParameter,
        usershapeParameter,
        usertuneParameter,
        usertypeParameter,
        wave1Parameter,
        wave2Parameter,
        wheelcutoffParameter,
        parameterCount
    };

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
        int wavLength = 0; // the WAV's samples; 0 without one
        int cycleLength = 0;
        int lastFrame = 0;
        int start = 0;
        int loopStart = 0;
        int loopEnd = 0;
        int crossfade = 0;
    };

    float raw (Parameter parameter) const { return rawValue (*params[(size_t) parameter]); }
    void startUserNote();
    UserBlock prepareUserBlock() const;
    // One sample of the USER oscillator's WAV engine at the given frequency.
    float wavSample (const UserBlock& block, float frequency);
    // `count` samples of the USER oscillator into `out`: the VPM engine, or `count` calls of wavSample.
    void renderUser (const UserBlock& block, const float* frequency, float* out, int count);
    // Moves the USER oscillator's phases, position and noise on by `count` samples without
    // computing its output (its level is 0).
    void skipUser (const UserBlock& block, const float* frequency, int count, bool constantFrequency);

    MediaStore& mediaStore;
    std::shared_ptr<const UserAsset> asset;
    double userPhase[2]{};
    double samplePos = 0.0;
    float vpmPrevOut = 0.0f;
    NoiseGenerator random;
    std::array<std::atomic<float>, 16>& modWheel;
    int channelIndex = 0;
    float wheelSmoothed = 0.0f;
    // Each parameter's raw value in the parameter tree, looked up once at construction.
    std::array<std::atomic<float>*, parameterCount> params{};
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

private:
    struct Block;
    struct Chunk;

    // The render's stages, in their order; a chunk is at most 64 samples of one block.
    Block prepareBlock();
    bool runGlide (const Block& block, Chunk& chunk, int chunkLength);
    void runLfo (const Block& block, Chunk& chunk, int chunkLength);
    bool runPitch (const Block& block, Chunk& chunk, bool modConstant, int chunkLength);
    void runSteps (const Block& block, Chunk& chunk, bool constant, int chunkLength);
    void runUser (const Block& block, Chunk& chunk, bool constantFrequency, int chunkLength);
    void runMixer (const Block& block, Chunk& chunk, int chunkLength);
    void runFilter (const Block& block, Chunk& chunk, bool modConstant, int chunkLength);
    void addOutput (juce::AudioBuffer<float>& buffer, int start, Chunk& chunk, int chunkLength);

    // Per-block quantities that need a power or an exponential, kept while their inputs stay.
    struct Cached
    {
        float glide = -1.0f;
        double glideRate = 0.0;
        double glideCoefficient = 1.0;
        float usertune = 0.0f, userUnison = 0.0f;
        double userRatio = 1.0;
        int oct1 = 0, oct2 = 0;
        float tune1 = 0.0f, tune2 = 0.0f, drift = 0.0f, detune = 0.0f, vcoUnison = 0.0f, driftFactor = 0.0f;
        double ratio1 = 1.0, ratio2 = 1.0;
        bool ratiosValid = false, userValid = false;
        float keytrack = 0.0f;
        double keyHz = 0.0;
        float keyOctaves = 0.0f;
        bool keyValid = false;
    };

    dsp::EnvelopeHold ampHold, modHold;
    Cached cached;
    float wheelCoefficient = 0.0f;
};
