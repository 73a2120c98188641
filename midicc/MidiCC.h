#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <vector>

// One CC assignment per parameter, with prologue-chart defaults, a receive
// channel and MIDI learn. Entries never change after construction, so every
// thread reads them without a lock; the mutable fields are atomics.
class MidiCC
{
public:
    struct Entry
    {
        juce::RangedAudioParameter* param = nullptr;
        juce::String id;
        int defaultCC = -1;
        std::atomic<int> cc { -1 };
    };

    explicit MidiCC (juce::AudioProcessorValueTreeState& apvts);
    ~MidiCC();

    int find (const juce::String& parameterId) const;
    juce::String description (const juce::String& parameterId) const;

    void store (juce::ValueTree& state) const;
    void restore (const juce::ValueTree& state);

    // Render thread: one incoming control change.
    void handle (int midiChannel, int controller, int value);

    // Message thread: the per-parameter and the settings popups.
    void menu (juce::Component& target, const juce::String& parameterId);
    void settings (juce::Component& target);

    std::vector<std::unique_ptr<Entry>> entries;
    std::atomic<int> learnIndex { -1 };
    std::atomic<int> channel { 1 };
};
