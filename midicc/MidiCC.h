#pragma once

#include <atomic>
#include <juce_audio_processors/juce_audio_processors.h>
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
        std::atomic<int> cc{-1};
    };

    explicit MidiCC (juce::AudioProcessorValueTreeState& apvts);
    ~MidiCC();

    int find (const juce::String& parameterId) const;
    juce::String description (const juce::String& parameterId) const;

    void store (juce::ValueTree& state) const;
    void restore (const juce::ValueTree& state);

    // 2 to 119 except 32 (bank select LSB) and 64 (sustain pedal).
    static bool isValidCC (int cc) noexcept;

    // Gives CC `cc` to entry `index` and takes it from every other entry that holds it.
    void assign (int index, int cc) noexcept;

    // Render thread: one incoming control change.
    void handle (int midiChannel, int controller, int value);

    // Message thread: the per-parameter and the settings popups, shown at `target`.
    // The window's code, editor/CCMenus.cpp, defines them with the menus they show.
    void menu (juce::Component& target, const juce::String& parameterId);
    void settings (juce::Component& target);

    std::vector<std::unique_ptr<Entry>> entries;
    std::atomic<int> learnIndex{-1};
    std::atomic<int> channel{1};

private:
    // find() for a literal ID, without building a juce::String (safe on the render thread).
    int findLiteral (const char* parameterId) const noexcept;

    JUCE_DECLARE_NON_COPYABLE (MidiCC)
};
