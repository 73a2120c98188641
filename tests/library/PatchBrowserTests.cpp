/*
 * Drives the processor's patch browser through openTavuSource, openPrologueSource, openNativeBank,
 * browse and the restore of the saved browserKind, browserSource and browserIndex keys. An open
 * fills browserItems and browserCurrent, and browse steps one item with wrap-around and applies
 * the item it reaches. A restore rebuilds the list and position from the keys. After each action
 * the tests read the status message, the 1-based browserLabel, the name of program 0 and the saved
 * 0-based browserIndex. A failed open or step must keep the previous list, sound and saved
 * position, while a restore whose source cannot be opened leaves the list empty.
 */
#include "LibraryFixtures.h"

#include <set>

using namespace libtest;

namespace
{
// Saves a fresh processor's state and sets its three browser keys, so tests can restore a browser
// position without opening anything first; index is the 0-based item.
juce::ValueTree stateWithSource (const juce::String& kind, const juce::String& source, int index = 0)
{
    Processor fresh;
    auto tree = savedState (fresh);
    tree.setProperty ("browserKind", kind, nullptr);
    tree.setProperty ("browserSource", source, nullptr);
    tree.setProperty ("browserIndex", index, nullptr);
    return tree;
}
} // namespace

TEST (PatchBrowser, FreshProcessorHasNothingToBrowse)
{
    Processor processor;
    EXPECT_EQ (processor.browserLabel(), "No patches selected");
    EXPECT_EQ (processor.browserCurrent, -1);
    EXPECT_TRUE (processor.bankPrograms.isVoid());
    // The saved state before the steps, compared afterwards to show that a browse with nothing
    // listed changes nothing.
    const auto before = savedState (processor).createXml()->toString();
    EXPECT_FALSE (processor.browse (-1));
    EXPECT_FALSE (processor.browse (+1));
    EXPECT_EQ (savedState (processor).createXml()->toString(), before);
    // The initial message is still shown, so the failed steps set none.
    EXPECT_EQ (status (processor), "No WAV loaded");
}

TEST (PatchBrowser, SteppingAppliesTheNeighbourAndWrapsAround)
{
    TempFolder temp;
    Processor processor;
    ASSERT_TRUE (processor.openTavuSource (writeText (temp.file ("five.tavubank"), simpleBank (5))));
    // Opening starts on the first program, so two steps forward reach the third.
    ASSERT_TRUE (processor.browse (+1));
    ASSERT_TRUE (processor.browse (+1));
    EXPECT_EQ (processor.browserLabel(), "3 / 5");

    struct Step
    {
        int delta;
        const char* label;
        const char* name;
    };
    // From 3 of 5, forward goes to 4 and then 5, forward again wraps to 1, back wraps to 5, and
    // back once more reaches 4.
    const Step steps[] = {{+1, "4 / 5", "P4"}, {+1, "5 / 5", "P5"}, {+1, "1 / 5", "P1"}, {-1, "5 / 5", "P5"}, {-1, "4 / 5", "P4"}};
    for (const auto& step : steps)
    {
        ASSERT_TRUE (processor.browse (step.delta));
        EXPECT_EQ (processor.browserLabel(), step.label);
        EXPECT_EQ (processor.getProgramName (0), step.name);
        // browserIndex is saved 0-based, matching browserCurrent, while the label counts from 1.
        EXPECT_EQ (property (processor, "browserIndex"), juce::String (processor.browserCurrent));
    }
    // The cutoff of P4, the last program applied, which the bank is expected to give as 400.
    EXPECT_NEAR (value (processor, "cutoff"), 400.0f, 0.01f);
}

