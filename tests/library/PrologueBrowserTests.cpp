/*
 * Tests the browser that the processor builds when a Prologue source is opened. A single program
 * file lists every program file in its folder, sorted by name, and imports the chosen one. A
 * library file gives one item per program it holds, all naming that file, and imports the first.
 * browse steps through the items and wraps around at both ends, importing each one. A restored
 * state rebuilds the list and its position without importing, and a byte-order mark before a
 * library's first entry does not stop listing or import.
 */
#include "LibraryFixtures.h"
#include "prologue/PrologueFixtures.h"

using namespace libtest;

namespace
{
using PrologueFixtures::writeProgram;

// Builds a library archive with one init record per name, in the given order, as deflated zip
// entries, so item k of the browser should be the k-th name.
juce::File writeLibrary (const juce::File& file, const std::vector<const char*>& names)
{
    std::vector<juce::MemoryBlock> records;
    for (const auto* name : names)
        records.push_back (PrologueFixtures::initRecord (name));
    const auto bytes = PrologueFixtures::deflatedZip (PrologueFixtures::archiveEntries (records));
    file.getParentDirectory().createDirectory();
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}
} // namespace

// The files are written in the order c, A, b, so choosing b shows that the list is sorted rather
// than kept in creation order.
TEST (PrologueBrowser, ChosenProgramFileListsItsFolderSortedAndImportsIt)
{
    TempFolder temp;
    writeProgram (temp.file ("progs/c.prlgprog"), "Prog C");
    writeProgram (temp.file ("progs/A.prlgprog"), "Prog A");
    const auto b = writeProgram (temp.file ("progs/b.prlgprog"), "Prog B");

    Processor processor;
    ASSERT_TRUE (processor.openPrologueSource (b)) << status (processor);
    juce::StringArray names;
    for (const auto& item : processor.browserItems)
        names.add (item.file.getFileName());
    EXPECT_EQ (names.joinIntoString ("|"), "A.prlgprog|b.prlgprog|c.prlgprog");
    // The label counts from 1 ("2 / 3") while the browserIndex property counts from 0 ("1").
    EXPECT_EQ (processor.browserLabel(), "2 / 3");
    EXPECT_EQ (property (processor, "browserIndex"), "1");
    EXPECT_EQ (property (processor, "browserKind"), "prologue");
    // For a program file the source is its folder; for a library (see below) it is the library
    // file itself.
    EXPECT_EQ (property (processor, "browserSource"), temp.file ("progs").getFullPathName());
    EXPECT_EQ (processor.getProgramName (0), "Prog B");
    EXPECT_EQ (status (processor), "Prog B imported (Main) - see REPORT");

    ASSERT_TRUE (processor.browse (+1));
    EXPECT_EQ (processor.getProgramName (0), "Prog C");
    // From C, the last item, one more step wraps to A, the first item, and the label drops back to
    // "1 / 3".
    ASSERT_TRUE (processor.browse (+1));
    EXPECT_EQ (processor.getProgramName (0), "Prog A");
    EXPECT_EQ (processor.browserLabel(), "1 / 3");
}

TEST (PrologueBrowser, LibraryGivesOneItemPerProgramAndImportsTheFirst)
{
    TempFolder temp;
    const auto library = writeLibrary (temp.file ("set.PRLGLIB"), {"First", "Second", "Third"});

    Processor processor;
    ASSERT_TRUE (processor.openPrologueSource (library)) << status (processor);
    ASSERT_EQ (processor.browserItems.size(), 3u);
    for (int k = 0; k < 3; ++k)
    {
        // Every item shares the library file and differs only in its program index.
        EXPECT_EQ (processor.browserItems[(size_t) k].file, library);
        EXPECT_EQ (processor.browserItems[(size_t) k].program, k);
    }
    EXPECT_EQ (processor.getProgramName (0), "First");
    EXPECT_EQ (processor.browserLabel(), "1 / 3");
    EXPECT_EQ (property (processor, "browserSource"), library.getFullPathName());

    // Stepping back from item 0 wraps to the last item, index 2, and imports "Third".
    ASSERT_TRUE (processor.browse (-1));
    EXPECT_EQ (processor.getProgramName (0), "Third");
    EXPECT_EQ (property (processor, "browserIndex"), "2");
}

TEST (PrologueBrowser, RestoredLibraryListsWithoutImporting)
{
    TempFolder temp;
    const auto library = writeLibrary (temp.file ("set.prlglib"), {"First", "Second"});

    Processor source;
    ASSERT_TRUE (source.openPrologueSource (library));
    ASSERT_TRUE (source.browse (+1));
    auto tree = savedState (source);
    // The state keeps the library and the browser position; importedName is removed so the
    // restored processor has no program name to take over.
    tree.removeProperty ("importedName", nullptr);

    Processor processor;
    restore (processor, tree);
    // The list and position come back ("2 / 2"), but the program keeps the default name, so
    // nothing was imported.
    EXPECT_EQ (processor.browserLabel(), "2 / 2");
    EXPECT_EQ (processor.getProgramName (0), "Init");
}

TEST (PrologueBrowser, LibraryWhoseMetadataStartsWithAByteOrderMarkListsAndImports)
{
    TempFolder temp;
    auto entries = PrologueFixtures::archiveEntries ({PrologueFixtures::initRecord ("First"), PrologueFixtures::initRecord ("Second")});
    // The three UTF-8 byte-order-mark bytes are put in front of the first archive entry's data.
    juce::MemoryBlock marked ("\xef\xbb\xbf", 3);
    marked.append (entries[0].data.getData(), entries[0].data.getSize());
    entries[0].data = marked;
    const auto bytes = PrologueFixtures::deflatedZip (entries);
    const auto library = temp.file ("marked.prlglib");
    library.replaceWithData (bytes.getData(), bytes.getSize());

    Processor processor;
    ASSERT_TRUE (processor.openPrologueSource (library)) << status (processor);
    EXPECT_EQ (processor.browserLabel(), "1 / 2");
    EXPECT_EQ (processor.getProgramName (0), "First");
    ASSERT_TRUE (processor.browse (+1)) << status (processor);
    EXPECT_EQ (processor.getProgramName (0), "Second");
}
