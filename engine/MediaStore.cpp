#include "engine/MediaStore.h"

#include <algorithm>

void MediaStore::publish (AssetPtr asset)
{
    const juce::SpinLock::ScopedLockType guard (lock);

    if (current != nullptr)
        retired.push_back (current);

    current = std::move (asset);
}

void MediaStore::collect()
{
    const juce::SpinLock::ScopedLockType guard (lock);

    retired.erase (std::remove_if (retired.begin(), retired.end(), [] (const AssetPtr& asset) { return asset.use_count() == 1; }),
                   retired.end());
}

void MediaStore::message (const juce::String& text)
{
    const juce::ScopedLock guard (messageLock);
    messageText = text;
}

MediaStore::AssetPtr MediaStore::currentAsset() const
{
    const juce::SpinLock::ScopedLockType guard (lock);
    return current;
}

juce::String MediaStore::messageCopy() const
{
    const juce::ScopedLock guard (messageLock);
    return messageText;
}
