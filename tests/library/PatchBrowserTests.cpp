#include "LibraryFixtures.h"

using namespace libtest;

namespace
{
juce::ValueTree stateWithSource (const juce::String& kind, const juce::String& source, int index = 0)
{
    Processor fresh;
    auto tree = savedState (fresh);
    tree.setProperty ("browserKind", kind, nullptr);
    tree.setProperty ("browserSource", source, nullptr);
    tree.setProperty ("browserIndex", index, nullptr);
    return tree;
}

juce::StringArray itemNames (const Processor& processor)
{
    juce::StringArray names;
    for (const auto& item : processor.browserItems)
        names.add (item.file.getFileName());
    return names;
}
} // namespace

TEST (PatchBrowser, FreshProcessorHasNothingToBrowse)
{
    Processor processor;
    EXPECT_EQ (processor.browserLabel(), "No patches selected");
    EXPECT_EQ (processor.browserCurrent, -1);
    EXPECT_TRUE (processor.bankPrograms.isVoid());
    const auto before = savedState (processor).createXml()->toString();
    EXPECT_FALSE (processor.browse (-1));
    EXPECT_FALSE (processor.browse (+1));
    EXPECT_EQ (savedState (processor).createXml()->toString(), before);
    EXPECT_EQ (status (processor), "No WAV loaded");
}

TEST (PatchBrowser, SteppingAppliesTheNeighbourAndWrapsAround)
{
    TempFolder temp;
    Processor processor;
    ASSERT_TRUE (processor.openTavuSource (writeText (temp.file ("five.tavubank"), simpleBank (5))));
    ASSERT_TRUE (processor.browse (+1));
    ASSERT_TRUE (processor.browse (+1));
    EXPECT_EQ (processor.browserLabel(), "3 / 5");

    struct Step
    {
        int delta;
        const char* label;
        const char* name;
    };
    const Step steps[] = {{+1, "4 / 5", "P4"}, {+1, "5 / 5", "P5"}, {+1, "1 / 5", "P1"}, {-1, "5 / 5", "P5"}, {-1, "4 / 5", "P4"}};
    for (const auto& step : steps)
    {
        ASSERT_TRUE (processor.browse (step.delta));
        EXPECT_EQ (processor.browserLabel(), step.label);
        EXPECT_EQ (processor.getProgramName (0), step.name);
        EXPECT_EQ (property (processor, "browserIndex"), juce::String (processor.browserCurrent));
    }
    EXPECT_NEAR (value (processor, "cutoff"), 400.0f, 0.01f);
}

TEST (PatchBrowser, SingleItemStepsOntoItself)
{
    Processor processor;
    ASSERT_TRUE (processor.openNativeBank (juce::JSON::parse (simpleBank (1)), "/one.tavubank", 0, false));
    for (const int delta : {-1, +1})
    {
        processor.apvts.state.setProperty ("importedName", "Other", nullptr);
        ASSERT_TRUE (processor.browse (delta));
        EXPECT_EQ (processor.getProgramName (0), "P1");
        EXPECT_EQ (processor.browserLabel(), "1 / 1");
    }
}

TEST (PatchBrowser, ChooserEntriesRefuseWhatTheyCannotOpen)
{
    TempFolder temp;
    const auto text = writeText (temp.file ("notes.txt"), "text");
    const auto bankFolder = temp.file ("folder.tavubank");
    bankFolder.createDirectory();

    const std::pair<juce::File, const char*> prologueCases[] = {
        {temp.file ("missing.prlgprog"), "Choose a Prologue .prlgprog or .prlglib file."},
        {temp.folder, "Choose a Prologue .prlgprog or .prlglib file."},
        {text, "Choose a Prologue .prlgprog or .prlglib file."},
    };
    for (const auto& [chosen, message] : prologueCases)
    {
        Processor processor;
        EXPECT_FALSE (processor.openPrologueSource (chosen));
        EXPECT_EQ (status (processor), message);
    }

    const std::pair<juce::File, const char*> tavuCases[] = {
        {temp.file ("missing.tavupatch"), "Choose a TAVU DUVE patch, patch folder or .tavubank bank"},
        {temp.file ("missing.tavubank"), "Choose a TAVU DUVE patch, patch folder or .tavubank bank"},
        // A folder named like a bank is a folder of patches.
        {bankFolder, "No individual TAVU DUVE patches found in this folder"},
    };
    for (const auto& [chosen, message] : tavuCases)
    {
        Processor processor;
        EXPECT_FALSE (processor.openTavuSource (chosen));
        EXPECT_EQ (status (processor), message);
        EXPECT_EQ (processor.browserLabel(), "No patches selected");
    }
}

TEST (PatchBrowser, FailedPrologueImportKeepsThePreviousSource)
{
    TempFolder temp;
    const auto broken = writeText (temp.file ("progs/broken.prlgprog"), "not a zip archive");

    Processor processor;
    ASSERT_TRUE (processor.openTavuSource (writeText (temp.file ("b.tavubank"), simpleBank (3))));
    ASSERT_TRUE (processor.browse (+1));
    const auto before = savedState (processor).createXml()->toString();

    EXPECT_FALSE (processor.openPrologueSource (broken));
    EXPECT_NE (status (processor), "Pad - Ann");
    EXPECT_EQ (processor.browserLabel(), "2 / 3");
    EXPECT_TRUE (processor.browserItems[0].native);
    EXPECT_EQ (savedState (processor).createXml()->toString(), before);
}

