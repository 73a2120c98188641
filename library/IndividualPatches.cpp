/*
 * Reads, checks and applies single TAVU DUVE patch files, and lists a folder of them for the
 * browser. A file passes through readSoloState, which needs the state magic and an XML root named
 * RIZURIRE. soloParametersValid then decides whether its known parameters are usable. applySolo
 * repeats both steps on the file it applies, decodes an optional embedded WAV, and only then stops
 * pending work and writes parameters and state keys. openSoloFolder runs the cheap magic test and
 * then full validation on each folder entry, up to a cap, before optionally applying one patch and
 * committing the browser list.
 */
#include "common/RegularFile.h"
#include "library/ApplySound.h"
#include "library/BrowserState.h"
#include "library/SafeParsing.h"
#include "prologue/ProloguePatch.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace
{
// Files outside this size range are never read as patches; the lower bound covers the 4-byte magic
// and 4-byte length that precede the XML text.
constexpr juce::int64 minimumPatchSize = 12;
constexpr juce::int64 maximumPatchSize = 41943040;
// A folder listing stops growing at this many patches, so later entries are never read.
constexpr size_t maximumFolderItems = 2000;

// The magic is read little-endian from the first 4 bytes; shorter blocks fail before any read.
bool startsWithStateMagic (const juce::MemoryBlock& bytes)
{
    return bytes.getSize() >= 4 && juce::ByteOrder::littleEndianInt (bytes.getData()) == library::stateMagic;
}

// A regular file of a patch's size that begins with the magic, told from its first bytes
// alone: a folder scan looks at every entry this way.
bool startsWithStateMagic (const juce::File& file)
{
    // Only the leading bytes are read, so a large or non-patch entry costs little during a scan.
    juce::MemoryBlock start;
    return RegularFile::readStart (file, maximumPatchSize, (size_t) minimumPatchSize, start) &&
           (juce::int64) start.getSize() >= minimumPatchSize && startsWithStateMagic (start);
}

// For example "Pad.tavupatch" shows as "Pad", while "Pad.bin" keeps its full name.
juce::String displayName (const juce::File& file)
{
    if (file.hasFileExtension ("tavupatch;tavupreset;preset;xml"))
        return file.getFileNameWithoutExtension();
    return file.getFileName();
}
} // namespace

juce::ValueTree Processor::readSoloState (const juce::File& file)
{
    juce::MemoryBlock bytes;
    // Any failure yields an invalid tree, which soloParametersValid rejects.
    if (!RegularFile::read (file, maximumPatchSize, bytes) || (juce::int64) bytes.getSize() < minimumPatchSize ||
        !startsWithStateMagic (bytes))
        return {};

    const auto xml = library::xmlFromStateBytes (bytes.getData(), bytes.getSize());
    if (xml == nullptr || xml->getTagName() != "RIZURIRE")
        return {};

    return juce::ValueTree::fromXml (*xml);
}

bool Processor::soloParametersValid (const juce::ValueTree& tree) const
{
    // An invalid tree from readSoloState is rejected here, so callers need no separate check.
    if (!tree.isValid() || !tree.hasType ("RIZURIRE"))
        return false;

    std::set<juce::String> seen;

    for (const auto& child : tree)
    {
        const auto id = child.getProperty ("id").toString();
        // Children without an id, or naming no parameter, are ignored rather than failing the
        // patch.
        auto* parameter = id.isEmpty() ? nullptr : apvts.getParameter (id);
        if (parameter == nullptr)
            continue;

        // A parameter named twice makes the whole patch invalid, so the value applied later is
        // never ambiguous.
        if (!seen.insert (id).second)
            return false;

        if (!child.hasProperty ("value"))
            return false;

        double number = 0.0;
        if (!library::parseParameterNumber (child.getProperty ("value"), number))
            return false;

        const auto value = (float) number;
        if (!std::isfinite (value))
            return false;

        // mode is accepted from 0 to 3 regardless of its own range, although applying it keeps
        // only 1 and turns every other value into 0.
        if (id == "mode")
        {
            if (value < 0.0f || value > 3.0f)
                return false;
        }
        else
        {
            const auto& range = parameter->getNormalisableRange();
            if (value < range.start || value > range.end)
                return false;
        }
    }

    // A tree with no known parameter at all counts as invalid, so an unrelated RIZURIRE file is
    // not applied as a patch.
    return !seen.empty();
}

