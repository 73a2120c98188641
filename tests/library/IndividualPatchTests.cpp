/*
 * Tests that a patch file's bytes are read into a tree (readSoloState), checked
 * (soloParametersValid), applied to a processor (applySolo), and listed with the other patches of
 * its folder in the browser (openTavuSource, openSoloFolder, restore). Patches are built with the
 * fixture helpers patchTree, stateBytes and writePatch inside a TempFolder and read back through a
 * Processor. Several failure tests put the processor in a known state first, then check that a
 * refused file or folder left its values, asset, name and browser as they were. The POSIX-only
 * tests add FIFOs and symlinks to show that the folder scan neither blocks on them nor lists them.
 */
#include "LibraryFixtures.h"

#if JUCE_LINUX || JUCE_MAC
#include <sys/stat.h>
#endif

using namespace libtest;

namespace
{
// One row of the validation table: values becomes the patch's children through patchTree, and
// valid is what soloParametersValid must return for that tree.
struct ValidationCase
{
    const char* name;
    // Pairs of id and value text, kept in order and with repeats, so that a row can name one
    // parameter twice.
    std::vector<std::pair<juce::String, juce::String>> values;
    bool valid;
};

// The rows show that surrounding whitespace is trimmed but a unit suffix is not, that empty, inf,
// nan and float-overflowing text are refused, and that cutoff takes 18000 but refuses 18000.5 and
// 19.9. They also show that an unknown id is ignored only when some known parameter is also
// present, that ids match case by case, and that mode takes 3 and 0.5 but refuses 4 and -0.1.
const ValidationCase validationCases[] = {
    {"OneCutoff", {{"cutoff", "440"}}, true},
    {"SpacesAround", {{"cutoff", "  440 \t"}}, true},
    {"UnitSuffix", {{"cutoff", "440Hz"}}, false},
    {"Empty", {{"cutoff", ""}}, false},
    {"Infinite", {{"cutoff", "inf"}}, false},
    {"NotANumber", {{"cutoff", "nan"}}, false},
    {"FloatOverflow", {{"resonance", "1e300"}}, false},
    {"RangeEnd", {{"cutoff", "18000"}}, true},
    {"PastRangeEnd", {{"cutoff", "18000.5"}}, false},
    {"BelowRangeStart", {{"cutoff", "19.9"}}, false},
    {"DuplicateId", {{"cutoff", "440"}, {"cutoff", "440"}}, false},
    {"NoParameterNamed", {{"nothing", "1"}, {"other", "2"}}, false},
    {"UnknownIdIgnored", {{"nothing", "abc"}, {"cutoff", "440"}}, true},
    {"IdIsCaseSensitive", {{"Cutoff", "440"}}, false},
    {"ModeThree", {{"mode", "3"}}, true},
    {"ModeHalf", {{"mode", "0.5"}}, true},
    {"ModeFour", {{"mode", "4"}}, false},
    {"ModeNegative", {{"mode", "-0.1"}}, false},
    {"ChoicePastEnd", {{"wave1", "3"}}, false},
};

// Holds no state: each case builds its own Processor from GetParam().
class PatchValidation : public testing::TestWithParam<ValidationCase>
{
};
} // namespace

TEST_P (PatchValidation, FollowsTheValueRules)
{
    Processor processor;
    EXPECT_EQ (processor.soloParametersValid (patchTree (GetParam().values)), GetParam().valid);
}

