/*
 * Tests how the processor remembers the folder last used by each of two file choosers, one for
 * Prologue files and one for patches. rememberChooserDirectory stores the chosen folder, or a
 * chosen file's folder, in the state (prologueFolder or tavuPatchFolder) and in a shared XML
 * settings file. chooserDirectory reads the folder back: first from the settings file's key, then
 * from the state when the file lacks that key, and falls back to the documents folder when the
 * remembered folder no longer exists. A settings file that cannot be written or parsed safely is
 * left as it is, while the state still takes the folder.
 */
#include "LibraryFixtures.h"

#include <cstdlib>

using namespace libtest;

namespace
{
juce::File documents()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

// Returns distinct markers for a missing or unparsable file and for a missing key, so a failed
// expectation shows which lookup went wrong.
juce::String settingsValue (const juce::File& settings, const juce::String& key)
{
    const auto xml = juce::parseXML (settings);
    if (xml == nullptr || !xml->hasTagName ("PROPERTIES"))
        return "<no file>";
    for (auto* element : xml->getChildWithTagNameIterator ("VALUE"))
        if (element->getStringAttribute ("name") == key)
            return element->getStringAttribute ("val");
    return "<no key>";
}

// Each test gets a fresh temporary folder in which the settings file sits several folders deep,
// none of which exist yet, beside two existing folders, P and patches.
struct Folders
{
    TempFolder temp;
    juce::File settings = temp.file ("appdata/TAVU/TAVU DUVE/browser.settings");
    juce::File p = temp.file ("P");
    juce::File patches = temp.file ("patches");

    Folders()
    {
        p.createDirectory();
        patches.createDirectory();
    }
};
} // namespace

TEST (RememberedFolders, WithNothingRememberedBothStartInDocuments)
{
    Folders f;
    Processor processor;
    EXPECT_EQ (processor.chooserDirectory (true, f.settings), documents());
    EXPECT_EQ (processor.chooserDirectory (false, f.settings), documents());
    // Asking for a folder never creates the settings file.
    EXPECT_FALSE (f.settings.exists());
}

TEST (RememberedFolders, PrologueFileRemembersItsFolderInStateAndSettings)
{
    Folders f;
    const auto program = writeText (f.p.getChildFile ("one.prlgprog"), "x");

    Processor processor;
    EXPECT_TRUE (processor.rememberChooserDirectory (true, program, f.settings));
    EXPECT_EQ (property (processor, "prologueFolder"), f.p.getFullPathName());
    EXPECT_EQ (settingsValue (f.settings, "prologueFolder"), f.p.getFullPathName());
    // Only the Prologue chooser changes; the patch chooser still starts in documents.
    EXPECT_EQ (processor.chooserDirectory (true, f.settings), f.p);
    EXPECT_EQ (processor.chooserDirectory (false, f.settings), documents());

    // Another instance reads the shared settings file.
    Processor other;
    // The new instance starts with an empty state, so this folder can only come from the settings
    // file.
    EXPECT_EQ (other.chooserDirectory (true, f.settings), f.p);
}

TEST (RememberedFolders, PatchChooserStoresAFolderItselfAndAFilesFolder)
{
    Folders f;
    Processor processor;
    // The patch chooser accepts a folder as it is; a bank file chosen afterwards replaces it with
    // the folder that holds the file.
    EXPECT_TRUE (processor.rememberChooserDirectory (false, f.patches, f.settings));
    EXPECT_EQ (property (processor, "tavuPatchFolder"), f.patches.getFullPathName());

    const auto bank = writeText (f.p.getChildFile ("set.tavubank"), "{}");
    EXPECT_TRUE (processor.rememberChooserDirectory (false, bank, f.settings));
    EXPECT_EQ (property (processor, "tavuPatchFolder"), f.p.getFullPathName());
    EXPECT_EQ (settingsValue (f.settings, "tavuPatchFolder"), f.p.getFullPathName());
    EXPECT_EQ (processor.chooserDirectory (false, f.settings), f.p);
}

TEST (RememberedFolders, UnacceptablePathsChangeNothing)
{
    Folders f;
    Processor processor;
    // The cases are a folder given to the Prologue chooser, a missing Prologue file and a missing
    // patch folder. Each returns false and leaves both the state and the settings file untouched.
    const std::pair<bool, juce::File> cases[] = {{true, f.p}, {true, f.temp.file ("missing.prlgprog")}, {false, f.temp.file ("missing")}};
    for (const auto& [prologue, chosen] : cases)
    {
        EXPECT_FALSE (processor.rememberChooserDirectory (prologue, chosen, f.settings));
        EXPECT_FALSE (processor.apvts.state.hasProperty ("prologueFolder"));
        EXPECT_FALSE (processor.apvts.state.hasProperty ("tavuPatchFolder"));
        EXPECT_FALSE (f.settings.exists());
    }
}

TEST (RememberedFolders, SettingsFileWinsEvenWithADeletedFolder)
{
    Folders f;
    const auto gone = f.temp.file ("gone");
    gone.createDirectory();

    Processor processor;
    ASSERT_TRUE (processor.rememberChooserDirectory (true, writeText (gone.getChildFile ("x.prlgprog"), "x"), f.settings));
    // The settings file now names a deleted folder while the state names the existing P. The
    // settings entry still wins, and since its folder is gone the answer is documents, not P.
    gone.deleteRecursively();
    processor.apvts.state.setProperty ("prologueFolder", f.p.getFullPathName(), nullptr);
    EXPECT_EQ (processor.chooserDirectory (true, f.settings), documents());
}

