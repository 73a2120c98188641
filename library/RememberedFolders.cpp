#include "common/RegularFile.h"
#include "common/Utf8.h"
#include "common/XmlLimits.h"
#include "engine/Processor.h"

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

// Far above the two folder keys and whatever else the file may carry.
constexpr juce::int64 maximumSettingsSize = 1048576;

// juce::PropertiesFile reads its file whole and parses it as XML, so it is let near the
// file only when that is safe: no file at all, or a regular file of at most 1 MiB holding
// UTF-8 text that parses within our limits (common/XmlLimits.h). A named pipe would block
// the caller, a link to /dev/zero never ends, and a damaged file is left as it is.
bool settingsSafeToRead (const juce::File& location)
{
    if (!location.exists())
        return true;

    juce::MemoryBlock bytes;
    if (!RegularFile::read (location, maximumSettingsSize, bytes) ||
        !validUtf8 (static_cast<const char*> (bytes.getData()), bytes.getSize()))
        return false;

    return XmlLimits::parse (juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize())) != nullptr;
}

// Opened afresh on every call and written only by an explicit save; null when the file
// is there but cannot be read safely (it is then neither read nor replaced).
std::unique_ptr<juce::PropertiesFile> openSettings (const juce::File& settingsFile)
{
    const auto location = settingsLocation (settingsFile);
    if (!settingsSafeToRead (location))
        return nullptr;

    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = -1;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return std::make_unique<juce::PropertiesFile> (location, options);
}
} // namespace

juce::File Processor::chooserDirectory (bool prologue, const juce::File& settingsFile) const
{
    const juce::String key (folderKey (prologue));

    juce::String path;
    if (const auto settings = openSettings (settingsFile); settings != nullptr && settings->containsKey (key))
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
    if (settings == nullptr)
        return false;

    settings->setValue (key, folder.getFullPathName());
    return settings->saveIfNeeded();
}