TEST (PatchBrowser, SingleItemStepsOntoItself)
{
    Processor processor;
    ASSERT_TRUE (processor.openNativeBank (juce::JSON::parse (simpleBank (1)), "/one.tavubank", 0, false));
    for (const int delta : {-1, +1})
    {
        // importedName is changed before each step, so reading P1 back shows the step reapplied
        // the only program instead of doing nothing.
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

    // A missing file, a folder and a text file all get the same prompt to choose a proper file.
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

    // Missing patch and bank files get the general TAVU prompt, whichever extension they carry.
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
    // The extension is right but the content is not a zip archive, so only reading the file can
    // fail.
    const auto broken = writeText (temp.file ("progs/broken.prlgprog"), "not a zip archive");

    Processor processor;
    ASSERT_TRUE (processor.openTavuSource (writeText (temp.file ("b.tavubank"), simpleBank (3))));
    ASSERT_TRUE (processor.browse (+1));
    const auto before = savedState (processor).createXml()->toString();

    EXPECT_FALSE (processor.openPrologueSource (broken));
    // Pad - Ann is the status an applied bank program shows in pressInTurn below; the failed
    // import must leave some other message.
    EXPECT_NE (status (processor), "Pad - Ann");
    EXPECT_EQ (processor.browserLabel(), "2 / 3");
    EXPECT_TRUE (processor.browserItems[0].native);
    // The whole saved state, browser keys included, is byte for byte what it was before the failed
    // import.
    EXPECT_EQ (savedState (processor).createXml()->toString(), before);
}

TEST (PatchBrowser, RestoredPrologueFolderIsListedSortedAndClamped)
{
    TempFolder temp;
    // Names and extensions in mixed case, plus a text file and a library file that the folder
    // listing must leave out.
    for (const char* name : {"c.prlgprog", "A.prlgprog", "b.PRLGPROG", "notes.txt", "lib.prlglib"})
        writeText (temp.file (juce::String ("progs/") + name), "content is not read while listing");

    // Stored index and the index it becomes: 7 is past the three items and clamps to 2, -4 clamps
    // to 0, and 1 is kept.
    const std::pair<int, int> cases[] = {{7, 2}, {-4, 0}, {1, 1}};
    for (const auto& [stored, expected] : cases)
    {
        Processor processor;
        restore (processor, stateWithSource ("prologue", temp.file ("progs").getFullPathName(), stored));
        // Sorted without regard to case as A, b, c, and b is listed although its extension is
        // upper case.
        EXPECT_EQ (itemNames (processor).joinIntoString ("|"), "A.prlgprog|b.PRLGPROG|c.prlgprog");
        EXPECT_EQ (processor.browserCurrent, expected);
        // Restoring only lists the programs; none is applied, so the state's own Init name stays.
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
    // The stored folder does not exist, so the listing falls back to the folder that held it and
    // rewrites browserSource to that folder.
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
        // Each case starts with a two-program bank open, so an empty list afterwards shows the
        // failed restore cleared it.
        ASSERT_TRUE (processor.openNativeBank (juce::JSON::parse (simpleBank (2)), "/b.tavubank", 0, false));
        auto tree = stateWithSource (c.kind, c.source);
        if (c.source.isEmpty())
            tree.removeProperty ("browserSource", nullptr);
        // A marker message, so each case shows whether the restore replaced it.
        processor.mediaStore.message ("Before");
        const auto block = stateBytes (tree);
        // Restores through the serialized block from stateBytes rather than through a tree.
        processor.setStateInformation (block.getData(), (int) block.getSize());

        // The WAV message of the restore is replaced by the open's message.
        if (c.source.isEmpty())
            EXPECT_EQ (status (processor), "No WAV loaded") << c.name;
        else
            EXPECT_EQ (status (processor), c.message) << c.name;
        EXPECT_TRUE (processor.browserItems.empty()) << c.name;
        EXPECT_EQ (processor.browserCurrent, -1) << c.name;
        EXPECT_EQ (processor.browserLabel(), "No patches selected") << c.name;
        // bankPrograms is still expected to hold a value after the list is cleared.
        EXPECT_FALSE (processor.bankPrograms.isVoid()) << c.name;
    }
}

TEST (PatchBrowser, RestoreWithoutSourceSetsNoMessage)
{
    Processor processor;
    processor.mediaStore.message ("Before");
    // With no source in the live state, restoreBrowser leaves the marker message alone and lists
    // nothing.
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
    // Opening one patch lists its whole folder sorted, which puts b second, at 2 of 3.
    ASSERT_TRUE (processor.openTavuSource (b));
    // c is overwritten after listing, so the next step tries it and fails.
    writeText (temp.file ("c.tavupatch"), "changed after listing");
    EXPECT_FALSE (processor.browse (+1));
    EXPECT_EQ (status (processor), "Invalid TAVU DUVE patch: c.tavupatch");
    EXPECT_EQ (processor.browserLabel(), "2 / 3");
    // The saved position stays on b, the last patch that applied.
    EXPECT_EQ (property (processor, "browserIndex"), "1");

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    Processor later;
    later.setStateInformation (block.getData(), (int) block.getSize());
    // The restore lists the folder again, now without the invalid c, and the saved index 1 still
    // finds b, now at 2 of 2.
    EXPECT_EQ (later.browserLabel(), "2 / 2");
    EXPECT_EQ (later.browserItems[1].file, b);
}

TEST (PatchBrowser, RestoreOfAnyOtherKindDispatchesByPath)
{
    TempFolder temp;
    const auto bank = writeText (temp.file ("set.tavubank"), simpleBank (3));

    Processor processor;
    // The kind says prologue but the path is a bank file, so the bank is opened and the kind is
    // rewritten to tavuBank; index 2 is its third program.
    restore (processor, stateWithSource ("prologue", bank.getFullPathName(), 2));
    EXPECT_EQ (processor.browserLabel(), "3 / 3");
    EXPECT_TRUE (processor.browserItems[2].native);
    EXPECT_EQ (property (processor, "browserKind"), "tavuBank");
    // The position is listed but not applied: the program name stays the restored state's Init.
    EXPECT_EQ (processor.getProgramName (0), "Init");
}

TEST (PatchBrowser, EditorRestoreRebuildsTheListFromTheKeys)
{
    TempFolder temp;
    Processor processor;
    ASSERT_TRUE (processor.openTavuSource (writeText (temp.file ("set.tavubank"), simpleBank (4))));
    // Back from the first program wraps to the fourth, which the rebuilt list must return to.
    ASSERT_TRUE (processor.browse (-1));
    // The list is emptied by hand, leaving only the browser keys in the state to rebuild it from.
    processor.browserItems.clear();
    processor.browserCurrent = -1;

    processor.restoreBrowser();
    EXPECT_EQ (processor.browserLabel(), "4 / 4");
    EXPECT_EQ (processor.getProgramName (0), "P4");
}

namespace
{
// One press of "<" (-1) or ">" (+1): the bank program it tries (numbered from 1, as the
// label counts) and the program that sounds afterwards.
struct Press
{
    int delta;
    // The 1-based program the press tries.
    int tried;
    // The 1-based program expected to sound after the press: the tried one when it applies, the
    // previous one when it fails.
    int sounding;
};

// Presses each button in turn on a bank of programs named P1, P2, ... whose cutoff is 100
// times their number when they are valid. A failed press shows the program's message,
// keeps the sound and keeps the last program that applied as the saved position.
void pressInTurn (Processor& processor, const std::vector<Press>& presses, int count, const std::set<int>& invalid, const char* reason)
{
    for (const auto& press : presses)
    {
        SCOPED_TRACE (juce::String (press.delta > 0 ? ">" : "<") + " onto " + juce::String (press.tried));
        // A marker message, so every press must set its own status.
        processor.mediaStore.message ("Before");
        const bool applied = processor.browse (press.delta);
        // A press applies exactly when the program it tries is not in the invalid set.
        EXPECT_EQ (applied, invalid.count (press.tried) == 0);
        if (applied)
            EXPECT_EQ (status (processor), "Pad - Ann");
        else
            EXPECT_EQ (status (processor),
                       juce::String (reason) + ": program " + juce::String (press.tried) + " (P" + juce::String (press.tried) + ")");
        EXPECT_EQ (processor.getProgramName (0), "P" + juce::String (press.sounding));
        EXPECT_NEAR (value (processor, "cutoff"), 100.0f * (float) press.sounding, 0.01f);
        EXPECT_EQ (processor.browserLabel(), juce::String (press.sounding) + " / " + juce::String (count));
        // The saved browserIndex is 0-based and follows the sounding program, not the one tried.
        EXPECT_EQ (property (processor, "browserIndex"), juce::String (press.sounding - 1));
    }
}
} // namespace

TEST (PatchBrowser, SteppingGoesOnPastInvalidBankPrograms)
{
    juce::StringArray programs;
    // Programs 2 and 6 get a cutoff of 99999, which the test expects to be refused as out of
    // range; the others get 100 times their number.
    for (int k = 1; k <= 10; ++k)
        programs.add (programJson ("P" + juce::String (k), "\"cutoff\": " + juce::String (k == 2 || k == 6 ? 99999 : 100 * k)));

    TempFolder temp;
    Processor processor;
    ASSERT_TRUE (processor.openTavuSource (writeText (temp.file ("ten.tavubank"), bankJson (programs))));
    // Opening applies the first program. From P1 the first press below tries P2, fails and stays
    // on P1, and the next press tries P3 rather than P2 again.
    ASSERT_EQ (processor.getProgramName (0), "P1");

    // ">" round the whole bank and on past the first invalid program again.
    pressInTurn (processor,
                 {{+1, 2, 1},
                  {+1, 3, 3},
                  {+1, 4, 4},
                  {+1, 5, 5},
                  {+1, 6, 5},
                  {+1, 7, 7},
                  {+1, 8, 8},
                  {+1, 9, 9},
                  {+1, 10, 10},
                  {+1, 1, 1},
                  {+1, 2, 1},
                  {+1, 3, 3}},
                 10, {2, 6}, "TAVU parameter out of range");

    // "<" round the whole bank, wrapping from the first program to the last.
    pressInTurn (processor,
                 {{-1, 2, 3}, {-1, 1, 1}, {-1, 10, 10}, {-1, 9, 9}, {-1, 8, 8}, {-1, 7, 7}, {-1, 6, 7}, {-1, 5, 5}, {-1, 4, 4}, {-1, 3, 3}},
                 10, {2, 6}, "TAVU parameter out of range");

    // After a failure the other button steps from the program that sounds, and a
    // button pressed again after a failure in its own direction goes on past it.
    pressInTurn (processor, {{+1, 4, 4}, {+1, 5, 5}, {+1, 6, 5}, {-1, 4, 4}, {+1, 5, 5}, {+1, 6, 5}, {+1, 7, 7}}, 10, {2, 6},
                 "TAVU parameter out of range");
}

TEST (PatchBrowser, SteppingGoesOnPastADeletedPatchFile)
{
    TempFolder temp;
    const auto a = writePatch (temp.file ("a.tavupatch"), patchTree ({{"cutoff", "500"}}));
    const auto b = writePatch (temp.file ("b.tavupatch"), patchTree ({{"cutoff", "600"}}));
    writePatch (temp.file ("c.tavupatch"), patchTree ({{"cutoff", "700"}}));
    writePatch (temp.file ("d.tavupatch"), patchTree ({{"cutoff", "800"}}));

    Processor processor;
    // Opening one patch lists the four files of its folder, with a first.
    ASSERT_TRUE (processor.openTavuSource (a));
    ASSERT_EQ (processor.browserLabel(), "1 / 4");
    // b is deleted after listing, so the list still holds it and a step onto it fails.
    ASSERT_TRUE (b.deleteFile());

    struct Step
    {
        int delta;
        bool applied;
        const char* label;
        float cutoff;
        const char* message;
    };
    // From a, forward fails on b and stays at 1 of 4, and forward again goes on to c; back fails
    // on b, back again reaches a, and once more wraps to d.
    const Step steps[] = {
        {+1, false, "1 / 4", 500.0f, "Invalid TAVU DUVE patch: b.tavupatch"},
        {+1, true, "3 / 4", 700.0f, "TAVU patch: c"},
        {-1, false, "3 / 4", 700.0f, "Invalid TAVU DUVE patch: b.tavupatch"},
        {-1, true, "1 / 4", 500.0f, "TAVU patch: a"},
        {-1, true, "4 / 4", 800.0f, "TAVU patch: d"},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.message);
        EXPECT_EQ (processor.browse (step.delta), step.applied);
        // A successful step names the patch without its extension, and a failed one names the
        // file.
        EXPECT_EQ (status (processor), step.message);
        EXPECT_EQ (processor.browserLabel(), step.label);
        EXPECT_NEAR (value (processor, "cutoff"), step.cutoff, 0.01f);
        EXPECT_EQ (property (processor, "browserIndex"), juce::String (processor.browserCurrent));
    }
}

