/*
 * Checks RegularFile::read and readStart: a file is read only when it resolves to a regular file
 * whose contents fit within a byte limit, and a refused read leaves the output block as it was.
 * Each test writes into a fresh folder inside this process's private folder. A FIFO, a link made
 * by nonregular::makeZeroLink, a dangling link, a folder, a missing path and an empty File must
 * all be refused, and returnsPromptly checks that each call returns promptly. The tests are built
 * only when TAVU_HAS_NON_REGULAR_FILES is set.
 */
#include "common/RegularFile.h"
#include "support/NonRegularFiles.h"
#include "support/PrivateFolder.h"

#include <gtest/gtest.h>

#if TAVU_HAS_NON_REGULAR_FILES

using nonregular::returnsPromptly;

namespace
{
// Byte i is 'a' + i % 26, so ten bytes read back as "abcdefghij" and can be compared as text.
juce::File writeBytes (const juce::File& file, size_t size)
{
    juce::MemoryBlock bytes (size);
    for (size_t i = 0; i < size; ++i)
        static_cast<char*> (bytes.getData())[i] = (char) ('a' + i % 26);
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

// Loaded into out before a call that must fail, so that the test can see a failure left the output
// alone.
const juce::MemoryBlock untouched ("kept", 4);

// A new folder inside this test process's private folder.
struct Folder
{
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    juce::File folder = testsupport::freshFolder ("regular-file");
};
} // namespace

TEST (RegularFile, ReadsAFileUpToItsLimit)
{
    const Folder temp;
    const auto file = writeBytes (temp.file ("ten.bin"), 10);

    juce::MemoryBlock out;
    ASSERT_TRUE (RegularFile::read (file, 10, out));
    EXPECT_EQ (out.toString(), "abcdefghij");

    out = untouched;
    // The limit is inclusive: ten bytes pass at a limit of 10 and are refused at 9.
    EXPECT_FALSE (RegularFile::read (file, 9, out));
    EXPECT_EQ (out, untouched);

    const auto empty = temp.file ("empty.bin");
    ASSERT_TRUE (empty.create());
    // An empty file is read, giving zero bytes, and is not refused.
    ASSERT_TRUE (RegularFile::read (empty, 10, out));
    EXPECT_EQ (out.getSize(), 0u);

    // A link to a regular file reads as that file.
    const auto link = temp.file ("link.bin");
    ASSERT_EQ (symlink (file.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (RegularFile::read (link, 10, out));
    EXPECT_EQ (out.toString(), "abcdefghij");
}

TEST (RegularFile, ReadStartTakesOnlyTheFirstBytes)
{
    const Folder temp;
    const auto file = writeBytes (temp.file ("ten.bin"), 10);

    juce::MemoryBlock out;
    ASSERT_TRUE (RegularFile::readStart (file, 10, 4, out));
    EXPECT_EQ (out.toString(), "abcd");
    ASSERT_TRUE (RegularFile::readStart (file, 10, 40, out));
    EXPECT_EQ (out.toString(), "abcdefghij");
    // The limit applies to the whole file, not to the bytes taken: four bytes are asked for, yet
    // the ten-byte file exceeds the limit of 9. A count past the file's end gives the whole file
    // (331).
    EXPECT_FALSE (RegularFile::readStart (file, 9, 4, out));
}

TEST (RegularFile, RefusesWhatIsNoRegularFileAtOnce)
{
    const Folder temp;
    const auto pipe = temp.file ("pipe");
    const auto zero = temp.file ("zero");
    const auto dangling = temp.file ("dangling");
    ASSERT_TRUE (nonregular::makeFifo (pipe));
    ASSERT_TRUE (nonregular::makeZeroLink (zero));
    ASSERT_EQ (symlink (temp.file ("nothing").getFullPathName().toRawUTF8(), dangling.getFullPathName().toRawUTF8()), 0);

    for (const auto& file : {pipe, zero, dangling, temp.folder, temp.file ("missing"), juce::File()})
    {
        SCOPED_TRACE (file.getFullPathName());
        juce::MemoryBlock out = untouched;
        bool read = true;
        // The limit of 1 << 20 (1,048,576 bytes) is far above anything here, so any refusal comes
        // from the kind of file and not from its size.
        EXPECT_TRUE (returnsPromptly ({pipe}, [&] { read = RegularFile::read (file, 1 << 20, out); }));
        EXPECT_FALSE (read);
        EXPECT_TRUE (returnsPromptly ({pipe}, [&] { read = RegularFile::readStart (file, 1 << 20, 4, out); }));
        EXPECT_FALSE (read);
        EXPECT_EQ (out, untouched);
    }
}

#if JUCE_LINUX
// A regular file may hold more than its size says (files of /proc report 0): the read
// still stops at the limit and refuses what goes past it.
TEST (RegularFile, StopsAtTheLimitWhateverTheReportedSize)
{
    const juce::File status ("/proc/self/status");
    ASSERT_TRUE (status.existsAsFile());
    ASSERT_EQ (status.getSize(), 0) << "the case needs a file that reports a size of 0";

    juce::MemoryBlock out;
    ASSERT_TRUE (RegularFile::read (status, 1 << 20, out));
    EXPECT_GT (out.getSize(), 64u);
    EXPECT_TRUE (out.toString().startsWith ("Name:"));

    out = untouched;
    // The contents go past 16 bytes, so the read is refused even though the reported size of 0 is
    // within the limit.
    EXPECT_FALSE (RegularFile::read (status, 16, out));
    EXPECT_EQ (out, untouched);

    ASSERT_TRUE (RegularFile::readStart (status, 1 << 20, 5, out));
    EXPECT_EQ (out.toString(), "Name:");
}
#endif

#endif
