#pragma once

#include <array>
#include <atomic>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <memory>
#include <vector>

// One imported WAV, immutable once published: the mono mix the voices play,
// the file's own rate, its bytes as read (saved with the plug-in state) and its name.
struct UserAsset
{
    juce::AudioBuffer<float> buffer;
    double sampleRate = 44100.0;
    juce::MemoryBlock wavData;
    juce::String name;
};

// Hands the current WAV to the voices without ever blocking the audio thread or
// freeing audio data there, and holds the one status line the editor shows.
class MediaStore
{
public:
    using AssetPtr = std::shared_ptr<const UserAsset>;

    // Makes asset current; an empty pointer clears the WAV. The previous current
    // asset moves to the retired list and is freed later by collect(). Any thread
    // but the audio thread; it waits until no note start is still copying the previous asset.
    void publish (AssetPtr asset);

    // Message thread only: frees retired assets that nothing else holds, after
    // every lock is released.
    void collect();

    // The audio thread's copy of the current asset at a note start: it never waits, whatever
    // the other threads do, and never holds the last reference (the store keeps one to every
    // asset a voice can hold).
    AssetPtr assetForNote() const noexcept;

    void message (const juce::String& text);

    // Blocking copy of the current asset; never call this on the audio thread.
    AssetPtr currentAsset() const;

    // The status line, copied under messageLock.
    juce::String messageCopy() const;

    // Serialises the threads that publish, collect or copy the current asset; never taken
    // on the audio thread.
    juce::CriticalSection lock;
    // Assets that were current and may still be held elsewhere (guarded by lock).
    std::vector<AssetPtr> retired;
    juce::CriticalSection messageLock;
    juce::String messageText{"No WAV loaded"};

private:
    // The current asset is slots[active]. The other slot is empty, and no note start reads
    // it: publish fills it, switches `active` to it, then waits for the note starts that
    // read the previous slot (counted in `readers`) before it empties that one.
    std::array<AssetPtr, 2> slots;
    std::atomic<int> active{0};
    mutable std::atomic<int> readers{0};
};
