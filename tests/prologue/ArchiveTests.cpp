/*
 * Exercises ProloguePatch::read and ProloguePatch::countPrograms on program and library archives
 * written into a temporary folder, and pins the exact error text each kind of bad input yields.
 * Most archives come from the fixtures' rawZip, which lets a case set entry names, compression,
 * the sizes the directory claims and the CRC-32 recorded for an entry; one test also uses JUCE's
 * ZipFile::Builder. read must report the problem it finds and leave the caller's patch untouched
 * on failure, while countPrograms never reports an error and returns 0 where it cannot use the
 * metadata.
 */
#include "PrologueFixtures.h"
#include "prologue/ProloguePatch.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

#if !JUCE_WINDOWS
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace PrologueFixtures;

namespace
{
// The five messages are compared verbatim with read's error output, so any change to read's
// wording has to be matched here.
const char* const fileError = "File missing or too large (16 MB maximum)";
const char* const archiveError = "Invalid archive. If this is an alias, select the original file.";
const char* const metadataError = "Korg metadata is missing";
const char* const prologueError = "A valid Prologue program or library is required";
const char* const programError = "Invalid program data";

// Reads a program that must fail; the record passed in keeps its content.
juce::String readError (const juce::File& file, int programIndex = 0)
{
    // A name, a report and one value are seeded so the checks after the call show that a failed
    // read leaves every field of the caller's patch as it was.
    ProloguePatch patch;
    patch.name = "kept";
    patch.report = "kept report";
    patch.values["cutoff"] = 123.0f;

    juce::String error;
    // Timbre 0 is always requested; programIndex picks the program inside a library, and an index
    // outside the library must fail here too.
    EXPECT_FALSE (ProloguePatch::read (file, 0, patch, error, programIndex));
    EXPECT_EQ (patch.name, "kept");
    EXPECT_EQ (patch.report, "kept report");
    EXPECT_EQ (patch.values.size(), 1u);
    return error;
}

// Counterpart of readError for reads that must succeed; the error text is streamed into the
// failure message so a broken case shows why it failed.
juce::String readName (const juce::File& file, int programIndex = 0)
{
    ProloguePatch patch;
    juce::String error;
    EXPECT_TRUE (ProloguePatch::read (file, 0, patch, error, programIndex)) << error;
    return patch.name;
}

// Builds the smallest readable archive: the metadata entry at the archive root under its exact
// name, plus program entry 0 holding the fixture's init record by default.
std::vector<Entry> withMetadata (const juce::String& xml, const juce::MemoryBlock& record = initRecord())
{
    return {{"FileInformation.xml", textBlock (xml)}, {programEntryName (0), record}};
}
} // namespace

// One single-program file and one three-program library; indices 3 and -1 both fall outside the
// library and give the same message as an invalid metadata document.
TEST (PrologueArchive, ReadsProgramsAndLibraries)
{
    const TempFolder temp;

    const auto program = temp.program ("Init.prlgprog", initRecord ("Lead"));
    EXPECT_EQ (readName (program), "Lead");
    EXPECT_EQ (ProloguePatch::countPrograms (program), 1);

    const auto library = temp.library ("Bank.prlglib", {initRecord ("One"), initRecord ("Two"), initRecord ("Three")});
    EXPECT_EQ (ProloguePatch::countPrograms (library), 3);
    EXPECT_EQ (readName (library, 0), "One");
    EXPECT_EQ (readName (library, 1), "Two");
    EXPECT_EQ (readName (library, 2), "Three");
    EXPECT_EQ (readError (library, 3), prologueError);
    EXPECT_EQ (readError (library, -1), prologueError);

    // Stored entries read the same as deflated ones; the extension plays no part.
    const auto stored = temp.write ("stored.zip", rawZip (withMetadata (metadata (1, 1))));
    EXPECT_EQ (readName (stored), "Init Program");

    // The requested timbre reaches the decoder.
    ProloguePatch sub;
    juce::String error;
    // Timbre 1 is passed to read; the report naming Sub is the only visible trace of which timbre
    // was decoded.
    ASSERT_TRUE (ProloguePatch::read (program, 1, sub, error, 0));
    EXPECT_TRUE (sub.report.contains ("Sub"));
}

