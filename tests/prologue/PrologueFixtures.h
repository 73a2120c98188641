#pragma once

// Builders for prologue program records and for .prlgprog / .prlglib archives, for
// tests of the importer and of everything that browses prologue files. Header-only.

#include "support/PrivateFolder.h"

#include <array>
#include <juce_core/juce_core.h>
#include <vector>

namespace PrologueFixtures
{
constexpr int recordSize = 336;
constexpr int mainBase = 80; // first byte of the Main timbre block
constexpr int subBase = 206; // first byte of the Sub timbre block

inline void setByte (juce::MemoryBlock& record, int offset, int value)
{
    static_cast<juce::uint8*> (record.getData())[offset] = (juce::uint8) value;
}

// A 10-bit value: low 8 bits at offset, high bits in the next byte.
inline void setWord (juce::MemoryBlock& record, int offset, int value)
{
    setByte (record, offset, value & 0xff);
    setByte (record, offset + 1, (value >> 8) & 0xff);
}

inline void setName (juce::MemoryBlock& record, const char* name)
{
    for (int i = 0; i < 12; ++i)
        setByte (record, 4 + i, 0);

    for (int i = 0; i < 12 && name[i] != 0; ++i)
        setByte (record, 4 + i, (juce::uint8) name[i]);
}

// 336 zero bytes apart from the two signatures.
inline juce::MemoryBlock zeroRecord()
{
    juce::MemoryBlock record ((size_t) recordSize, true);
    record.copyFrom ("PROG", 0, 4);
    record.copyFrom ("PRED", 332, 4);
    return record;
}

// A plain program as a prologue stores it: saw waves at 8', centred pitches, open filter,
// organ envelope, normal LFO at zero intensity, sync off, no effects. Both timbres hold the same settings.
inline juce::MemoryBlock initRecord (const char* name = "Init Program")
{
    auto record = zeroRecord();
    setName (record, name);

    for (const int t : {mainBase, subBase})
    {
        setByte (record, t + 10, 2);   // VCO 1 saw
        setByte (record, t + 11, 1);   // 8'
        setWord (record, t + 12, 512); // VCO 1 pitch centred
        setWord (record, t + 17, 512); // pitch EG off
        setByte (record, t + 19, 2);   // VCO 2 saw
        setByte (record, t + 20, 1);   // 8'
        setWord (record, t + 21, 512);
        setByte (record, t + 25, 1); // sync/ring off
        setByte (record, t + 30, 1); // USER 8'
        setWord (record, t + 38, 1023);
        setWord (record, t + 44, 1023);
        setWord (record, t + 48, 512); // filter EG centred
        setWord (record, t + 58, 1023);
        setByte (record, t + 70, 1); // LFO triangle
        setByte (record, t + 71, 1); // normal rate
        setWord (record, t + 72, 512);
        setWord (record, t + 74, 512); // LFO intensity centred: no modulation
        setByte (record, t + 76, 2);   // LFO to pitch
    }

    return record;
}

inline juce::String programEntryName (int index)
{
    return "Prog_" + juce::String (index).paddedLeft ('0', 3) + ".prog_bin";
}

// FileInformation.xml declaring numPrograms programs and listing listedPrograms of them.
inline juce::String metadata (int numPrograms, int listedPrograms, const juce::String& product = "prologue")
{
    juce::String xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<KorgMSLibrarian_Data>\n"
        << "  <Product>" << product << "</Product>\n"
        << "  <Contents NumProgramData=\"" << numPrograms << "\">\n";

    for (int i = 0; i < listedPrograms; ++i)
        xml << "    <ProgramData>\n"
            << "      <Information>Prog_" << juce::String (i).paddedLeft ('0', 3) << ".prog_info</Information>\n"
            << "      <ProgramBinary>" << programEntryName (i) << "</ProgramBinary>\n"
            << "    </ProgramData>\n";

    xml << "  </Contents>\n"
        << "</KorgMSLibrarian_Data>\n";
    return xml;
}

inline juce::MemoryBlock textBlock (const juce::String& text)
{
    return {text.toRawUTF8(), text.getNumBytesAsUTF8()};
}

struct Entry
{
    juce::String name;
    juce::MemoryBlock data;
    juce::int64 declaredSize = -1;      // rawZip only: the uncompressed size the headers claim, -1 for the real one
    bool deflate = false;               // rawZip only: deflate the data instead of storing it
    juce::int64 claimedStoredSize = -1; // rawZip only: the compressed size the headers claim, -1 for the real one
    juce::uint32 crcFlips = 0;          // rawZip only: bits flipped in the data's CRC-32 that the headers store
};

// The CRC-32 of zip archives (reflected polynomial 0xEDB88320).
inline juce::uint32 crc32 (const juce::MemoryBlock& data)
{
    static const auto table = []
    {
        std::array<juce::uint32, 256> values{};
        for (juce::uint32 n = 0; n < 256; ++n)
        {
            auto c = n;
            for (int bit = 0; bit < 8; ++bit)
                c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
            values[n] = c;
        }
        return values;
    }();

    juce::uint32 crc = 0xffffffff;
    for (size_t i = 0; i < data.getSize(); ++i)
        crc = table[(crc ^ (juce::uint8) data[i]) & 0xffu] ^ (crc >> 8);
    return ~crc;
}

// The metadata entry and one program entry per record.
inline std::vector<Entry> archiveEntries (const std::vector<juce::MemoryBlock>& records)
{
    std::vector<Entry> entries;
    entries.push_back ({"FileInformation.xml", textBlock (metadata ((int) records.size(), (int) records.size()))});

    for (size_t i = 0; i < records.size(); ++i)
        entries.push_back ({programEntryName ((int) i), records[i]});

    return entries;
}

// A zip written by JUCE, entries deflated as the prologue's librarian writes them.
inline juce::MemoryBlock deflatedZip (const std::vector<Entry>& entries)
{
    juce::ZipFile::Builder builder;
    for (const auto& entry : entries)
        builder.addEntry (new juce::MemoryInputStream (entry.data, true), 6, entry.name, juce::Time (2024, 0, 1, 12, 0));

    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

// A zip written byte by byte, so that a test can make the headers claim another size
// or CRC-32 than the data has.
inline juce::MemoryBlock rawZip (const std::vector<Entry>& entries)
{
    struct Written
    {
        juce::int64 offset;
        juce::MemoryBlock payload;
        juce::uint32 crc;
    };

    juce::MemoryOutputStream out;
    std::vector<Written> written;

    auto writeSizes = [&out] (const Entry& entry, const Written& item)
    {
        const auto& payload = item.payload;
        out.writeShort (entry.deflate ? 8 : 0);
        out.writeShort (0);
        out.writeShort (0x21);
        out.writeInt ((int) item.crc);
        out.writeInt ((int) (entry.claimedStoredSize >= 0 ? entry.claimedStoredSize : (juce::int64) payload.getSize()));
        out.writeInt ((int) (entry.declaredSize >= 0 ? entry.declaredSize : (juce::int64) entry.data.getSize()));
        out.writeShort ((short) entry.name.getNumBytesAsUTF8());
        out.writeShort (0);
    };

    for (const auto& entry : entries)
    {
        juce::MemoryBlock payload;
        if (entry.deflate)
        {
            juce::MemoryOutputStream compressed (payload, false);
            juce::GZIPCompressorOutputStream deflater (compressed, 6, juce::GZIPCompressorOutputStream::windowBitsRaw);
            deflater.write (entry.data.getData(), entry.data.getSize());
            deflater.flush();
        }
        else if (entry.data.getSize() > 0)
        {
            // JUCE's copy assignment hands memcpy a null pointer for an empty block.
            payload.append (entry.data.getData(), entry.data.getSize());
        }

        written.push_back ({out.getPosition(), payload, crc32 (entry.data) ^ entry.crcFlips});
        out.writeInt (0x04034b50);
        out.writeShort (20);
        out.writeShort (0);
        writeSizes (entry, written.back());
        out.write (entry.name.toRawUTF8(), entry.name.getNumBytesAsUTF8());
        out << payload;
    }

    const auto directoryStart = out.getPosition();

    for (size_t i = 0; i < entries.size(); ++i)
    {
        out.writeInt (0x02014b50);
        out.writeShort (20);
        out.writeShort (20);
        out.writeShort (0);
        writeSizes (entries[i], written[i]);
        out.writeShort (0); // comment
        out.writeShort (0); // disk
        out.writeShort (0); // internal attributes
        out.writeInt (0);   // external attributes
        out.writeInt ((int) written[i].offset);
        out.write (entries[i].name.toRawUTF8(), entries[i].name.getNumBytesAsUTF8());
    }

    const auto directorySize = out.getPosition() - directoryStart;

    out.writeInt (0x06054b50);
    out.writeShort (0);
    out.writeShort (0);
    out.writeShort ((short) entries.size());
    out.writeShort ((short) entries.size());
    out.writeInt ((int) directorySize);
    out.writeInt ((int) directoryStart);
    out.writeShort (0);
    return out.getMemoryBlock();
}

// A fresh folder inside the process's private folder, deleted with its contents.
struct TempFolder
{
    TempFolder() : folder (testsupport::freshFolder ("prologue")) {}

    ~TempFolder() { folder.deleteRecursively(); }

    juce::File write (const juce::String& fileName, const juce::MemoryBlock& bytes) const
    {
        const auto file = folder.getChildFile (fileName);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    // A single-program file holding record.
    juce::File program (const juce::String& fileName, const juce::MemoryBlock& record) const
    {
        return write (fileName, deflatedZip (archiveEntries ({record})));
    }

    // A library holding the records in order.
    juce::File library (const juce::String& fileName, const std::vector<juce::MemoryBlock>& records) const
    {
        return write (fileName, deflatedZip (archiveEntries (records)));
    }

    juce::File folder;
};
// A program file at file (its folder created) holding one Init record named name.
inline juce::File writeProgram (const juce::File& file, const char* name)
{
    const auto bytes = deflatedZip (archiveEntries ({initRecord (name)}));
    file.getParentDirectory().createDirectory();
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}
} // namespace PrologueFixtures
