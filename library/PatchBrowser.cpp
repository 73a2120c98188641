/*
 * Chooses how a user-picked or stored source is opened and steps the browser through its list.
 * TAVU banks go to openNativeBank, and TAVU patch files and folders go to openSoloFolder. Prologue
 * libraries become one item per program, and Prologue program folders one item per .prlgprog file.
 * browse applies an item by its kind, through applySolo, applyNative or importPrologue, and tracks
 * failed steps so that a bad item can be passed over. restoreBrowser rebuilds the list from the
 * state's browser keys without applying a sound.
 */
#include "common/RegularFile.h"
#include "library/BrowserState.h"
#include "library/SafeParsing.h"
#include "prologue/ProloguePatch.h"

namespace
{
// Bank files above 16 MiB are refused before parsing.
constexpr juce::int64 maximumBankFileSize = 16777216;

juce::File fileFromStoredPath (const juce::String& path)
{
    // A stored path that is not absolute resolves as juce::File would resolve it,
    // without the debug assertion it raises for relative paths.
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File::getCurrentWorkingDirectory().getChildFile (path);
}
} // namespace

bool Processor::openTavuSource (const juce::File& chosen)
{
    const juce::ScopedLock guard (stateLock);

    // A .tavubank file is opened and applied from its first program.
    if (chosen.existsAsFile() && chosen.hasFileExtension ("tavubank"))
        return openSource (chosen, true);

    // Any other file or folder is treated as an individual patch source, which openSoloFolder may
    // still refuse.
    if (chosen.isDirectory() || chosen.existsAsFile())
        return openSoloFolder (chosen, true);

    mediaStore.message ("Choose a TAVU DUVE patch, patch folder or .tavubank bank");
    return false;
}

bool Processor::openPrologueSource (const juce::File& chosen)
{
    const juce::ScopedLock guard (stateLock);

    if (chosen.existsAsFile() && chosen.hasFileExtension ("prlgprog;prlglib"))
        return openSource (chosen, true);

    mediaStore.message ("Choose a Prologue .prlgprog or .prlglib file.");
    return false;
}

bool Processor::openSource (const juce::File& source, bool apply)
{
    const juce::ScopedLock guard (stateLock);

    // Only the extension decides the route, so a stored source whose file has gone reaches the
    // read failure below.
    if (source.hasFileExtension ("tavubank"))
    {
        juce::MemoryBlock bytes;
        if (!RegularFile::read (source, maximumBankFileSize, bytes))
        {
            mediaStore.message ("TAVU bank missing or too large");
            return false;
        }

        const auto bank = library::parseBankBytes (bytes.getData(), bytes.getSize());
        // A fresh open starts at the first program; a restore keeps the stored position.
        const int index = apply ? 0 : library::storedBrowserIndex (*this);
        return openNativeBank (bank, source.getFullPathName(), index, apply);
    }

    std::vector<BrowserItem> items;
    int selected = 0;
    juce::File listed;

    if (source.hasFileExtension ("prlglib"))
    {
        listed = source;
        // A count of zero leaves the list empty, so the open fails with the message below.
        const int count = ProloguePatch::countPrograms (source);
        for (int program = 0; program < count; ++program)
            items.push_back ({source, program, false, false});
    }
    else
    {
        // A chosen .prlgprog selects itself among the sorted programs of its folder.
        listed = source.isDirectory() ? source : source.getParentDirectory();
        // Listed with "*" and matched here, so that the extension matches without regard
        // to case on every file system.
        juce::Array<juce::File> files;
        for (const auto& file : listed.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::yes))
            if (file.hasFileExtension ("prlgprog"))
                files.add (file);
        library::sortByFileName (files);

        for (const auto& file : files)
        {
            if (file == source)
                selected = (int) items.size();
            items.push_back ({file, 0, false, false});
        }
    }

    if (items.empty())
    {
        mediaStore.message ("No Prologue programs found in this source.");
        return false;
    }

    if (apply)
    {
        const auto& item = items[(size_t) selected];
        if (!importPrologue (item.file, 0, item.program))
            return false;
    }
    else
    {
        // As with banks, a restore reuses the stored position, clamped to the current list.
        selected = library::clampIndex (library::storedBrowserIndex (*this), (int) items.size());
    }

    library::commitBrowser (*this, std::move (items), selected, "prologue", listed.getFullPathName());
    return true;
}

bool Processor::browse (int delta)
{
    const juce::ScopedLock guard (stateLock);

    if (browserItems.empty())
        return false;

    // The position stays on the last item that applied, but a press of the same button
    // after a failure goes on past the item that failed, so one bad item cannot block the
    // list. The other button steps from the item that sounds.
    const int count = (int) browserItems.size();
    // For example, with 5 items and the current item 2, pressing +1 tries item 3. If it fails,
    // browserFailedSteps becomes 1, and another +1 gives offset 2 and tries item 4, while -1
    // instead gives offset -1 and tries item 1.
    const bool goingOn = browserFailedSteps != 0 && (browserFailedSteps > 0) == (delta > 0);
    const int offset = (goingOn ? browserFailedSteps : 0) + delta;
    // Adding count after the first modulo keeps the index non-negative: current 0 with delta -1
    // gives (-1 % 5 + 5) % 5 = 4.
    const int index = ((browserCurrent + offset) % count + count) % count;
    const auto item = browserItems[(size_t) index];

    bool applied = false;
    if (item.solo)
        applied = applySolo (item.file);
    else if (item.native)
        applied = applyNative (item.program);
    else
        applied = importPrologue (item.file, 0, item.program);

    if (!applied)
    {
        // Kept below one round of the list: a full round lands on the current item again.
        browserFailedSteps = offset % count;
        return false;
    }

    browserCurrent = index;
    browserFailedSteps = 0;
    apvts.state.setProperty ("browserIndex", index, nullptr);
    return true;
}

juce::String Processor::browserLabel() const
{
    const juce::ScopedLock guard (stateLock);

    if (browserItems.empty())
        return "No patches selected";

    // Counted from 1 for display. A restore that lists nothing leaves the list empty, so the -1
    // position is never shown.
    return juce::String (browserCurrent + 1) + " / " + juce::String ((int) browserItems.size());
}

void Processor::restoreBrowser()
{
    const juce::ScopedLock guard (stateLock);

    const auto source = apvts.state.getProperty ("browserSource").toString();

    // Cleared first, so a restore that fails leaves an empty browser instead of the previous list.
    browserItems.clear();
    browserCurrent = -1;
    browserFailedSteps = 0;

    if (source == library::factorySource)
    {
        // The factory bank is listed again at the stored position without changing the sound.
        openFactory (library::storedBrowserIndex (*this), false);
        return;
    }

    if (source.isEmpty())
        return;

    // Folders of individual patches and every other source kind are rebuilt without applying a
    // sound; stored relative paths resolve against the working directory.
    if (apvts.state.getProperty ("browserKind").toString() == "tavuFolder")
        openSoloFolder (fileFromStoredPath (source), false);
    else
        openSource (fileFromStoredPath (source), false);
}