TEST (PrologueArchive, FileMustExistAndStayWithinSixteenMegabytes)
{
    const TempFolder temp;
    // A path that does not exist and a directory both fail the file check, and countPrograms turns
    // the same failure into 0.
    EXPECT_EQ (readError (temp.folder.getChildFile ("missing.prlgprog")), fileError);
    EXPECT_EQ (readError (temp.folder), fileError);
    EXPECT_EQ (ProloguePatch::countPrograms (temp.folder.getChildFile ("missing.prlgprog")), 0);
    EXPECT_EQ (ProloguePatch::countPrograms (temp.folder), 0);

#if !JUCE_WINDOWS
    // A named pipe is no regular file: opening it would wait for a writer.
    const auto pipe = temp.folder.getChildFile ("pipe.prlgprog");
    // The pipe is created with owner read and write only; this block is compiled out on Windows,
    // which lacks mkfifo and symlink.
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (readError (pipe), fileError);
    EXPECT_EQ (ProloguePatch::countPrograms (pipe), 0);

    // Nor is a link to a device: /dev/zero never ends.
    const auto zero = temp.folder.getChildFile ("zero.prlglib");
    ASSERT_EQ (symlink ("/dev/zero", zero.getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ (readError (zero), fileError);
    EXPECT_EQ (ProloguePatch::countPrograms (zero), 0);
#endif

    // A valid library padded with a stored entry to exactly 16 MiB.
    auto entries = withMetadata (metadata (1, 1));
    entries.push_back ({"padding.bin", juce::MemoryBlock()});
    // Size of the whole archive with an empty padding entry. Because the padding is stored, each
    // data byte added grows the file by exactly one, so topping it up by 16777216 - unpadded lands
    // on 16 MiB, as the ASSERT confirms.
    const auto unpadded = (size_t) rawZip (entries).getSize();
    entries.back().data.setSize (16777216 - unpadded, true);

    const auto largest = temp.write ("largest.prlglib", rawZip (entries));
    ASSERT_EQ (largest.getSize(), 16777216);
    EXPECT_EQ (readName (largest), "Init Program");
    EXPECT_EQ (ProloguePatch::countPrograms (largest), 1);

    // One more byte makes 16777217, the first size refused: the limit includes 16 MiB itself.
    entries.back().data.setSize (entries.back().data.getSize() + 1, true);
    const auto tooLarge = temp.write ("too-large.prlglib", rawZip (entries));
    ASSERT_EQ (tooLarge.getSize(), 16777217);
    EXPECT_EQ (readError (tooLarge), fileError);
    EXPECT_EQ (ProloguePatch::countPrograms (tooLarge), 0);
}

TEST (PrologueArchive, NotAZipArchive)
{
    const TempFolder temp;
    // Plain text, a zero-length file and a zip with no entries all fail as not being an archive,
    // and none of them yields a program count.
    const auto text = temp.write ("notes.prlgprog", textBlock ("These are not the programs you are looking for.\n"));
    EXPECT_EQ (readError (text), archiveError);
    EXPECT_EQ (ProloguePatch::countPrograms (text), 0);

    const auto empty = temp.folder.getChildFile ("empty.prlgprog");
    ASSERT_TRUE (empty.create());
    EXPECT_EQ (readError (empty), archiveError);

    const auto noEntries = temp.write ("no-entries.prlgprog", rawZip ({}));
    EXPECT_EQ (readError (noEntries), archiveError);
    EXPECT_EQ (ProloguePatch::countPrograms (noEntries), 0);
}

TEST (PrologueArchive, MoreThan4096EntriesAreRefusedByReadOnly)
{
    const TempFolder temp;
    auto entries = withMetadata (metadata (1, 1));

    // withMetadata gives two entries, so 4094 more make exactly 4096, which read still accepts.
    for (int i = 0; i < 4094; ++i)
        entries.push_back ({"extra/" + juce::String (i), textBlock ("x")});

    const auto largest = temp.write ("4096.prlglib", rawZip (entries));
    EXPECT_EQ (readName (largest), "Init Program");

    // 904 more entries bring the archive to 5000. read refuses it as an invalid archive, but
    // countPrograms still reports 1, so only read applies the entry limit.
    for (int i = 4094; i < 4998; ++i)
        entries.push_back ({"extra/" + juce::String (i), textBlock ("x")});

    const auto many = temp.write ("5000.prlglib", rawZip (entries));
    EXPECT_EQ (readError (many), archiveError);
    EXPECT_EQ (ProloguePatch::countPrograms (many), 1);
}

TEST (PrologueArchive, MetadataEntryRules)
{
    const TempFolder temp;
    const auto xml = metadata (1, 1);

    struct Case
    {
        const char* what;
        std::vector<Entry> entries;
        bool valid;
        int count;
    };

    // Pads the valid document with spaces to exactly 1048576 UTF-8 bytes; the single extra space
    // below gives the first size refused.
    const juce::String exactlyOneMebibyte = xml + juce::String::repeatedString (" ", 1048576 - (int) xml.getNumBytesAsUTF8());
    const juce::String overOneMebibyte = exactlyOneMebibyte + " ";

    // The metadata name must match exactly, case included, and only the archive root counts. Every
    // invalid case except short leaves countPrograms at 0, so counting applies the same placement
    // and size rules as reading.
    const Case cases[] = {
        {"in a folder", {{"Data/FileInformation.xml", textBlock (xml)}, {programEntryName (0), initRecord()}}, false, 0},
        {"other case", {{"fileinformation.xml", textBlock (xml)}, {programEntryName (0), initRecord()}}, false, 0},
        {"absent", {{programEntryName (0), initRecord()}}, false, 0},
        {"empty", {{"FileInformation.xml", juce::MemoryBlock()}, {programEntryName (0), initRecord()}}, false, 0},
        {"exactly 1 MiB", withMetadata (exactlyOneMebibyte), true, 1},
        {"above 1 MiB", withMetadata (overOneMebibyte), false, 0},
        // The directory claims more than the entry holds: read refuses, countPrograms does not compare.
        {"short",
         {{"FileInformation.xml", textBlock (xml), (juce::int64) xml.getNumBytesAsUTF8() + 10}, {programEntryName (0), initRecord()}},
         false,
         1},
        {"deflated", {{"FileInformation.xml", textBlock (xml), -1, true}, {programEntryName (0), initRecord()}}, true, 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Every case rewrites the same case.prlgprog, so each read sees only its own archive.
        const auto file = temp.write ("case.prlgprog", rawZip (c.entries));
        if (c.valid)
            EXPECT_EQ (readName (file), "Init Program");
        else
            EXPECT_EQ (readError (file), metadataError);
        EXPECT_EQ (ProloguePatch::countPrograms (file), c.count);
    }
}

TEST (PrologueArchive, MetadataClaimingAHugeStoredSizeIsReadSafely)
{
    // The directory claims almost 4 GiB of stored data for a small entry: reading stops
    // at the end of the file instead of reserving what the directory claims.
    const TempFolder temp;
    const auto xml = metadata (1, 1);
    // The 0xfffffff0 is the oversized stored size described above. read must refuse it with the
    // metadata error, while countPrograms, as in the short case, still finds 1 program.
    const auto file = temp.write (
        "claims.prlglib", rawZip ({{"FileInformation.xml", textBlock (xml), -1, false, 0xfffffff0}, {programEntryName (0), initRecord()}}));
    EXPECT_EQ (readError (file), metadataError);
    EXPECT_EQ (ProloguePatch::countPrograms (file), 1);
}

TEST (PrologueArchive, MetadataDocumentRules)
{
    const TempFolder temp;

    struct Case
    {
        const char* what;
        juce::String xml;
        int programIndex;
        bool valid;
        int count;
    };

    // Builds a document with the given Contents attributes and the given number of ProgramData
    // elements, each naming program entry 0, so the declared count and the number listed can
    // disagree on purpose.
    const auto contents = [] (const juce::String& attributes, int listed)
    {
        juce::String xml = "<Data><Product>prologue</Product><Contents" + attributes + ">";
        for (int i = 0; i < listed; ++i)
            xml << "<ProgramData><ProgramBinary>" << programEntryName (0) << "</ProgramBinary></ProgramData>";
        return xml + "</Contents></Data>";
    };

    // Product must be a direct child of Data and must equal prologue exactly once white space is
    // trimmed and comments are dropped. NumProgramData must be a Contents attribute holding a
    // positive number. Every valid case reads Init Program.
    const Case cases[] = {
        {"plain", metadata (1, 1), 0, true, 1},
        {"product with white space",
         "<Data><Product>\n   prologue \r\n</Product><Contents NumProgramData=\"1\"><ProgramData><ProgramBinary>" + programEntryName (0) +
             "</ProgramBinary></ProgramData></Contents></Data>",
         0, true, 1},
        {"product split by a comment",
         "<Data><Product>pro<!-- x -->logue</Product><Contents NumProgramData=\"1\"><ProgramData><ProgramBinary>" + programEntryName (0) +
             "</ProgramBinary></ProgramData></Contents></Data>",
         0, true, 1},
        {"capital product", metadata (1, 1, "Prologue"), 0, false, 0},
        {"other product", metadata (1, 1, "minilogue xd"), 0, false, 0},
        {"no product",
         "<Data><Contents NumProgramData=\"1\"><ProgramData><ProgramBinary>" + programEntryName (0) +
             "</ProgramBinary></ProgramData></Contents></Data>",
         0, false, 0},
        {"product nested deeper",
         "<Data><Info><Product>prologue</Product></Info>" +
             contents (" NumProgramData=\"1\"", 1).fromFirstOccurrenceOf ("</Product>", false, false),
         0, false, 0},
        {"no contents", "<Data><Product>prologue</Product></Data>", 0, false, 0},
        {"not XML", "prologue prologue prologue", 0, false, 0},
        {"count as a child element",
         "<Data><Product>prologue</Product><Contents><NumProgramData>1</NumProgramData><ProgramData><ProgramBinary>" +
             programEntryName (0) + "</ProgramBinary></ProgramData></Contents></Data>",
         0, false, 0},
        {"count 0", contents (" NumProgramData=\"0\"", 1), 0, false, 0},
        {"count not a number", contents (" NumProgramData=\"many\"", 1), 0, false, 0},
        {"count 1000", contents (" NumProgramData=\"1000\"", 1), 0, true, 1000},
        {"count 1500, index 1", contents (" NumProgramData=\"1500\"", 2), 1, true, 0},
        {"declares 3, holds 2, index 1", contents (" NumProgramData=\"3\"", 2), 1, true, 3},
        {"declares 3, holds 2, index 2", contents (" NumProgramData=\"3\"", 2), 2, false, 3},
        {"index equal to count", contents (" NumProgramData=\"2\"", 3), 2, false, 2},
        {"no program binary",
         "<Data><Product>prologue</Product><Contents "
         "NumProgramData=\"1\"><ProgramData><Information>x</Information></ProgramData></Contents></Data>",
         0, false, 1},
        {"program data outside contents",
         "<Data><Product>prologue</Product><Contents NumProgramData=\"1\"/><ProgramData><ProgramBinary>" + programEntryName (0) +
             "</ProgramBinary></ProgramData></Data>",
         0, false, 1},
        {"program binary name with white space",
         "<Data><Product>prologue</Product><Contents NumProgramData=\"1\"><ProgramData><ProgramBinary>\n  " + programEntryName (0) +
             "\n</ProgramBinary></ProgramData></Contents></Data>",
         0, true, 1},
        {"nested 50 levels beside the programs",
         contents (" NumProgramData=\"1\"", 1)
             .replace ("<ProgramData>",
                       juce::String::repeatedString ("<x>", 50) + juce::String::repeatedString ("</x>", 50) + "<ProgramData>"),
         0, true, 1},
        {"deeply nested", juce::String::repeatedString ("<a>", 300000), 0, false, 0},
        {"markup entity nested deeply",
         "<Data><Product>prologue</Product><Contents NumProgramData=\"1\">&" + juce::String::repeatedString ("<a>", 100000) + ";", 0, false,
         0},
        {"hex reference at the end", "<Data><Product>prologue</Product><Contents NumProgramData=\"1\">&#x", 0, false, 0},
        {"hex reference at the end of an attribute", "<Data><Product>prologue</Product><Contents NumProgramData=\"&#x", 0, false, 0},
        {"processing instruction before text", contents (" NumProgramData=\"1\"", 1).replace ("<ProgramData>", "<?pi?>x<ProgramData>"), 0,
         false, 0},
        {"processing instruction before an element",
         contents (" NumProgramData=\"1\"", 1).replace ("<ProgramData>", "<?pi?>\n<ProgramData>"), 0, true, 1},
        {"doctype", "<!DOCTYPE Data>" + metadata (1, 1).fromFirstOccurrenceOf ("?>", false, false), 0, false, 0},
        {"deeply nested inside contents",
         "<Data><Product>prologue</Product><Contents NumProgramData=\"1\">" + juce::String::repeatedString ("<a x='/>'>", 100000), 0, false,
         0},
    };

    // The count comes from NumProgramData, not from the elements listed: 1000 gives 1000, and
    // declares 3, holds 2 gives 3. Index 2 of that library fails because no third element is
    // listed, and an index equal to the declared count fails even when a third is listed. With
    // 1500 declared, countPrograms gives 0 although index 1 still reads. Documents nested 100000
    // or 300000 levels deep must simply fail with the prologue error.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = temp.write ("case.prlglib", rawZip (withMetadata (c.xml)));
        if (c.valid)
            EXPECT_EQ (readName (file, c.programIndex), "Init Program");
        else
            EXPECT_EQ (readError (file, c.programIndex), prologueError);
        EXPECT_EQ (ProloguePatch::countPrograms (file), c.count);
    }
}

TEST (PrologueArchive, MetadataThatIsNotUtf8IsRefused)
{
    const TempFolder temp;
    const std::string xml = metadata (1, 1).toStdString();

    // A comment holding a two-byte UTF-8 sequence is inserted just before Contents, where it
    // changes no value, so only the encoding is under test.
    const std::string valid = xml.substr (0, xml.find ("<Contents")) + "<!-- caf\xc3\xa9 -->" + xml.substr (xml.find ("<Contents"));
    const auto withBytes = [&temp] (const std::string& bytes, const char* name)
    {
        return temp.write (
            name, rawZip ({{"FileInformation.xml", juce::MemoryBlock (bytes.data(), bytes.size())}, {programEntryName (0), initRecord()}}));
    };

    const auto accented = withBytes (valid, "accented.prlgprog");
    EXPECT_EQ (readName (accented), "Init Program");
    EXPECT_EQ (ProloguePatch::countPrograms (accented), 1);

    // The three broken inputs are a byte that never occurs in UTF-8, a four-byte lead followed by
    // ASCII, and a two-byte lead followed by an ASCII character.
    for (const char* bad : {"\xff", "\xf0", "\xc3("})
    {
        const std::string broken = xml.substr (0, xml.find ("<Contents")) + "<!-- " + bad + " -->" + xml.substr (xml.find ("<Contents"));
        const auto file = withBytes (broken, "broken.prlgprog");
        EXPECT_EQ (readError (file), prologueError);
        // Counting reads the text exactly as reading does, so it lists no program that cannot be read.
        EXPECT_EQ (ProloguePatch::countPrograms (file), 0);
    }

    // A lead byte as the very last byte of the metadata.
    const auto cut = withBytes (xml + "\xf0", "cut.prlgprog");
    EXPECT_EQ (readError (cut), prologueError);
    EXPECT_EQ (ProloguePatch::countPrograms (cut), 0);
}

TEST (PrologueArchive, MetadataStartingWithAByteOrderMarkIsRead)
{
    const TempFolder temp;
    const std::vector<juce::MemoryBlock> records{initRecord ("One"), initRecord ("Two"), initRecord ("Three")};

    // The same mark is tried in a stored and in a deflated metadata entry, so both ways of
    // producing the metadata text are covered.
    for (const bool deflate : {false, true})
    {
        SCOPED_TRACE (deflate ? "deflated" : "stored");
        auto entries = archiveEntries (records);
        // entries[0] is taken to be the metadata entry; the three-byte mark is prepended to its
        // content.
        juce::MemoryBlock marked ("\xef\xbb\xbf", 3);
        marked.append (entries[0].data.getData(), entries[0].data.getSize());
        entries[0].data = marked;
        for (auto& entry : entries)
            entry.deflate = deflate;

        const auto library = temp.write ("marked.prlglib", rawZip (entries));
        EXPECT_EQ (ProloguePatch::countPrograms (library), 3);
        EXPECT_EQ (readName (library, 0), "One");
        EXPECT_EQ (readName (library, 2), "Three");
    }

    // Only a mark at the very start is skipped; a second one is text before the document.
    const std::string twice = "\xef\xbb\xbf\xef\xbb\xbf" + metadata (1, 1).toStdString();
    const auto doubled = temp.write ("doubled.prlgprog", rawZip (withMetadata (juce::String::fromUTF8 (twice.data(), (int) twice.size()))));
    EXPECT_EQ (readError (doubled), prologueError);
    EXPECT_EQ (ProloguePatch::countPrograms (doubled), 0);
}

TEST (PrologueArchive, ProgramEntryRules)
{
    const TempFolder temp;
    const auto xml = metadata (1, 1);

    // record335 drops the last byte, and record337 adds one zero byte. unsigned336 keeps the right
    // size but is all zeros, so of the three only its signature is wrong.
    auto record335 = initRecord();
    record335.setSize (335);
    auto record337 = initRecord();
    record337.setSize (337, true);
    auto unsigned336 = initRecord();
    unsigned336.fillWith (0);

    struct Case
    {
        const char* what;
        Entry program;
        juce::String error;
    };

    // Only a 335-byte entry gets the size message. A 337-byte, empty or misnamed entry, or one
    // shorter than its directory claims, gives the generic program error instead.
    const Case cases[] = {
        {"335 bytes", {programEntryName (0), record335}, "Invalid Prologue program (336 bytes expected)"},
        {"337 bytes", {programEntryName (0), record337}, programError},
        {"empty", {programEntryName (0), juce::MemoryBlock()}, programError},
        {"other name", {"Prog_001.prog_bin", initRecord()}, programError},
        {"other case", {"PROG_000.PROG_BIN", initRecord()}, programError},
        {"declared longer than held", {programEntryName (0), record335, 336}, programError},
        {"deflated", {programEntryName (0), initRecord(), -1, true}, ""},
        {"no signature", {programEntryName (0), unsigned336}, "Invalid Prologue program signature"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = temp.write ("case.prlgprog", rawZip ({{"FileInformation.xml", textBlock (xml)}, c.program}));
        if (c.error.isEmpty())
            EXPECT_EQ (readName (file), "Init Program");
        else
            EXPECT_EQ (readError (file), c.error);
        // countPrograms stays 1 in every case because the metadata is intact; it never looks at
        // the program entry.
        EXPECT_EQ (ProloguePatch::countPrograms (file), 1);
    }
}

TEST (PrologueArchive, AnEntryWhoseContentDoesNotMatchItsCrcIsRefused)
{
    const TempFolder temp;
    // metadata(2, 2) is used with one or two program entries. countPrograms gives 2 whenever the
    // metadata itself can be read, and 0 when the metadata's CRC-32 does not match.
    const auto xml = textBlock (metadata (2, 2));
    const Entry metadataEntry{"FileInformation.xml", xml};
    auto record335 = initRecord();
    record335.setSize (335);

    struct Case
    {
        const char* what;
        std::vector<Entry> entries;
        int programIndex;
        juce::String error;
        int count;
    };

    // Each case damages only the recorded CRC-32, as its name says, so the content itself stays
    // valid and only the CRC check can reject it.
    const Case cases[] = {
        {"stored metadata, lowest bit",
         {{"FileInformation.xml", xml, -1, false, -1, 1}, {programEntryName (0), initRecord()}},
         0,
         archiveError,
         0},
        {"deflated metadata, highest bit",
         {{"FileInformation.xml", xml, -1, true, -1, 0x80000000}, {programEntryName (0), initRecord()}},
         0,
         archiveError,
         0},
        {"stored program", {metadataEntry, {programEntryName (0), initRecord(), -1, false, -1, 0x100}}, 0, archiveError, 2},
        {"deflated program", {metadataEntry, {programEntryName (0), initRecord(), -1, true, -1, 0x10000}}, 0, archiveError, 2},
        // Only the entries read are checked: the first program of a library whose second is damaged reads.
        {"the other program damaged",
         {metadataEntry, {programEntryName (0), initRecord()}, {programEntryName (1), initRecord(), -1, false, -1, 1}},
         0,
         "",
         2},
        {"the program read damaged",
         {metadataEntry, {programEntryName (0), initRecord()}, {programEntryName (1), initRecord(), -1, false, -1, 1}},
         1,
         archiveError,
         2},
        // An entry shorter than it claims is short, whatever its CRC-32.
        {"short metadata",
         {{"FileInformation.xml", xml, (juce::int64) xml.getSize() + 1, false, -1, 1}, {programEntryName (0), initRecord()}},
         0,
         metadataError,
         2},
        {"short program", {metadataEntry, {programEntryName (0), record335, 336, false, -1, 1}}, 0, programError, 2},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = temp.write ("case.prlglib", rawZip (c.entries));
        // An empty expected error marks a case that must read; every other case must fail with
        // exactly the listed message.
        if (c.error.isEmpty())
            EXPECT_EQ (readName (file, c.programIndex), "Init Program");
        else
            EXPECT_EQ (readError (file, c.programIndex), c.error);
        EXPECT_EQ (ProloguePatch::countPrograms (file), c.count);
    }
}

TEST (PrologueArchive, ADamagedProgramByteIsRefused)
{
    // Archives written with their CRCs, then one byte of the program record changed
    // where the decoder would take any value (a letter of the name).
    const TempFolder temp;

    // The same archive is built by two writers, so the CRC check is exercised on headers laid out
    // in two ways.
    for (const bool builtByJuce : {false, true})
    {
        SCOPED_TRACE (builtByJuce ? "written by JUCE, stored" : "written byte by byte");
        const auto entries = archiveEntries ({initRecord ("Lead")});
        juce::MemoryBlock bytes;
        if (builtByJuce)
        {
            juce::ZipFile::Builder builder;
            for (const auto& entry : entries)
                builder.addEntry (new juce::MemoryInputStream (entry.data, true), 0, entry.name, juce::Time (2024, 0, 1, 12, 0));
            juce::MemoryOutputStream out (bytes, false);
            builder.writeToStream (out, nullptr);
        }
        else
        {
            bytes = rawZip (entries);
        }

        const auto file = temp.write ("good.prlgprog", bytes);
        // The undamaged archive must read first, so the later failure can only come from the
        // changed byte.
        ASSERT_EQ (readName (file), "Lead");

        const std::string signature ("PROGLead");
        auto* const start = static_cast<char*> (bytes.getData());
        // Finds the first occurrence of the signature followed by the name inside the stored
        // program entry; ASSERT_NE stops the test if it is not present as plain bytes.
        auto* const name = std::search (start, start + bytes.getSize(), signature.begin(), signature.end());
        ASSERT_NE (name, start + bytes.getSize());
        // Index 5 is the e of Lead, so the name becomes Load. That is still a valid name, so only
        // the CRC-32 can reveal the change, and read must fail with the archive error.
        name[5] = 'o';
        EXPECT_EQ (readError (temp.write ("damaged.prlgprog", bytes)), archiveError);
    }
}