TEST (RememberedFolders, StateFolderServesWhenTheSettingsLackTheKey)
{
    Folders f;
    Processor processor;
    // The settings file exists but only knows the other chooser.
    ASSERT_TRUE (processor.rememberChooserDirectory (false, f.patches, f.settings));
    processor.apvts.state.setProperty ("prologueFolder", f.p.getFullPathName(), nullptr);
    // The settings file holds only tavuPatchFolder, so the state's prologueFolder is used. When
    // that folder is missing, the answer falls back to documents.
    EXPECT_EQ (processor.chooserDirectory (true, f.settings), f.p);

    processor.apvts.state.setProperty ("prologueFolder", f.temp.file ("gone").getFullPathName(), nullptr);
    EXPECT_EQ (processor.chooserDirectory (true, f.settings), documents());
}

TEST (RememberedFolders, FolderTravelsWithTheState)
{
    Folders f;
    Processor source;
    ASSERT_TRUE (source.rememberChooserDirectory (false, f.patches, f.settings));
    juce::MemoryBlock block;
    source.getStateInformation (block);

    Processor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());
    // This settings path does not exist, so only the restored state can supply the folder.
    const auto otherSettings = f.temp.file ("other/browser.settings");
    EXPECT_EQ (restored.chooserDirectory (false, otherSettings), f.patches);
}

TEST (RememberedFolders, OtherKeysOfTheSettingsFileSurvive)
{
    Folders f;
    writeText (f.settings, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                           "  <VALUE name=\"someoneElse\" val=\"kept\"/>\n</PROPERTIES>\n");
    Processor processor;
    ASSERT_TRUE (processor.rememberChooserDirectory (false, f.patches, f.settings));
    // Writing the file rewrites it without dropping keys it did not set.
    EXPECT_EQ (settingsValue (f.settings, "someoneElse"), "kept");
    EXPECT_EQ (settingsValue (f.settings, "tavuPatchFolder"), f.patches.getFullPathName());
}

TEST (RememberedFolders, UnwritableSettingsFileReturnsFalseButTheStateKeepsTheFolder)
{
    Folders f;
    const auto blocker = writeText (f.temp.file ("blocker"), "a file where a folder should be");
    Processor processor;
    // The settings path lies under a plain file, so the write fails, yet the state already holds
    // the new folder.
    EXPECT_FALSE (processor.rememberChooserDirectory (false, f.patches, blocker.getChildFile ("browser.settings")));
    EXPECT_EQ (property (processor, "tavuPatchFolder"), f.patches.getFullPathName());
}

TEST (RememberedFolders, DefaultLocationIsUnderTheApplicationDataFolder)
{
    Folders f;
    const auto home = f.temp.file ("home");
    home.createDirectory();

    // HOME is pointed at a temporary folder so that the default location lands there. The old
    // value is put back before the assertions, so a failed assertion never leaves HOME changed.
    const char* previous = std::getenv ("HOME");
    const std::string previousHome = previous != nullptr ? previous : "";
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    const auto expected =
        juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("TAVU/TAVU DUVE/browser.settings");
    const bool underTemp = expected.isAChildOf (home);
    bool remembered = false;
    // Nothing is written unless the default location really moved under the temporary HOME;
    // otherwise the real settings file would be touched and the assertion below fails.
    if (underTemp)
    {
        Processor processor;
        // An empty File selects the default settings location.
        remembered = processor.rememberChooserDirectory (false, f.patches, juce::File());
        EXPECT_EQ (processor.chooserDirectory (false, juce::File()), f.patches);
    }

    if (previous != nullptr)
        setenv ("HOME", previousHome.c_str(), 1);
    else
        unsetenv ("HOME");

    ASSERT_TRUE (underTemp) << "the application-data folder does not follow HOME";
    EXPECT_TRUE (remembered);
    EXPECT_TRUE (expected.existsAsFile());
    EXPECT_EQ (settingsValue (expected, "tavuPatchFolder"), f.patches.getFullPathName());
}

// Text on which JUCE's XML parser would loop for ever: the settings file is neither read
// nor replaced, and the state's folder serves.
TEST (RememberedFolders, SettingsFileThatCannotBeParsedSafelyIsLeftAlone)
{
    Folders f;
    const juce::String damaged = "<?xml version=\"1.0\"?> <PROPERTIES><?pi?> text</PROPERTIES>";
    writeText (f.settings, damaged);

    Processor processor;
    processor.apvts.state.setProperty ("tavuPatchFolder", f.patches.getFullPathName(), nullptr);
    // The file is not read, so the state's folder is the one returned.
    EXPECT_EQ (processor.chooserDirectory (false, f.settings), f.patches);

    // Because the file cannot be rewritten, the call returns false, but the state still takes P
    // and the file keeps its exact text.
    EXPECT_FALSE (processor.rememberChooserDirectory (false, f.p, f.settings));
    EXPECT_EQ (property (processor, "tavuPatchFolder"), f.p.getFullPathName());
    EXPECT_EQ (f.settings.loadFileAsString(), damaged);
}
