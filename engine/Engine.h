#pragma once

#include <array>
#include <atomic>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

class MidiCC;

// The one sound every voice plays.
class Sound : public juce::SynthesiserSound
{
public:
    ~Sound() override = default;
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

// The synthesiser: voice mode, two-voice unison, glide source and velocity
// scaling at note-on; the CC map and the per-channel mod wheel at each controller.
class Engine : public juce::Synthesiser
{
public:
    Engine (juce::AudioProcessorValueTreeState& apvts, MidiCC& midiCC);
    ~Engine() override;

    void noteOn (int midiChannel, int midiNoteNumber, float velocity) override;
    void noteOff (int midiChannel, int midiNoteNumber, float velocity, bool allowTailOff) override;
    void handleController (int midiChannel, int controllerNumber, int controllerValue) override;

protected:
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel, int midiNoteNumber) const override;

private:
    double lastNoteHz = 0.0;
    // The voice the running note-on has already started: its unison partner must not steal it.
    juce::SynthesiserVoice* startedByThisNote = nullptr;
    juce::AudioProcessorValueTreeState& apvts;

public:
    std::array<std::atomic<float>, 16> modWheel{};

private:
    MidiCC& midiCC;
};
