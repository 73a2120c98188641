#include "library/LibraryDetail.h"

#include <algorithm>

namespace library
{
std::unique_ptr<juce::XmlElement> xmlFromStateBytes (const void* data, size_t size)
{
    if (data == nullptr || size < 9)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != stateMagic)
        return {};

    const auto declared = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (declared == 0)
        return {};

    const auto length = std::min (declared, size - 8);

    // A NUL-terminated copy, so that a multi-byte sequence cut off at the end of the
    // block cannot make the UTF-8 decoder read past it.
    juce::MemoryBlock text (length + 1, true);
    text.copyFrom (bytes + 8, 0, length);

    return juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (text.getData()), (int) length));
}

bool decodeWavText (const juce::String& text, juce::MemoryBlock& out)
{
    const int dot = text.indexOfChar ('.');
    if (dot < 0)
        return false;

    // The byte count is read as MemoryBlock::fromBase64Encoding reads it (white space,
    // an optional minus, digits), but refused before it can become an allocation.
    const auto prefix = text.substring (0, dot).trimStart();
    auto count = prefix.getCharPointer();
    const bool negative = *count == '-';
    if (negative)
        ++count;

    juce::int64 value = 0;
    for (auto c = *count; c >= '0' && c <= '9'; c = *++count)
    {
        value = value * 10 + (c - '0');
        if (value > maxWavTextLength)
            return false;
    }

    if (negative && value > 0)
        return false;

    return out.fromBase64Encoding (text);
}

void sortByFileName (juce::Array<juce::File>& files)
{
    std::stable_sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        const auto nameA = a.getFileName();
        const auto nameB = b.getFileName();
        if (const int order = nameA.compareNatural (nameB, false); order != 0)
            return order < 0;
        // Names equal but for case: keep a fixed order whatever the directory gives.
        return nameA.compare (nameB) < 0;
    });
}

int clampIndex (int index, int count)
{
    return juce::jlimit (0, juce::jmax (0, count - 1), index);
}

int storedBrowserIndex (const Processor& processor)
{
    return (int) processor.apvts.state.getProperty ("browserIndex", 0);
}

void announceSoundChange (Processor& processor)
{
    processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails()
                                     .withLatencyChanged (true)
                                     .withParameterInfoChanged (true)
                                     .withProgramChanged (true));
}

void commitBrowser (Processor& processor,
                    std::vector<Processor::BrowserItem> items,
                    int index,
                    const juce::String& kind,
                    const juce::String& source)
{
    const juce::ScopedLock guard (processor.stateLock);

    processor.browserItems = std::move (items);
    processor.browserCurrent = index;

    auto& state = processor.apvts.state;
    state.setProperty ("browserKind", kind, nullptr);
    state.setProperty ("browserSource", source, nullptr);
    state.setProperty ("browserIndex", index, nullptr);
}
} // namespace library
