// Folders holding files whose names are not well-formed UTF-8, as a downloaded archive
// may unpack them: every listing of a folder skips those files and lists the others.

#include "LibraryFixtures.h"
#include "prologue/PrologueFixtures.h"

#include <fcntl.h>
#include <string>
#include <unistd.h>

using namespace libtest;

namespace
{
// Name parts that a juce::String cannot hold as they are (addMalformedNames puts each
// inside a name, at its end and alone).
const char* const malformedParts[] = {
    "\xc0\x80",         // overlong NUL
    "\xe0\x80\xaf",     // overlong '/'
    "\xf0\x82\x82\xac", // overlong euro sign
    "\x80",             // lone continuation byte
    "\xbf\xbf",         // two of them
    "\xe2\x82",         // cut-off three-byte sequence
    "\xf0\x9f\x8e",     // cut-off four-byte sequence
    "\xc3",             // cut-off two-byte sequence
    "\xff",
    "\xfe",
    "\xf8\x88\x80\x80\x80", // bytes that begin no sequence
    "\xed\xa0\x80",         // surrogate
    "\xf4\x90\x80\x80",     // above U+10FFFF
};

// Writes bytes under a raw file name inside folder: juce::File cannot name such a file.
void writeRawName (const juce::File& folder, const std::string& name, const juce::MemoryBlock& bytes)
{
    const auto path = folder.getFullPathName().toStdString() + "/" + name;
    const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE (fd, 0) << "cannot create a file with a malformed name here";
    ASSERT_EQ (::write (fd, bytes.getData(), bytes.getSize()), (ssize_t) bytes.getSize());
    ::close (fd);
}

// The folder's files with malformed names, each holding the given bytes, in three
// forms: inside the name, at its very end (nothing after a cut-off sequence but the
// terminating zero) and as the whole name.
void addMalformedNames (const juce::File& folder, const juce::String& extension, const juce::MemoryBlock& bytes)
{
    int index = 0;
    for (const auto* part : malformedParts)
    {
        const auto number = std::to_string (index++);
        writeRawName (folder, "m" + number + part + "x." + extension.toStdString(), bytes);
        writeRawName (folder, "m" + number + "." + extension.toStdString() + part, bytes);
        writeRawName (folder, part, bytes);
    }
}

juce::MemoryBlock fileBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (file.loadFileAsData (bytes));
    return bytes;
}

using PrologueFixtures::writeProgram;

juce::ValueTree stateWithSource (const juce::String& kind, const juce::File& source)
{
    Processor fresh;
    auto tree = savedState (fresh);
    tree.setProperty ("browserKind", kind, nullptr);
    tree.setProperty ("browserSource", source.getFullPathName(), nullptr);
    tree.setProperty ("browserIndex", 1, nullptr);
    return tree;
}
} // namespace

TEST (InvalidFileNames, JuceListsOnlyTheWellFormedNames)
{
    TempFolder temp;
    const auto folder = temp.file ("raw");
    ASSERT_TRUE (folder.createDirectory());
    addMalformedNames (folder, "txt", juce::MemoryBlock ("x", 1));
    writeRawName (folder, "plain.txt", juce::MemoryBlock ("x", 1));
    writeRawName (folder, "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9.txt", juce::MemoryBlock ("x", 1));

    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    names.sort (false);

    const auto accented = juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9.txt"));
    EXPECT_EQ (names.joinIntoString ("|"), accented + "|plain.txt");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 2);
}

TEST (InvalidFileNames, PatchFolderListsTheOtherPatches)
{
    TempFolder temp;
    const auto folder = temp.file ("patches");
    const auto first = writePatch (folder.getChildFile ("a.tavupatch"), patchTree ({{"cutoff", "500"}}));
    writePatch (folder.getChildFile ("c.tavupatch"), patchTree ({{"cutoff", "700"}}));
    addMalformedNames (folder, "tavupatch", fileBytes (first));

    // Chosen as a folder, as a file in it, and restored from a state.
    {
        Processor processor;
        ASSERT_TRUE (processor.openTavuSource (folder)) << status (processor);
        EXPECT_EQ (itemNames (processor).joinIntoString ("|"), "a.tavupatch|c.tavupatch");
        EXPECT_NEAR (value (processor, "cutoff"), 500.0f, 0.01f);
    }
    {
        Processor processor;
        ASSERT_TRUE (processor.openTavuSource (folder.getChildFile ("c.tavupatch"))) << status (processor);
        EXPECT_EQ (itemNames (processor).joinIntoString ("|"), "a.tavupatch|c.tavupatch");
        EXPECT_EQ (processor.browserLabel(), "2 / 2");
    }
    {
        Processor processor;
        restore (processor, stateWithSource ("tavuFolder", folder));
        EXPECT_EQ (itemNames (processor).joinIntoString ("|"), "a.tavupatch|c.tavupatch");
        EXPECT_EQ (processor.browserLabel(), "2 / 2");
    }
}

TEST (InvalidFileNames, PrologueFolderListsTheOtherPrograms)
{
    TempFolder temp;
    const auto folder = temp.file ("programs");
    const auto first = writeProgram (folder.getChildFile ("A.prlgprog"), "Prog A");
    writeProgram (folder.getChildFile ("B.prlgprog"), "Prog B");
    addMalformedNames (folder, "prlgprog", fileBytes (first));

    {
        Processor processor;
        ASSERT_TRUE (processor.openPrologueSource (first)) << status (processor);
        EXPECT_EQ (itemNames (processor).joinIntoString ("|"), "A.prlgprog|B.prlgprog");
        EXPECT_EQ (processor.getProgramName (0), "Prog A");
    }
    {
        Processor processor;
        restore (processor, stateWithSource ("prologue", first));
        EXPECT_EQ (itemNames (processor).joinIntoString ("|"), "A.prlgprog|B.prlgprog");
        EXPECT_EQ (processor.browserLabel(), "2 / 2");
    }
}

TEST (InvalidFileNames, FolderOfOnlyMalformedNamesListsNothing)
{
    TempFolder temp;
    const auto folder = temp.file ("only");
    ASSERT_TRUE (folder.createDirectory());
    addMalformedNames (folder, "tavupatch", fileBytes (writePatch (temp.file ("model.tavupatch"), patchTree ({{"cutoff", "500"}}))));

    Processor processor;
    EXPECT_FALSE (processor.openTavuSource (folder));
    EXPECT_EQ (status (processor), "No individual TAVU DUVE patches found in this folder");
    EXPECT_TRUE (processor.browserItems.empty());
}
