#pragma once

#include <atomic>
#include <functional>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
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

    // Message thread: the per-parameter and the settings popups, drawn with the
    // look-and-feel of `target` like the lists of the window's combo boxes.
    void menu (juce::Component& target, const juce::String& parameterId);
    void settings (juce::Component& target);

    // The pieces menu() and settings() are made of: the popup as it would be shown,
    // and the result callback it is shown with, which does nothing once `target` is gone.
    juce::PopupMenu buildMenu (int index) const;
    std::function<void (int)> menuCallback (juce::Component& target, int index);
    juce::PopupMenu buildSettings() const;
    std::function<void (int)> settingsCallback (juce::Component& target);

    std::vector<std::unique_ptr<Entry>> entries;
    std::atomic<int> learnIndex{-1};
    std::atomic<int> channel{1};

private:
    // find() for a literal ID, without building a juce::String (safe on the render thread).
    int findLiteral (const char* parameterId) const noexcept;
    void menuResult (int index, int result);
    void settingsResult (int result);

    JUCE_DECLARE_NON_COPYABLE (MidiCC)
};
