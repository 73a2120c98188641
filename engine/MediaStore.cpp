#include "engine/MediaStore.h"

#include <algorithm>
#include <thread>

void MediaStore::publish (AssetPtr asset)
{
    const juce::ScopedLock guard (lock);

    const int previous = active.load();
    const int next = 1 - previous;
    slots[(size_t) next] = std::move (asset);
    active.store (next);

    // A note start that read `active` before the switch may still be copying the previous
    // slot; one that starts now reads the new one.
    while (readers.load() != 0)
        std::this_thread::yield();

    if (slots[(size_t) previous] != nullptr)
        retired.push_back (std::move (slots[(size_t) previous]));
    slots[(size_t) previous] = nullptr;
}

void MediaStore::collect()
{
    // Declared before the guard, so that the assets are destroyed after the lock is released.
    std::vector<AssetPtr> unheld;
    const juce::ScopedLock guard (lock);

    // No note start copies a retired asset, so one held by nothing else stays that way.
    const auto firstUnheld =
        std::stable_partition (retired.begin(), retired.end(), [] (const AssetPtr& asset) { return asset.use_count() > 1; });
    unheld.assign (std::make_move_iterator (firstUnheld), std::make_move_iterator (retired.end()));
    retired.erase (firstUnheld, retired.end());
}

MediaStore::AssetPtr MediaStore::assetForNote() const noexcept
{
    readers.fetch_add (1);
    AssetPtr copy = slots[(size_t) active.load()];
    readers.fetch_sub (1);
    return copy;
}

void MediaStore::message (const juce::String& text)
{
    const juce::ScopedLock guard (messageLock);
    messageText = text;
}

MediaStore::AssetPtr MediaStore::currentAsset() const
{
    const juce::ScopedLock guard (lock);
    return slots[(size_t) active.load()];
}

juce::String MediaStore::messageCopy() const
{
    const juce::ScopedLock guard (messageLock);
    return messageText;
}
