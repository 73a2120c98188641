#include "library/LibraryDetail.h"

namespace
{
const char* folderKey (bool prologue)
{
    return prologue ? "prologueFolder" : "tavuPatchFolder";
}

juce::File settingsLocation (const juce::File& settingsFile)
{
    if (settingsFile != juce::File())
        return settingsFile;

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("TAVU/TAVU DUVE/browser.settings");
}

// Opened afresh on every call and written only by an explicit save.
std::unique_ptr<juce::PropertiesFile> openSettings (const juce::File& settingsFile)
{
    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = -1;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return std::make_unique<juce::PropertiesFile> (settingsLocation (settingsFile), options);
}
} // namespace

juce::File Processor::chooserDirectory (bool prologue, const juce::File& settingsFile) const
{
    const juce::String key (folderKey (prologue));

    juce::String path;
    if (const auto settings = openSettings (settingsFile); settings->containsKey (key))
    {
        // The settings file wins whenever it has the key, even when its folder is gone.
        path = settings->getValue (key);
    }
    else
    {
        const juce::ScopedLock guard (stateLock);
        path = apvts.state.getProperty (key).toString();
    }

    if (path.isNotEmpty() && juce::File::isAbsolutePath (path))
    {
        const juce::File folder (path);
        if (folder.isDirectory())
            return folder;
    }

    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

bool Processor::rememberChooserDirectory (bool prologue, const juce::File& chosen, const juce::File& settingsFile)
{
    const bool acceptable = chosen.existsAsFile() || (!prologue && chosen.isDirectory());
    if (!acceptable)
        return false;

    const auto folder = chosen.isDirectory() ? chosen : chosen.getParentDirectory();
    const juce::String key (folderKey (prologue));

    {
        const juce::ScopedLock guard (stateLock);
        apvts.state.setProperty (key, folder.getFullPathName(), nullptr);
    }

    const auto settings = openSettings (settingsFile);
    settings->setValue (key, folder.getFullPathName());
    return settings->saveIfNeeded();
}
