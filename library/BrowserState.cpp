#include "library/BrowserState.h"

#include "common/Utf8.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if !JUCE_WINDOWS
#include <dirent.h>
#endif

namespace
{
bool comesBefore (const juce::String& a, const juce::String& b)
{
    if (const int order = a.compareNatural (b, false); order != 0)
        return order < 0;
    // Names equal but for case: keep a fixed order whatever the directory gives.
    return a.compare (b) < 0;
}
} // namespace

namespace library
{
void sortByFileName (juce::Array<juce::File>& files)
{
    // Each name made once: a comparison that made both names took a quarter of the
    // time of a folder of 100,000 entries.
    std::vector<std::pair<juce::String, juce::File>> named;
    named.reserve ((size_t) files.size());
    for (const auto& file : files)
        named.emplace_back (file.getFileName(), file);

    std::stable_sort (named.begin(), named.end(), [] (const auto& a, const auto& b) { return comesBefore (a.first, b.first); });

    for (int i = 0; i < files.size(); ++i)
        files.getReference (i) = std::move (named[(size_t) i].second);
}

std::vector<juce::String> entryNamesByFileName (const juce::File& folder)
{
    std::vector<juce::String> names;

#if JUCE_WINDOWS
    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::yes))
        names.push_back (entry.getFileName());
#else
    // The names alone: JUCE's iterator looks each entry up twice (its type, size and
    // dates, and whether it is writable), which for 100,000 entries took longer than the
    // rest of the scan, while a scan needs to look only at the entries before its cap.
    // It leaves out the same names as that iterator: those made of dots alone, and those
    // that are not well-formed UTF-8, which no juce::String can hold.
    if (auto* dir = ::opendir (folder.getFullPathName().toRawUTF8()))
    {
        while (const auto* entry = ::readdir (dir))
        {
            const auto* name = entry->d_name;
            const auto length = std::strlen (name);
            if (std::strspn (name, ".") != length && validUtf8 (name, length))
                names.push_back (juce::String::fromUTF8 (name, (int) length));
        }
        ::closedir (dir);
    }
#endif

    std::stable_sort (names.begin(), names.end(), comesBefore);
    return names;
}

int clampIndex (int index, int count)
{
    return juce::jlimit (0, juce::jmax (0, count - 1), index);
}

int storedBrowserIndex (const Processor& processor)
{
    return (int) processor.apvts.state.getProperty ("browserIndex", 0);
}

void commitBrowser (Processor& processor, std::vector<Processor::BrowserItem> items, int index, const juce::String& kind,
                    const juce::String& source)
{
    const juce::ScopedLock guard (processor.stateLock);

    processor.browserItems = std::move (items);
    processor.browserCurrent = index;
    processor.browserFailedSteps = 0;

    auto& state = processor.apvts.state;
    state.setProperty ("browserKind", kind, nullptr);
    state.setProperty ("browserSource", source, nullptr);
    state.setProperty ("browserIndex", index, nullptr);
}
} // namespace library