TEST (PatchBrowser, RestoredPrologueFolderIsListedSortedAndClamped)
{
    TempFolder temp;
    for (const char* name : {"c.prlgprog", "A.prlgprog", "b.PRLGPROG", "notes.txt", "lib.prlglib"})
        writeText (temp.file (juce::String ("progs/") + name), "content is not read while listing");

    const std::pair<int, int> cases[] = {{7, 2}, {-4, 0}, {1, 1}};
    for (const auto& [stored, expected] : cases)
    {
        Processor processor;
        restore (processor, stateWithSource ("prologue", temp.file ("progs").getFullPathName(), stored));
        EXPECT_EQ (itemNames (processor).joinIntoString ("|"), "A.prlgprog|b.PRLGPROG|c.prlgprog");
        EXPECT_EQ (processor.browserCurrent, expected);
        EXPECT_EQ (processor.getProgramName (0), "Init");
        for (const auto& item : processor.browserItems)
            EXPECT_TRUE (!item.native && !item.solo && item.program == 0);
    }
}

TEST (PatchBrowser, MissingPrologueFolderListsTheFolderThatHeldIt)
{
    TempFolder temp;
    writeText (temp.file ("progs/one.prlgprog"), "x");

    Processor processor;
    restore (processor, stateWithSource ("prologue", temp.file ("progs/gone").getFullPathName(), 0));
    EXPECT_EQ (itemNames (processor).joinIntoString ("|"), "one.prlgprog");
    EXPECT_EQ (property (processor, "browserSource"), temp.file ("progs").getFullPathName());
}

TEST (PatchBrowser, RestoreFailuresLeaveAnEmptyListWithTheOpenMessage)
{
    TempFolder temp;
    temp.file ("empty").createDirectory();

    struct Case
    {
        const char* name;
        juce::String kind;
        juce::String source;
        const char* message;
    };
    const Case cases[] = {
        {"DeletedBank", "tavuBank", temp.file ("gone.tavubank").getFullPathName(), "TAVU bank missing or too large"},
        {"DeletedLibrary", "prologue", temp.file ("gone.prlglib").getFullPathName(), "No Prologue programs found in this source."},
        {"EmptyPrologueFolder", "prologue", temp.file ("empty").getFullPathName(), "No Prologue programs found in this source."},
        {"NoSource", "tavuBank", "", "Before"},
    };

    for (const auto& c : cases)
    {
        Processor processor;
        ASSERT_TRUE (processor.openNativeBank (juce::JSON::parse (simpleBank (2)), "/b.tavubank", 0, false));
        auto tree = stateWithSource (c.kind, c.source);
        if (c.source.isEmpty())
            tree.removeProperty ("browserSource", nullptr);
        processor.mediaStore.message ("Before");
        const auto block = stateBytes (tree);
        processor.setStateInformation (block.getData(), (int) block.getSize());

        // The WAV message of the restore is replaced by the open's message.
        if (c.source.isEmpty())
            EXPECT_EQ (status (processor), "No WAV loaded") << c.name;
        else
            EXPECT_EQ (status (processor), c.message) << c.name;
        EXPECT_TRUE (processor.browserItems.empty()) << c.name;
        EXPECT_EQ (processor.browserCurrent, -1) << c.name;
        EXPECT_EQ (processor.browserLabel(), "No patches selected") << c.name;
        EXPECT_FALSE (processor.bankPrograms.isVoid()) << c.name;
    }
}

TEST (PatchBrowser, RestoreWithoutSourceSetsNoMessage)
{
    Processor processor;
    processor.mediaStore.message ("Before");
    processor.restoreBrowser();
    EXPECT_EQ (status (processor), "Before");
    EXPECT_EQ (processor.browserLabel(), "No patches selected");
}

TEST (PatchBrowser, FailedStepKeepsTheIndexThatALaterRestoreReturnsTo)
{
    TempFolder temp;
    writePatch (temp.file ("a.tavupatch"), patchTree ({{"cutoff", "500"}}));
    const auto b = writePatch (temp.file ("b.tavupatch"), patchTree ({{"cutoff", "600"}}));
    writePatch (temp.file ("c.tavupatch"), patchTree ({{"cutoff", "700"}}));

    Processor processor;
    ASSERT_TRUE (processor.openTavuSource (b));
    writeText (temp.file ("c.tavupatch"), "changed after listing");
    EXPECT_FALSE (processor.browse (+1));
    EXPECT_EQ (status (processor), "Invalid TAVU DUVE patch: c.tavupatch");
    EXPECT_EQ (processor.browserLabel(), "2 / 3");
    EXPECT_EQ (property (processor, "browserIndex"), "1");

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    Processor later;
    later.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (later.browserLabel(), "2 / 2");
    EXPECT_EQ (later.browserItems[1].file, b);
}

TEST (PatchBrowser, RestoreOfAnyOtherKindDispatchesByPath)
{
    TempFolder temp;
    const auto bank = writeText (temp.file ("set.tavubank"), simpleBank (3));

    Processor processor;
    restore (processor, stateWithSource ("prologue", bank.getFullPathName(), 2));
    EXPECT_EQ (processor.browserLabel(), "3 / 3");
    EXPECT_TRUE (processor.browserItems[2].native);
    EXPECT_EQ (property (processor, "browserKind"), "tavuBank");
    EXPECT_EQ (processor.getProgramName (0), "Init");
}

TEST (PatchBrowser, EditorRestoreRebuildsTheListFromTheKeys)
{
    TempFolder temp;
    Processor processor;
    ASSERT_TRUE (processor.openTavuSource (writeText (temp.file ("set.tavubank"), simpleBank (4))));
    ASSERT_TRUE (processor.browse (-1));
    processor.browserItems.clear();
    processor.browserCurrent = -1;

    processor.restoreBrowser();
    EXPECT_EQ (processor.browserLabel(), "4 / 4");
    EXPECT_EQ (processor.getProgramName (0), "P4");
}
