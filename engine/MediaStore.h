#pragma once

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
    // asset moves to the retired list and is freed later by collect().
    void publish (AssetPtr asset);

    // Message thread only: frees retired assets that nothing else holds.
    void collect();

    void message (const juce::String& text);

    // Blocking copy of the current asset; never call this on the audio thread.
    AssetPtr currentAsset() const;

    // The status line, copied under messageLock.
    juce::String messageCopy() const;

    juce::SpinLock lock;
    AssetPtr current;
    std::vector<AssetPtr> retired;
    juce::CriticalSection messageLock;
    juce::String messageText { "No WAV loaded" };
};