// The row's name becomes the case's name, so a failing row shows up under a name such as
// PastRangeEnd and not under an index.
INSTANTIATE_TEST_SUITE_P (Cases, PatchValidation, testing::ValuesIn (validationCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (IndividualPatch, ChildWithoutValueOrWrongTypeIsInvalid)
{
    Processor processor;
    auto tree = patchTree ({{"cutoff", "440"}});
    // A PARAM child with an id but no value makes the whole tree invalid, even though its cutoff
    // child is valid.
    juce::ValueTree noValue ("PARAM");
    noValue.setProperty ("id", "resonance", nullptr);
    tree.appendChild (noValue, nullptr);
    EXPECT_FALSE (processor.soloParametersValid (tree));

    // A root that holds id and value itself and has no children names no parameter, so it is
    // refused.
    juce::ValueTree otherType ("SOMETHING");
    otherType.setProperty ("id", "cutoff", nullptr);
    otherType.setProperty ("value", "440", nullptr);
    EXPECT_FALSE (processor.soloParametersValid (otherType));
    EXPECT_FALSE (processor.soloParametersValid (juce::ValueTree()));

    // Children of any tag count.
    juce::ValueTree root ("RIZURIRE");
    // The copy's tag is SOMETHING, yet its id and value set cutoff and make the tree valid.
    root.appendChild (otherType.createCopy(), nullptr);
    EXPECT_TRUE (processor.soloParametersValid (root));
}

TEST (IndividualPatch, FileSizeBounds)
{
    TempFolder temp;
    const auto valid = stateBytes (patchTree ({{"cutoff", "440"}}));

    const auto tiny = temp.file ("tiny.tavupatch");
    // Only the first 11 bytes of a valid patch: too short to be read.
    tiny.replaceWithData (valid.getData(), 11);
    EXPECT_FALSE (Processor::readSoloState (tiny).isValid());

    // Bytes after the text that the length field names are not read.
    auto padded = valid;
    padded.setSize (41943040, true);
    const auto largest = temp.file ("largest.tavupatch");
    largest.replaceWithData (padded.getData(), padded.getSize());
    EXPECT_TRUE (Processor::readSoloState (largest).isValid());

    padded.setSize (41943041, true);
    const auto tooLarge = temp.file ("toolarge.tavupatch");
    tooLarge.replaceWithData (padded.getData(), padded.getSize());
    EXPECT_FALSE (Processor::readSoloState (tooLarge).isValid());

    // A missing file, a folder and a plain text file each give an invalid tree, not a failure.
    EXPECT_FALSE (Processor::readSoloState (temp.file ("missing.tavupatch")).isValid());
    EXPECT_FALSE (Processor::readSoloState (temp.folder).isValid());
    EXPECT_FALSE (Processor::readSoloState (writeText (temp.file ("text.tavupatch"), "VC2 is not the magic")).isValid());

    // Bytes framed by JUCE's copyXmlToBinary but holding an OTHER root are refused, so a valid
    // framing is not enough on its own.
    juce::MemoryBlock other;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("OTHER"), other);
    const auto otherFile = temp.file ("other.tavupatch");
    otherFile.replaceWithData (other.getData(), other.getSize());
    EXPECT_FALSE (Processor::readSoloState (otherFile).isValid());
}

TEST (IndividualPatch, ApplySetsItsValuesDefaultsElsewhereAndKeepsMaster)
{
    TempFolder temp;
    const auto file = writePatch (temp.file ("Warm Pad.tavupatch"), patchTree ({{"cutoff", "1234.5"}}));

    Processor processor;
    // These values differ from their defaults, so the loop below can see that applying the patch
    // reset them; master is set here to show that it is kept.
    set (processor, "master", 0.25f);
    set (processor, "resonance", 0.9f);
    set (processor, "wave1", 2.0f);
    publishAsset (processor, "old.wav");

    ASSERT_TRUE (processor.applySolo (file));
    EXPECT_NEAR (value (processor, "cutoff"), 1234.5f, 0.01f);
    EXPECT_FLOAT_EQ (value (processor, "master"), 0.25f);
    // Every parameter other than cutoff and master must be back at its default after the apply.
    for (auto* base : processor.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (base)->paramID;
        if (id != "cutoff" && id != "master")
        {
            EXPECT_NEAR (value (processor, id.toRawUTF8()), defaultOf (processor, id.toRawUTF8()), 1e-5f) << id;
        }
    }

    // The patch carries no WAV, so the asset published before the apply is cleared.
    EXPECT_EQ (processor.mediaStore.currentAsset(), nullptr);
    // The name comes from the file name with its extension dropped.
    EXPECT_EQ (property (processor, "importedName"), "Warm Pad");
    EXPECT_EQ (status (processor), "TAVU patch: Warm Pad");
    EXPECT_EQ (property (processor, "patchAuthor"), "");
    // patchAuthor is written as an empty property, not left out, when the patch names no author.
    EXPECT_TRUE (processor.apvts.state.hasProperty ("patchAuthor"));
    EXPECT_EQ (property (processor, "importReport"), "TAVU DUVE individual patch");
    EXPECT_TRUE (processor.resetPending.load());
}

TEST (IndividualPatch, ModeAppliesOneAsMonoAndAnythingElseAsPoly)
{
    TempFolder temp;
    // Only a stored "1" applies as 1 (mono). Any other accepted text, including 0.5 and 3, applies
    // as 0 (poly).
    const std::pair<const char*, float> cases[] = {{"3", 0.0f}, {"1", 1.0f}, {"0.5", 0.0f}, {"2", 0.0f}};
    for (const auto& [stored, expected] : cases)
    {
        Processor processor;
        // Starts at the opposite of the expected value (expected 0 starts at 1), so the check
        // cannot pass by leaving mode untouched.
        set (processor, "mode", 1.0f - expected);
        ASSERT_TRUE (processor.applySolo (writePatch (temp.file ("m.tavupatch"), patchTree ({{"mode", stored}}))));
        EXPECT_EQ (value (processor, "mode"), expected) << stored;
    }
}

TEST (IndividualPatch, DisplayNameDropsOnlyPatchExtensions)
{
    TempFolder temp;
    // Patch extensions are dropped whatever their case (.XML, .TavuPreset); an unrelated one such
    // as .bin stays in the shown name.
    const std::pair<const char*, const char*> cases[] = {
        {"Warm Pad.tavupatch", "Warm Pad"},  {"Warm Pad.XML", "Warm Pad"},     {"Warm Pad.preset", "Warm Pad"},
        {"Warm Pad.TavuPreset", "Warm Pad"}, {"Warm Pad.bin", "Warm Pad.bin"}, {"Warm Pad", "Warm Pad"},
    };
    for (const auto& [fileName, shown] : cases)
    {
        Processor processor;
        ASSERT_TRUE (processor.applySolo (writePatch (temp.file (fileName), patchTree ({{"cutoff", "500"}}))));
        EXPECT_EQ (processor.getProgramName (0), shown);
    }
}

TEST (IndividualPatch, MetadataComesFromThePatchAndOtherKeysAreIgnored)
{
    TempFolder temp;
    auto tree = patchTree ({{"cutoff", "500"}});
    tree.setProperty ("patchAuthor", "Ann", nullptr);
    tree.setProperty ("patchCategory", "Bass", nullptr);
    tree.setProperty ("importedName", "Not used", nullptr);
    // The stored French report is translated on apply, so "Repris : formes" becomes "Mapped:
    // formes".
    tree.setProperty ("importReport", "Repris : formes", nullptr);
    // browserSource and uiGraphite are dropped on apply, and cc_cutoff 74 does not change the MIDI
    // assignment, which stays at CC 43.
    tree.setProperty ("browserSource", "/elsewhere", nullptr);
    tree.setProperty ("uiGraphite", true, nullptr);
    tree.setProperty ("cc_cutoff", 74, nullptr);

    Processor processor;
    ASSERT_TRUE (processor.applySolo (writePatch (temp.file ("Bass.tavupatch"), tree)));
    EXPECT_EQ (property (processor, "importedName"), "Bass");
    EXPECT_EQ (property (processor, "patchAuthor"), "Ann");
    EXPECT_EQ (property (processor, "patchCategory"), "Bass");
    EXPECT_EQ (property (processor, "importReport"), "Mapped: formes");
    EXPECT_FALSE (processor.apvts.state.hasProperty ("browserSource"));
    EXPECT_FALSE (processor.apvts.state.hasProperty ("uiGraphite"));
    EXPECT_EQ (processor.midiCC.description ("cutoff"), "MIDI CC 43");
}

TEST (IndividualPatch, InvalidFileChangesNothing)
{
    TempFolder temp;
    const auto broken = writeText (temp.file ("broken.tavupatch"), "not a patch");

    Processor processor;
    set (processor, "cutoff", 777.0f);
    publishAsset (processor, "kept.wav");
    processor.apvts.state.setProperty ("importedName", "Kept", nullptr);

    EXPECT_FALSE (processor.applySolo (broken));
    EXPECT_EQ (status (processor), "Invalid TAVU DUVE patch: broken.tavupatch");
    EXPECT_NEAR (value (processor, "cutoff"), 777.0f, 0.01f);
    EXPECT_NE (processor.mediaStore.currentAsset(), nullptr);
    EXPECT_EQ (processor.getProgramName (0), "Kept");
    EXPECT_FALSE (processor.resetPending.load());
}

TEST (IndividualPatch, InvalidWavTextChangesNothing)
{
    TempFolder temp;
    // The last: a text that ends before the byte count it announces (the rest would read as zeros).
    const juce::String texts[] = {"no dot here", "0.", "-1.AAAA", juce::String::repeatedString ("A", 25165825),
                                  wavBytes (2205).toBase64Encoding().dropLastCharacters (100)};
    // Each text is refused before anything changes: cutoff stays at a fresh processor's 3500, not
    // the patch's 500, and the asset published earlier stays.
    for (const auto& text : texts)
    {
        auto tree = patchTree ({{"cutoff", "500"}});
        tree.setProperty ("userWav", text, nullptr);
        Processor processor;
        publishAsset (processor, "kept.wav");
        EXPECT_FALSE (processor.applySolo (writePatch (temp.file ("w.tavupatch"), tree)));
        EXPECT_EQ (status (processor), "Invalid TAVU patch WAV");
        EXPECT_EQ (processor.mediaStore.currentAsset()->name, "kept.wav");
        EXPECT_NEAR (value (processor, "cutoff"), 3500.0f, 0.01f);
    }
}

TEST (IndividualPatch, CarriedWavLoadsUnderItsNameOrPatchWav)
{
    TempFolder temp;
    for (const bool named : {false, true})
    {
        auto tree = patchTree ({{"cutoff", "500"}});
        tree.setProperty ("userWav", wavBytes (2205).toBase64Encoding(), nullptr);
        // Without userName, the loaded asset takes the fallback name "Patch WAV".
        if (named)
            tree.setProperty ("userName", "mine.wav", nullptr);

        Processor processor;
        ASSERT_TRUE (processor.applySolo (writePatch (temp.file ("Lead.tavupatch"), tree)));
        const auto asset = processor.mediaStore.currentAsset();
        ASSERT_NE (asset, nullptr);
        EXPECT_EQ (asset->name, named ? "mine.wav" : "Patch WAV");
        EXPECT_EQ (status (processor), "TAVU patch: Lead");
    }
}

TEST (IndividualPatch, RefusedWavEndsTheApply)
{
    TempFolder temp;
    auto tree = patchTree ({{"cutoff", "500"}});
    // Valid base64 whose bytes are not a WAV: it fails at the WAV reader, not at decoding, and
    // gets the reader's message.
    tree.setProperty ("userWav", juce::MemoryBlock ("no wav", 6).toBase64Encoding(), nullptr);

    Processor processor;
    publishAsset (processor, "kept.wav");
    EXPECT_FALSE (processor.applySolo (writePatch (temp.file ("w.tavupatch"), tree)));
    EXPECT_EQ (status (processor), "Invalid WAV: mono/stereo, up to 30 s, 8-192 kHz");
    EXPECT_EQ (processor.mediaStore.currentAsset()->name, "kept.wav");
    // The WAV is checked before any parameter is set, so cutoff keeps its fresh value.
    EXPECT_NEAR (value (processor, "cutoff"), 3500.0f, 0.01f);
}

TEST (PatchFolder, ListsOnlyValidPatchesInNaturalOrder)
{
    TempFolder temp;
    const auto valid = patchTree ({{"cutoff", "500"}});
    // Files count by their content, not their extension: noext and other.bin are listed. Hidden
    // files, bank and program extensions in any case, invalid content, the text file and the
    // subfolder are not.
    writePatch (temp.file ("patch 10.tavupatch"), valid);
    writePatch (temp.file ("Patch 2.tavupatch"), valid);
    writePatch (temp.file ("noext"), valid);
    writePatch (temp.file ("other.bin"), valid);
    writePatch (temp.file (".hidden.tavupatch"), valid);
    writePatch (temp.file ("bank.tavubank"), valid);
    writePatch (temp.file ("prog.PRLGPROG"), valid);
    writePatch (temp.file ("lib.prlglib"), valid);
    writePatch (temp.file ("invalid.tavupatch"), patchTree ({{"cutoff", "1e9"}}));
    writeText (temp.file ("readme.txt"), "text");
    temp.file ("sub").createDirectory();

    Processor processor;
    // Opening the folder lists it and applies its first item, so the program name becomes noext
    // and browserIndex becomes 0.
    ASSERT_TRUE (processor.openTavuSource (temp.folder));
    juce::StringArray names;
    for (const auto& item : processor.browserItems)
    {
        EXPECT_TRUE (item.solo);
        EXPECT_FALSE (item.native);
        names.add (item.file.getFileName());
    }
    // Natural order, with case ignored: "Patch 2" comes before "patch 10", and noext before
    // other.bin.
    EXPECT_EQ (names.joinIntoString ("|"), "noext|other.bin|Patch 2.tavupatch|patch 10.tavupatch");
    EXPECT_EQ (processor.browserLabel(), "1 / 4");
    EXPECT_EQ (processor.getProgramName (0), "noext");
    EXPECT_EQ (property (processor, "browserKind"), "tavuFolder");
    EXPECT_EQ (property (processor, "browserSource"), temp.folder.getFullPathName());
    EXPECT_EQ (property (processor, "browserIndex"), "0");
}

TEST (PatchFolder, ChoosingAFileSelectsIt)
{
    TempFolder temp;
    writePatch (temp.file ("a.tavupatch"), patchTree ({{"cutoff", "500"}}));
    const auto b = writePatch (temp.file ("b.tavupatch"), patchTree ({{"cutoff", "600"}}));

    Processor processor;
    // Choosing a file lists its whole folder and selects that file (b at index 1) and applies it,
    // so cutoff becomes 600.
    ASSERT_TRUE (processor.openTavuSource (b));
    EXPECT_EQ (processor.browserLabel(), "2 / 2");
    EXPECT_NEAR (value (processor, "cutoff"), 600.0f, 0.01f);
    EXPECT_EQ (property (processor, "browserIndex"), "1");
}

TEST (PatchFolder, FailuresChangeNothing)
{
    TempFolder temp;
    const auto bank = writeText (temp.file ("bank/set.tavubank"), simpleBank (3));
    writePatch (temp.file ("patches/a.tavupatch"), patchTree ({{"cutoff", "500"}}));
    const auto text = writeText (temp.file ("patches/notes.txt"), "text");
    const auto invalid = writePatch (temp.file ("patches/bad.tavupatch"), patchTree ({{"cutoff", "x"}}));
    temp.file ("empty").createDirectory();

    struct Case
    {
        juce::File chosen;
        const char* message;
    };
    const Case cases[] = {
        {text, "Choose a TAVU DUVE patch or .tavubank bank"},
        {invalid, "Choose a TAVU DUVE patch or .tavubank bank"},
        {temp.file ("empty"), "No individual TAVU DUVE patches found in this folder"},
    };

    for (const auto& c : cases)
    {
        Processor processor;
        // A three-program bank is opened first, so that a failed choice can be seen to keep the
        // bank's browser ("1 / 3") and its saved state.
        ASSERT_TRUE (processor.openTavuSource (bank));
        // Snapshot of the full saved state, compared as XML text after the failed choice.
        const auto before = savedState (processor).createXml()->toString();
        EXPECT_FALSE (processor.openTavuSource (c.chosen));
        EXPECT_EQ (status (processor), c.message);
        EXPECT_EQ (processor.browserLabel(), "1 / 3");
        EXPECT_EQ (savedState (processor).createXml()->toString(), before);
    }

    Processor processor;
    EXPECT_FALSE (processor.openSoloFolder (temp.file ("missing/a.tavupatch"), true));
    EXPECT_EQ (status (processor), "TAVU patch folder is unavailable");
}

TEST (PatchFolder, ScanStopsAtTwoThousandPatches)
{
    TempFolder temp;
    const auto block = stateBytes (patchTree ({{"cutoff", "500"}}));
    // 2500 valid patches, so the scan passes its limit of 2000.
    for (int i = 1; i <= 2500; ++i)
        temp.file ("p" + juce::String (i) + ".tavupatch").replaceWithData (block.getData(), block.getSize());

    Processor processor;
    ASSERT_TRUE (processor.openTavuSource (temp.folder));
    ASSERT_EQ (processor.browserItems.size(), 2000u);
    // Natural order puts p1 first and p2000 last; by plain text order p1000 would follow p1.
    EXPECT_EQ (processor.browserItems.front().file.getFileName(), "p1.tavupatch");
    EXPECT_EQ (processor.browserItems.back().file.getFileName(), "p2000.tavupatch");

    // p2100 is a valid patch, but it falls past the first 2000 of its folder, so choosing it is
    // refused and the earlier list is kept.
    EXPECT_FALSE (processor.openTavuSource (temp.file ("p2100.tavupatch")));
    EXPECT_EQ (status (processor), "Choose a TAVU DUVE patch or .tavubank bank");
    EXPECT_EQ (processor.browserLabel(), "1 / 2000");
}

TEST (PatchFolder, RestoringAMissingFolderReportsWhatItFound)
{
    TempFolder temp;
    writePatch (temp.file ("withPatches/a.tavupatch"), patchTree ({{"cutoff", "500"}}));
    temp.file ("emptyParent").createDirectory();

    struct Case
    {
        juce::File stored;
        const char* message;
    };
    // The message depends on the stored folder's parent: no parent, an empty parent, or a parent
    // that holds patches.
    const Case cases[] = {
        {temp.file ("noParent/gone"), "TAVU patch folder is unavailable"},
        {temp.file ("emptyParent/gone"), "No individual TAVU DUVE patches found in this folder"},
        {temp.file ("withPatches/gone"), "Choose a TAVU DUVE patch or .tavubank bank"},
    };

    for (const auto& c : cases)
    {
        Processor source;
        auto tree = savedState (source);
        tree.setProperty ("browserKind", "tavuFolder", nullptr);
        tree.setProperty ("browserSource", c.stored.getFullPathName(), nullptr);

        Processor processor;
        restore (processor, tree);
        // Whatever the message, a missing folder leaves nothing listed and no current item (-1).
        EXPECT_TRUE (processor.browserItems.empty());
        EXPECT_EQ (processor.browserCurrent, -1);
        EXPECT_EQ (status (processor), c.message);
    }
}

TEST (PatchFolder, RestoreListsWithoutApplyingAndClampsThePosition)
{
    TempFolder temp;
    for (const char* name : {"a", "b", "c"})
        writePatch (temp.file (juce::String (name) + ".tavupatch"), patchTree ({{"cutoff", "500"}}));

    // A stored index is clamped into the list: 7 gives the last of 3 and -4 the first; 1 stays the
    // second.
    const std::pair<int, const char*> cases[] = {{7, "3 / 3"}, {-4, "1 / 3"}, {1, "2 / 3"}};
    for (const auto& [index, label] : cases)
    {
        Processor source;
        auto tree = savedState (source);
        tree.setProperty ("browserKind", "tavuFolder", nullptr);
        tree.setProperty ("browserSource", temp.folder.getFullPathName(), nullptr);
        tree.setProperty ("browserIndex", index, nullptr);

        Processor processor;
        restore (processor, tree);
        EXPECT_EQ (processor.browserLabel(), label);
        // A restore lists the folder without applying the chosen patch: cutoff keeps its fresh
        // value and the program name stays Init.
        EXPECT_NEAR (value (processor, "cutoff"), 3500.0f, 0.01f);
        EXPECT_EQ (processor.getProgramName (0), "Init");
    }
}

TEST (IndividualPatch, DeeplyNestedXmlIsNotAPatchNorACrash)
{
    TempFolder temp;
    const int depth = 1000000;
    // A million nested a elements come before a valid PARAM child, so only the depth can make the
    // file invalid.
    const auto xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <RIZURIRE>" + juce::String::repeatedString ("<a>", depth) +
                     juce::String::repeatedString ("</a>", depth) + "<PARAM id=\"cutoff\" value=\"500\"/></RIZURIRE>";
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    // Framed by hand as the reader expects: a magic int, the text's byte length, the text and a
    // closing zero byte.
    out.writeInt (0x21324356);
    out.writeInt ((int) xml.getNumBytesAsUTF8());
    out << xml;
    out.writeByte (0);
    out.flush();

    const auto file = temp.file ("deep.tavupatch");
    file.replaceWithData (block.getData(), block.getSize());
    EXPECT_FALSE (Processor::readSoloState (file).isValid());

    Processor processor;
    set (processor, "cutoff", 900.0f);
    // The same bytes given as a host state are refused too, and cutoff keeps the 900 set before.
    processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_NEAR (value (processor, "cutoff"), 900.0f, 0.01f);
}

TEST (IndividualPatch, MalformedUtf8IsNotAPatch)
{
    TempFolder temp;
    auto block = stateBytes (patchTree ({{"cutoff", "500"}}));
    // Overwrite the first character of the value with a lead byte and no continuation.
    auto* bytes = static_cast<char*> (block.getData());
    // Skips the 8 header bytes to search the text, then adds 8 back for an offset into the block
    // and 1 to step past the quote. If the quote is at text index 100, at is 109, the '5'.
    const auto at = juce::String (bytes + 8).indexOf ("\"500\"") + 8 + 1;
    // A three-byte lead byte that is now followed by '0', which is not a continuation byte.
    bytes[at] = (char) 0xe2;
    const auto file = temp.file ("bad.tavupatch");
    file.replaceWithData (block.getData(), block.getSize());
    EXPECT_FALSE (Processor::readSoloState (file).isValid());
}

#if JUCE_LINUX || JUCE_MAC
TEST (PatchFolder, NonRegularFilesDoNotBlockTheScan)
{
    TempFolder temp;
    writePatch (temp.file ("a.tavupatch"), patchTree ({{"cutoff", "500"}}));
    // Opening a FIFO for reading waits for a writer that never comes.
    ASSERT_EQ (mkfifo (temp.file ("pipe.tavupatch").getFullPathName().toRawUTF8(), 0600), 0);

    Processor processor;
    ASSERT_TRUE (processor.openTavuSource (temp.folder));
    // Only a.tavupatch is listed: the FIFO with the same extension is skipped, and the open
    // returns.
    EXPECT_EQ (processor.browserItems.size(), 1u);
}
#endif

#if JUCE_LINUX || JUCE_MAC
// The scan lists what the folder's files, listed by JUCE and sorted and checked one by
// one, give: entries of every kind, names that sort and parse in special ways, and the
// first 2000 valid patches of a folder that holds more among invalid ones.
TEST (PatchFolder, ScanListsWhatTheListedFilesGive)
{
    TempFolder temp;
    // By the whole path: getChildFile would read "~tilde" as a home folder.
    const auto at = [&temp] (const char* name) { return juce::File (temp.folder.getFullPathName() + "/" + name); };
    const auto valid = patchTree ({{"cutoff", "500"}});
    // Names that differ only in case, a hidden file, a bank extension, a tilde, a backslash, names
    // made of dots, and a folder with a patch extension that holds a patch.
    for (const auto* name : {"Patch 10.tavupatch", "patch 2.tavupatch", "PATCH 2.tavupatch", "b", "a.XML", ".hidden", "x.tavubank",
                             "~tilde.tavupatch", "back\\slash", "...", "..x", "dir.tavupatch/inner.tavupatch"})
        writePatch (at (name), valid);
    writePatch (at ("bad.tavupatch"), patchTree ({{"cutoff", "x"}}));
    const auto magic = stateBytes (valid);
    // The first 11 and 12 bytes of a valid patch; the expected list below drops files under 12
    // bytes and files whose contents do not validate.
    at ("short").replaceWithData (magic.getData(), 11);
    at ("twelve").replaceWithData (magic.getData(), 12);
    const auto link = [&at] (const char* target, const char* name)
    { ASSERT_EQ (symlink (target, at (name).getFullPathName().toRawUTF8()), 0); };
    // Links to a file, to a folder, to nothing, and to a device, with a FIFO next to them, so that
    // entries of every kind reach the scan.
    link ("b", "link to b");
    link ("dir.tavupatch", "link to a folder");
    link ("nowhere", "dangling");
    link ("/dev/zero", "zero");
    ASSERT_EQ (mkfifo (at ("pipe").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (at ("~tilde.tavupatch").existsAsFile() && at ("...").existsAsFile());

    const auto many = temp.file ("many");
    // 2100 entries where every seventh, from i = 3, holds an empty tree that names no parameter,
    // so those fail validation.
    for (int i = 0; i < 2100; ++i)
        writePatch (many.getChildFile ((i % 7 == 3 ? "bad " : "p ") + juce::String (i)), i % 7 == 3 ? patchTree ({}) : valid);

    for (const auto& folder : {temp.folder, many})
    {
        SCOPED_TRACE (folder.getFileName());
        Processor processor;

        // The scan as a listing of files and a sort of the whole list do it.
        auto files = folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::yes);
        std::stable_sort (files.begin(), files.end(),
                          [] (const juce::File& a, const juce::File& b)
                          {
                              const int order = a.getFileName().compareNatural (b.getFileName(), false);
                              // Names that compare equal when natural order ignores case, such as
                              // "patch 2" and "PATCH 2", are ordered by a case-sensitive compare,
                              // so the expected order is fixed.
                              return order != 0 ? order < 0 : a.getFileName().compare (b.getFileName()) < 0;
                          });
        juce::StringArray expected;
        for (const auto& file : files)
        {
            // Stops at 2000 and keeps only visible files without a bank or program extension that
            // are at least 12 bytes long and hold a valid patch.
            if (expected.size() < 2000 && !file.isHidden() && !file.hasFileExtension ("tavubank;prlgprog;prlglib") &&
                file.getSize() >= 12 && processor.soloParametersValid (Processor::readSoloState (file)))
                expected.add (file.getFileName());
        }

        ASSERT_TRUE (processor.openSoloFolder (folder, false));
        EXPECT_EQ (itemNames (processor).joinIntoString ("|"), expected.joinIntoString ("|"));
        // Guards against an empty expected list, which would match an empty scan.
        EXPECT_GE (expected.size(), 8);
    }
}
#endif
