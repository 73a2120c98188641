// Named pipes and links to /dev/zero where the library expects a bank, a patch or its
// settings file: each is refused at once with the reader's own message, and nothing changes.
#include "LibraryFixtures.h"
#include "support/NonRegularFiles.h"

#if TAVU_HAS_NON_REGULAR_FILES

using namespace libtest;
using nonregular::returnsPromptly;

namespace
{
// The two kinds of entry that are not regular files; every test below repeats its checks once for
// each kind.
enum class Kind
{
    pipe,
    zeroLink
};

// Gives SCOPED_TRACE a readable label, so a failure reports which kind was under test.
const char* kindName (Kind kind)
{
    return kind == Kind::pipe ? "named pipe" : "link to /dev/zero";
}

// A file that is not regular, of the given kind, at file; the pipes made so far, for the watchdog.
struct NonRegularFile
{
    // Creates the entry at the path and records in made whether that worked, which each test
    // asserts before using the entry. Only a pipe is added to pipes, so pipes holds at most this
    // one path and stays empty for a link.
    NonRegularFile (Kind kind, const juce::File& at) : file (at)
    {
        if (kind == Kind::pipe)
        {
            made = nonregular::makeFifo (file);
            pipes.push_back (file);
        }
        else
        {
            made = nonregular::makeZeroLink (file);
        }
    }

    // Still the pipe or the link it was made as.
    bool unchanged() const
    {
        // lstat rather than stat, so a link is examined itself and not the device it points to; an
        // entry that no longer exists counts as changed.
        struct stat info;
        if (lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
            return false;
        // An empty pipes list means the entry was made as a link, so it must still be a symbolic
        // link whose target is /dev/zero; otherwise it must still be a FIFO.
        if (pipes.empty())
            return S_ISLNK (info.st_mode) && file.getLinkedTarget() == juce::File ("/dev/zero");
        return S_ISFIFO (info.st_mode);
    }

    juce::File file;
    std::vector<juce::File> pipes;
    bool made = false;
};

constexpr Kind kinds[] = {Kind::pipe, Kind::zeroLink};
} // namespace

TEST (NonRegularFiles, ChosenBankIsRefusedAndTheOpenBankStays)
{
    for (const auto kind : kinds)
    {
        SCOPED_TRACE (kindName (kind));
        TempFolder temp;
        const NonRegularFile entry (kind, temp.file ("not-regular.tavubank"));
        ASSERT_TRUE (entry.made);

        Processor processor;
        // A real three-program bank is opened and stepped to its second program, so the checks
        // below can tell that the refused open left that selection in place.
        ASSERT_TRUE (processor.openTavuSource (writeText (temp.file ("real.tavubank"), simpleBank (3))));
        ASSERT_TRUE (processor.browse (+1));

        // Starts true so the expectation below shows the call ran and returned false.
        bool opened = true;
        // The call goes through returnsPromptly with the pipes made so far, and the bank reader's
        // own message is expected afterwards.
        EXPECT_TRUE (returnsPromptly (entry.pipes, [&] { opened = processor.openTavuSource (entry.file); }));
        EXPECT_FALSE (opened);
        EXPECT_EQ (status (processor), "TAVU bank missing or too large");
        EXPECT_EQ (processor.browserLabel(), "2 / 3");
        EXPECT_EQ (processor.getProgramName (0), "P2");
        // browserSource still names the real bank rather than the refused entry.
        EXPECT_EQ (property (processor, "browserSource"), temp.file ("real.tavubank").getFullPathName());
    }
}

TEST (NonRegularFiles, RestoredBankSourceIsRefusedAndTheRestGoesOn)
{
    for (const auto kind : kinds)
    {
        SCOPED_TRACE (kindName (kind));
        TempFolder temp;
        const NonRegularFile entry (kind, temp.file ("not-regular.tavubank"));
        ASSERT_TRUE (entry.made);

        Processor source;
        // Set on the saved state, so the restored cutoff shows the rest of the state was applied
        // despite the refused source.
        set (source, "cutoff", 1234.0f);
        auto tree = savedState (source);
        tree.setProperty ("browserKind", "tavuBank", nullptr);
        tree.setProperty ("browserSource", entry.file.getFullPathName(), nullptr);

        Processor processor;
        EXPECT_TRUE (returnsPromptly (entry.pipes, [&] { restore (processor, tree); }));
        EXPECT_EQ (status (processor), "TAVU bank missing or too large");
        EXPECT_EQ (processor.browserLabel(), "No patches selected");
        EXPECT_NEAR (value (processor, "cutoff"), 1234.0f, 0.01f);
    }
}

TEST (NonRegularFiles, PatchIsRefusedAndTheSoundStays)
{
    for (const auto kind : kinds)
    {
        SCOPED_TRACE (kindName (kind));
        TempFolder temp;
        const NonRegularFile entry (kind, temp.file ("not-regular.tavupatch"));
        ASSERT_TRUE (entry.made);

        Processor processor;
        // The current sound, which a refused patch must not touch.
        set (processor, "cutoff", 777.0f);

        bool applied = true;
        EXPECT_TRUE (returnsPromptly (entry.pipes, [&] { applied = processor.applySolo (entry.file); }));
        EXPECT_FALSE (applied);
        // The message names the entry by its file name only, not its full path.
        EXPECT_EQ (status (processor), "Invalid TAVU DUVE patch: not-regular.tavupatch");
        EXPECT_NEAR (value (processor, "cutoff"), 777.0f, 0.01f);

        // In a folder beside a real patch, the pipe or device link is not listed.
        writePatch (temp.file ("real.tavupatch"), patchTree ({{"cutoff", "500"}}));
        // The folder open succeeds with the entry inside it, and browserItems then holds exactly
        // the regular patch.
        EXPECT_TRUE (returnsPromptly (entry.pipes, [&] { applied = processor.openTavuSource (temp.folder); }));
        EXPECT_TRUE (applied);
        ASSERT_EQ (processor.browserItems.size(), 1u);
        EXPECT_EQ (processor.browserItems[0].file.getFileName(), "real.tavupatch");
    }
}

TEST (NonRegularFiles, SettingsFileIsNeitherReadNorReplaced)
{
    for (const auto kind : kinds)
    {
        SCOPED_TRACE (kindName (kind));
        TempFolder temp;
        const auto folder = temp.file ("patches");
        ASSERT_TRUE (folder.createDirectory());
        const NonRegularFile settings (kind, temp.file ("browser.settings"));
        ASSERT_TRUE (settings.made);

        Processor processor;
        // The stored patch folder that chooserDirectory is expected to return when the settings
        // file cannot be read.
        processor.apvts.state.setProperty ("tavuPatchFolder", folder.getFullPathName(), nullptr);

        juce::File start;
        EXPECT_TRUE (returnsPromptly (settings.pipes, [&] { start = processor.chooserDirectory (false, settings.file); }));
        EXPECT_EQ (start, folder);

        bool remembered = true;
        EXPECT_TRUE (
            returnsPromptly (settings.pipes, [&] { remembered = processor.rememberChooserDirectory (false, temp.folder, settings.file); }));
        EXPECT_FALSE (remembered);
        EXPECT_EQ (property (processor, "tavuPatchFolder"), temp.folder.getFullPathName());
        // The entry must still be the same pipe or link, so no written file replaced it.
        EXPECT_TRUE (settings.unchanged());
    }
}

#endif