TEST (PatchBrowser, EveryPressOnAListOfInvalidItemsTriesOneItem)
{
    // Every program gets a cutoff of -1, so every step onto any of them fails.
    const auto invalidBank = [] (int count)
    {
        juce::StringArray programs;
        for (int k = 1; k <= count; ++k)
            programs.add (programJson ("P" + juce::String (k), "\"cutoff\": -1"));
        return juce::JSON::parse (bankJson (programs));
    };

    Processor processor;
    set (processor, "cutoff", 300.0f);
    // The cutoff and name are set by hand to match program 3 of the list, so the unchanged sound
    // can be checked against P3 after every failed press.
    processor.apvts.state.setProperty ("importedName", "P3", nullptr);
    // The list is opened standing on index 2, which is program 3.
    ASSERT_TRUE (processor.openNativeBank (invalidBank (4), "/bad.tavubank", 2, false));

    // Each press tries the next program once and never settles on one: ">" goes round
    // past the program the list stands on, and "<" then starts from it again.
    pressInTurn (processor,
                 {{+1, 4, 3}, {+1, 1, 3}, {+1, 2, 3}, {+1, 3, 3}, {+1, 4, 3}, {-1, 2, 3}, {-1, 1, 3}, {-1, 4, 3}, {-1, 3, 3}, {-1, 2, 3}},
                 4, {1, 2, 3, 4}, "TAVU parameter out of range");

    Processor single;
    // With one invalid program, every press in either direction tries that same program and fails.
    ASSERT_TRUE (single.openNativeBank (invalidBank (1), "/one.tavubank", 0, false));
    for (const int delta : {+1, +1, -1})
    {
        EXPECT_FALSE (single.browse (delta));
        EXPECT_EQ (status (single), "TAVU parameter out of range: program 1 (P1)");
        EXPECT_EQ (single.browserLabel(), "1 / 1");
    }
}
