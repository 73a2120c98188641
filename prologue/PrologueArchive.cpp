#include "common/RegularFile.h"
#include "common/Utf8.h"
#include "common/XmlLimits.h"
#include "prologue/ProloguePatch.h"

#include <memory>

namespace
{
constexpr juce::int64 maximumFileSize = 16777216;
constexpr int maximumEntries = 4096;
constexpr juce::int64 maximumMetadataSize = 1048576;
constexpr juce::int64 programRecordSize = 336;
constexpr int maximumDeclaredPrograms = 1000;

const char* const metadataName = "FileInformation.xml";
const char* const archiveError = "Invalid archive. If this is an alias, select the original file.";

// The entry of exactly this name, if its declared size is 1 to limit bytes.
const juce::ZipFile::ZipEntry* findEntry (const juce::ZipFile& zip, const juce::String& name, juce::int64 limit)
{
    const auto* entry = zip.getEntry (name, false);

    if (entry == nullptr || entry->uncompressedSize < 1 || entry->uncompressedSize > limit)
        return nullptr;

    return entry;
}

enum class EntryRead
{
    read,
    unreadable, // absent, of a declared size outside 1 to limit, or shorter than declared
    damaged,    // its content does not match the CRC-32 the archive stores for it
};

// Reads at most limit bytes of the entry; the read counts only when it yields the declared size.
EntryRead readEntry (juce::ZipFile& zip, const juce::String& name, juce::int64 limit, juce::MemoryBlock& bytes)
{
    const auto* entry = findEntry (zip, name, limit);
    if (entry == nullptr)
        return EntryRead::unreadable;

    // The zip reader gives no stream for an entry whose content fails its CRC-32.
    const std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (*entry));
    if (stream == nullptr)
        return EntryRead::damaged;

    juce::MemoryBlock block;
    stream->readIntoMemoryBlock (block, (ssize_t) limit);

    if ((juce::int64) block.getSize() != entry->uncompressedSize)
        return EntryRead::unreadable;

    bytes = std::move (block);
    return EntryRead::read;
}

// The metadata root's Contents element when the document names the prologue as its product.
const juce::XmlElement* prologueContents (const juce::XmlElement* root)
{
    if (root == nullptr)
        return nullptr;

    const auto* product = root->getChildByName ("Product");
    if (product == nullptr || product->getAllSubText().trim() != "prologue")
        return nullptr;

    return root->getChildByName ("Contents");
}

// The metadata document, read from the entry's bytes the same way whether the archive is
// being counted or read: UTF-8 text, after a byte-order mark if the file starts with one.
// Bytes that are not UTF-8 give no document.
std::unique_ptr<juce::XmlElement> parseMetadata (const juce::MemoryBlock& bytes)
{
    auto* start = static_cast<const char*> (bytes.getData());
    auto size = bytes.getSize();

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (start))
    {
        start += 3;
        size -= 3;
    }

    if (size == 0 || !validUtf8 (start, size))
        return {};

    return XmlLimits::parse (juce::String::fromUTF8 (start, (int) size));
}
} // namespace

bool ProloguePatch::read (const juce::File& file, int timbre, ProloguePatch& out, juce::String& error, int programIndex)
{
    // The whole archive, read once: only a regular file, and never more than the limit.
    juce::MemoryBlock archive;
    if (!RegularFile::read (file, maximumFileSize, archive))
    {
        error = "File missing or too large (16 MB maximum)";
        return false;
    }

    juce::MemoryInputStream archiveStream (archive, false);
    juce::ZipFile zip (archiveStream);
    if (zip.getNumEntries() < 1 || zip.getNumEntries() > maximumEntries)
    {
        error = archiveError;
        return false;
    }

    juce::MemoryBlock metadata;
    const auto metadataRead = readEntry (zip, metadataName, maximumMetadataSize, metadata);
    if (metadataRead != EntryRead::read)
    {
        error = metadataRead == EntryRead::damaged ? archiveError : "Korg metadata is missing";
        return false;
    }

    const auto document = parseMetadata (metadata);
    const auto* contents = prologueContents (document.get());
    const juce::XmlElement* binary = nullptr;

    if (contents != nullptr && programIndex >= 0)
    {
        const int declared = contents->getIntAttribute ("NumProgramData", 0);

        if (declared >= 1 && declared > programIndex)
        {
            auto* program = contents->getChildByName ("ProgramData");
            for (int step = 0; step < programIndex && program != nullptr; ++step)
                program = program->getNextElementWithTagName ("ProgramData");

            if (program != nullptr)
                binary = program->getChildByName ("ProgramBinary");
        }
    }

    if (binary == nullptr)
    {
        error = "A valid Prologue program or library is required";
        return false;
    }

    juce::MemoryBlock record;
    const auto recordRead = readEntry (zip, binary->getAllSubText().trim(), programRecordSize, record);
    if (recordRead != EntryRead::read)
    {
        error = recordRead == EntryRead::damaged ? archiveError : "Invalid program data";
        return false;
    }

    return decode (record, timbre, out, error);
}

int ProloguePatch::countPrograms (const juce::File& file)
{
    juce::MemoryBlock archive;
    if (!RegularFile::read (file, maximumFileSize, archive))
        return 0;

    juce::MemoryInputStream archiveStream (archive, false);
    juce::ZipFile zip (archiveStream);

    const auto* entry = findEntry (zip, metadataName, maximumMetadataSize);
    if (entry == nullptr)
        return 0;

    // No stream for damaged content either.
    const std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (*entry));
    if (stream == nullptr)
        return 0;

    // The declared size is not trusted: a deflated entry can inflate far beyond it,
    // so the text read stops at the largest metadata size accepted.
    juce::MemoryBlock bytes;
    stream->readIntoMemoryBlock (bytes, (ssize_t) maximumMetadataSize);

    const auto document = parseMetadata (bytes);
    const auto* contents = prologueContents (document.get());
    if (contents == nullptr)
        return 0;

    const int declared = contents->getIntAttribute ("NumProgramData", 0);
    return declared >= 1 && declared <= maximumDeclaredPrograms ? declared : 0;
}