bool Processor::applySolo (const juce::File& file)
{
    const juce::ScopedLock guard (stateLock);

    // Read and checked again here because the file may have changed since the folder was scanned.
    const auto tree = readSoloState (file);
    if (!soloParametersValid (tree))
    {
        mediaStore.message ("Invalid TAVU DUVE patch: " + file.getFileName());
        return false;
    }

    const auto wavText = tree.getProperty ("userWav").toString();
    juce::MemoryBlock wavBytes;
    const bool hasWav = wavText.isNotEmpty();
    if (hasWav)
    {
        // The text length is capped before decoding, and a decode that yields no bytes also fails,
        // before any current work is stopped.
        if (wavText.length() > library::maxWavTextLength || !library::decodeWavText (wavText, wavBytes) || wavBytes.isEmpty())
        {
            mediaStore.message ("Invalid TAVU patch WAV");
            return false;
        }
    }

    // Jobs and updates are stopped before the WAV load, which may fail and return with the
    // previous parameters still in place.
    threadPool.removeAllJobs (true, -1);
    cancelPendingUpdate();

    if (hasWav && !loadBytes (wavBytes, tree.getProperty ("userName", "Patch WAV").toString()))
        return false;

    engine.allNotesOff (0, false);

    // Without a WAV of its own the patch clears any published media, so the previous sample does
    // not play under it.
    if (!hasWav)
        mediaStore.publish (nullptr);

    // Each parameter's child, found in one pass: the tree may hold any number of children
    // that name no parameter, and a search per parameter would walk them all every time.
    std::map<juce::String, juce::ValueTree> parameterChildren;
    for (const auto& child : tree)
    {
        const auto id = child.getProperty ("id").toString();
        if (id.isNotEmpty() && apvts.getParameter (id) != nullptr)
            parameterChildren.emplace (id, child);
    }

    library::writeSoundParameters (*this,
                                   [&parameterChildren] (const juce::String& id, float& value)
                                   {
                                       const auto found = parameterChildren.find (id);
                                       if (found == parameterChildren.end())
                                           return false;
                                       const auto& child = found->second;

                                       double number = 0.0;
                                       // The value already passed validation, so the parse result
                                       // is not checked again.
                                       library::parseParameterNumber (child.getProperty ("value"), number);
                                       if (id == "mode")
                                           number = number == 1.0 ? 1.0 : 0.0;
                                       value = (float) number;
                                       return true;
                                   });

    // The browser and state show the file name, with its extension dropped for patch-like
    // extensions.
    const auto name = displayName (file);
    auto& state = apvts.state;
    state.setProperty ("importedName", name, nullptr);
    state.setProperty ("patchAuthor", tree.getProperty ("patchAuthor").toString(), nullptr);
    state.setProperty ("patchCategory", tree.getProperty ("patchCategory").toString(), nullptr);
    state.setProperty ("importReport", englishReport (tree.getProperty ("importReport", "TAVU DUVE individual patch").toString()), nullptr);

    mediaStore.message ("TAVU patch: " + name);
    resetPending.store (true, std::memory_order_release);
    library::announceSoundChange (*this);
    return true;
}

bool Processor::openSoloFolder (const juce::File& path, bool apply)
{
    const juce::ScopedLock guard (stateLock);

    // A chosen file lists its whole parent folder, and a folder lists itself.
    const auto folder = path.isDirectory() ? path : path.getParentDirectory();
    if (!folder.isDirectory())
    {
        mediaStore.message ("TAVU patch folder is unavailable");
        return false;
    }

    // In sorted order, each entry looked at only until the list is full; entries that are
    // not regular files fail the magic test.
    const auto prefix = juce::File::addTrailingSeparator (folder.getFullPathName());
    std::vector<BrowserItem> items;
    int selected = 0;

    for (const auto& name : library::entryNamesByFileName (folder))
    {
        // The cap is checked before each entry, so at most 2000 items are kept even when more
        // entries qualify.
        if (items.size() >= maximumFolderItems)
            break;

        const juce::File file (prefix + name);
        // Bank and Prologue extensions are skipped by name, and the cheap magic test runs before
        // the full parse and validation.
        if (file.isHidden() || file.hasFileExtension ("tavubank;prlgprog;prlglib") || !startsWithStateMagic (file) ||
            !soloParametersValid (readSoloState (file)))
            continue;

        // When path is a folder no item matches, so the first patch stays selected.
        if (file == path)
            selected = (int) items.size();

        items.push_back ({file, 0, false, true});
    }

    if (items.empty())
    {
        mediaStore.message ("No individual TAVU DUVE patches found in this folder");
        return false;
    }

    const bool pathListed = std::any_of (items.begin(), items.end(), [&path] (const BrowserItem& item) { return item.file == path; });
    // A chosen file that failed validation is refused, even when other patches in its folder are
    // valid.
    if (!path.isDirectory() && !pathListed)
    {
        mediaStore.message ("Choose a TAVU DUVE patch or .tavubank bank");
        return false;
    }

    if (apply)
    {
        if (!applySolo (items[(size_t) selected].file))
            return false;
    }
    else
    {
        // Without applying, the stored position is reused and clamped, since the folder may now
        // hold fewer patches.
        selected = library::clampIndex (library::storedBrowserIndex (*this), (int) items.size());
    }

    library::commitBrowser (*this, std::move (items), selected, "tavuFolder", folder.getFullPathName());
    return true;
}
