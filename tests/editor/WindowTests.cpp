// The editor in a real window: its file choosers and its MIDI CC menus. Needs an X
// server; CTest runs this program through with_private_display.sh.

#include "EditorTestSupport.h"

#include <climits>
#include <cstdlib>
#include <functional>
#include <juce_audio_formats/juce_audio_formats.h>
#include <map>
#include <vector>

namespace juce
{
// One step of JUCE's message loop. The plug-in builds without modal loops, so
// MessageManager::runDispatchLoopUntil is not there for the tests to use.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// Runs the message loop until done() holds; false when the time ran out first. The limit
// only ends a wait that never succeeds: a sanitizer build on a busy machine can take
// tens of seconds to map a window or open a dialog.
bool runUntil (const std::function<bool()>& done, int timeoutMs = 60000)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (!done())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (5);
    }
    return true;
}

void runFor (int milliseconds)
{
    runUntil ([] { return false; }, milliseconds);
}

// The folder of the whole run and a zenity of our own first on PATH. JUCE looks for
// a system dialog once per process, so this is in place before the first chooser;
// HOME and the XDG folders (where the remembered folders are saved) point inside it.
class PrivateDesktop : public testing::Environment
{
public:
    static inline juce::File root;

    static juce::File bin() { return root.getChildFile ("bin"); }
    static juce::File zenityLog() { return bin().getChildFile ("zenity.log"); }
    static juce::File zenityAnswer() { return bin().getChildFile ("answer"); }

    void SetUp() override
    {
        const char* tmp = std::getenv ("TMPDIR");
        std::string pattern = std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/tavu-window-tests.XXXXXX";
        char resolved[PATH_MAX];
        ASSERT_NE (::mkdtemp (pattern.data()), nullptr);
        ASSERT_NE (::realpath (pattern.c_str(), resolved), nullptr);
        root = juce::File (juce::CharPointer_UTF8 (resolved));

        for (const char* name : {"home", "config", "data", "cache", "bin"})
            ASSERT_TRUE (root.getChildFile (name).createDirectory());
        ::setenv ("HOME", root.getChildFile ("home").getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", root.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_DATA_HOME", root.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CACHE_HOME", root.getChildFile ("cache").getFullPathName().toRawUTF8(), 1);
        ::unsetenv ("KDE_FULL_SESSION"); // so JUCE picks zenity even where kdialog is installed

        // Records its working folder and arguments, then answers what the test left in "answer".
        const auto zenity = bin().getChildFile ("zenity");
        ASSERT_TRUE (zenity.replaceWithText ("#!/bin/sh\n"
                                             "here=$(cd \"$(dirname \"$0\")\" && pwd -P)\n"
                                             "{\n"
                                             "    echo call\n"
                                             "    echo \"cwd=$(pwd -P)\"\n"
                                             "    for a in \"$@\"; do echo \"arg=$a\"; done\n"
                                             "} >> \"$here/zenity.log\"\n"
                                             "[ -s \"$here/answer\" ] || exit 1\n"
                                             "cat \"$here/answer\"\n",
                                             false, false, "\n"));
        ASSERT_TRUE (zenity.setExecutePermission (true));

        const char* path = std::getenv ("PATH");
        const auto newPath = bin().getFullPathName() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
        ::setenv ("PATH", newPath.toRawUTF8(), 1);
    }

    void TearDown() override
    {
        if (root.isDirectory())
            root.deleteRecursively();
    }
};

[[maybe_unused]] testing::Environment* const privateDesktop = testing::AddGlobalTestEnvironment (new PrivateDesktop);

struct ZenityCall
{
    juce::String cwd;
    juce::StringArray args;
};

std::vector<ZenityCall> zenityCalls()
{
    std::vector<ZenityCall> calls;
    juce::StringArray lines;
    lines.addLines (PrivateDesktop::zenityLog().loadFileAsString());
    for (const auto& line : lines)
    {
        if (line == "call")
            calls.emplace_back();
        else if (!calls.empty() && line.startsWith ("cwd="))
            calls.back().cwd = line.fromFirstOccurrenceOf ("=", false, false);
        else if (!calls.empty() && line.startsWith ("arg="))
            calls.back().args.add (line.fromFirstOccurrenceOf ("=", false, false));
    }
    return calls;
}

std::string describe (const std::vector<ZenityCall>& calls)
{
    juce::String text;
    for (const auto& call : calls)
        text << "zenity " << call.args.joinIntoString (" ") << " (in " << call.cwd << ")\n";
    return text.toStdString();
}

// The patterns of a "--file-filter=" argument, as GTK reads them: separated by spaces,
// matched case-sensitively.
bool filterShows (const juce::StringArray& args, const juce::String& fileName)
{
    for (const auto& arg : args)
        if (arg.startsWith ("--file-filter="))
        {
            const auto patterns = juce::StringArray::fromTokens (arg.fromFirstOccurrenceOf ("=", false, false), " ", "");
            for (const auto& pattern : patterns)
                if (fileName.matchesWildcard (pattern, false))
                    return true;
            return false;
        }
    return true; // no filter shows everything
}

template <typename Type>
Type* findInside (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child))
            return found;
        if (auto* found = findInside<Type> (*child))
            return found;
    }
    return nullptr;
}

juce::Button* findButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;
        if (auto* found = findButton (*child, text))
            return found;
    }
    return nullptr;
}

juce::Component* findWindow (const std::function<bool (juce::Component&)>& matches)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != nullptr && matches (*window))
            return window;
    return nullptr;
}

juce::FileChooserDialogBox* findChooserDialog()
{
    return dynamic_cast<juce::FileChooserDialogBox*> (
        findWindow ([] (juce::Component& c) { return dynamic_cast<juce::FileChooserDialogBox*> (&c) != nullptr; }));
}

// JUCE's popup menu windows are desktop components named "menu".
juce::Component* findMenuWindow()
{
    return findWindow ([] (juce::Component& c) { return c.getName() == "menu" && c.isVisible(); });
}

bool noMenuWindowLeft()
{
    return findWindow ([] (juce::Component& c) { return c.getName() == "menu"; }) == nullptr;
}

void writePatch (const juce::File& file)
{
    Processor source;
    juce::MemoryBlock state;
    source.getStateInformation (state);
    ASSERT_TRUE (file.replaceWithData (state.getData(), state.getSize()));
}

void writeTone (const juce::File& file)
{
    juce::AudioBuffer<float> tone (1, 4410);
    for (int i = 0; i < tone.getNumSamples(); ++i)
        tone.setSample (0, i, 0.5f * std::sin (0.05f * (float) i));
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples()));
}

juce::String statusOf (Processor& processor)
{
    return processor.mediaStore.messageCopy();
}

// The colour that covers most of an image.
juce::Colour dominantColour (const juce::Image& image, double& share)
{
    std::map<juce::uint32, int> counts;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ++counts[image.getPixelAt (x, y).getARGB()];
    share = 0.0;
    if (counts.empty())
        return {};
    auto best = counts.begin();
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it->second > best->second)
            best = it;
    share = (double) best->second / (double) (image.getWidth() * image.getHeight());
    return juce::Colour (best->first);
}
} // namespace

// An editor shown in a window of its own on the private display, as a host shows it.
class WindowedEditor : public EditorFixture
{
protected:
    void SetUp() override
    {
        const char* display = std::getenv ("DISPLAY");
        if (display == nullptr || *display == 0)
            FAIL() << "no X display (run through with_private_display.sh)";

        workingFolder = juce::File::getCurrentWorkingDirectory();
        scratch = PrivateDesktop::root.getChildFile ("scratch");
        ASSERT_TRUE (scratch.createDirectory());
        PrivateDesktop::zenityLog().deleteFile();
        PrivateDesktop::zenityAnswer().deleteFile();

        EditorFixture::SetUp();
        editor->setOpaque (true);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        ASSERT_TRUE (runUntil ([this] { return editor->isShowing(); }));
        // JUCE closes its popup menus at once while none of its windows has the focus.
        editor->toFront (true);
        ASSERT_TRUE (runUntil ([] { return juce::Process::isForegroundProcess(); })) << "the window never got the focus";
        runFor (200);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        if (editor != nullptr)
            editor->chooser.reset();
        closeEditor();
        runFor (100);
        // JUCE's zenity dialog makes its start folder the working folder.
        workingFolder.setAsCurrentWorkingDirectory();
        scratch.deleteRecursively();
    }

    void answerZenityWith (const juce::File& answer)
    {
        ASSERT_TRUE (PrivateDesktop::zenityAnswer().replaceWithText (answer.getFullPathName() + "\n", false, false, "\n"));
    }

    // Waits until the current chooser has handed its result to the editor.
    bool chooserReturned (const juce::File& expected)
    {
        return runUntil ([this, expected] { return editor->chooser != nullptr && editor->chooser->getResult() == expected; });
    }

    juce::File scratch;
    juce::File workingFolder;
};

// The file choosers that keep the system dialog, here the recording zenity.
class SystemDialog : public WindowedEditor
{
protected:
    void SetUp() override
    {
        WindowedEditor::SetUp();
        if (!IsSkipped())
        {
            ASSERT_TRUE (juce::FileChooser::isPlatformDialogAvailable()) << "JUCE did not find the recording zenity";
        }
    }
};

TEST_F (SystemDialog, WavChooserAsksForFilesAndShowsUpperCaseExtensions)
{
    const auto tone = scratch.getChildFile ("TONE.WAV");
    writeTone (tone);
    answerZenityWith (tone);

    editor->importWavButton.triggerClick();
    ASSERT_TRUE (runUntil ([this] { return processor.mediaStore.currentAsset() != nullptr; })) << "status: " << statusOf (processor) << "\n"
                                                                                               << describe (zenityCalls());

    const auto calls = zenityCalls();
    ASSERT_EQ (calls.size(), 1u);
    const auto& args = calls[0].args;
    EXPECT_TRUE (args.contains ("--file-selection"));
    EXPECT_TRUE (args.contains ("--title=Importer sample ou wavetable WAV"));
    EXPECT_FALSE (args.contains ("--directory"));
    for (const char* name : {"tone.wav", "TONE.WAV"})
        EXPECT_TRUE (filterShows (args, name)) << name << " hidden by " << describe (calls);
    EXPECT_FALSE (filterShows (args, "notes.txt"));
    EXPECT_EQ (processor.mediaStore.currentAsset()->name, "TONE.WAV");
}

TEST_F (SystemDialog, PrologueChooserStartsInTheRememberedFolderAndIgnoresAFolder)
{
    const auto programs = scratch.getChildFile ("programs");
    ASSERT_TRUE (programs.createDirectory());
    processor.apvts.state.setProperty ("prologueFolder", programs.getFullPathName(), nullptr);
    processor.mediaStore.message ("As before");
    answerZenityWith (programs);

    editor->importPrologueButton.triggerClick();
    ASSERT_TRUE (chooserReturned (programs)) << describe (zenityCalls());

    const auto calls = zenityCalls();
    ASSERT_EQ (calls.size(), 1u);
    const auto& args = calls[0].args;
    EXPECT_TRUE (args.contains ("--title=Import Prologue programs"));
    EXPECT_FALSE (args.contains ("--directory"));
    EXPECT_EQ (calls[0].cwd, programs.getFullPathName());
    for (const char* name : {"a.prlgprog", "A.PRLGPROG", "b.prlglib", "B.PRLGLIB"})
        EXPECT_TRUE (filterShows (args, name)) << name << " hidden by " << describe (calls);
    EXPECT_FALSE (filterShows (args, "a.wav"));

    // A folder is no prologue file: nothing opens, nothing is remembered anew.
    EXPECT_EQ (statusOf (processor), "As before");
    EXPECT_TRUE (processor.browserItems.empty());
}

using PatchChooser = WindowedEditor;

// zenity and kdialog choose files or folders, never either; the patch chooser must not
// hand its choice to them, or a folder could only be entered.
TEST_F (PatchChooser, ChoosingAFolderOpensItAsAPatchFolder)
{
    const auto library = scratch.getChildFile ("library");
    const auto pads = library.getChildFile ("Pads");
    ASSERT_TRUE (pads.createDirectory());
    writePatch (pads.getChildFile ("Warm.tavupatch"));
    writePatch (pads.getChildFile ("Wide.tavupatch"));
    const auto bank = library.getChildFile ("FACTORY.TAVUBANK");
    ASSERT_TRUE (bank.replaceWithText ("{}"));
    processor.apvts.state.setProperty ("tavuPatchFolder", library.getFullPathName(), nullptr);
    answerZenityWith (pads);

    editor->loadPatchesButton.triggerClick();
    runUntil ([] { return findChooserDialog() != nullptr || !zenityCalls().empty(); });
    ASSERT_EQ (zenityCalls().size(), 0u) << "the patch chooser ran a files-only system dialog:\n" << describe (zenityCalls());

    auto* dialog = findChooserDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Load TAVU DUVE patch, folder or bank");
    auto* browser = findInside<juce::FileBrowserComponent> (*dialog);
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getRoot(), library);      // the remembered patch folder
    EXPECT_TRUE (browser->isFileSuitable (bank)); // upper case, listed all the same
    EXPECT_TRUE (browser->isFileSuitable (pads.getChildFile ("Warm.tavupatch")));

    // Click the folder in the list, then "Open".
    auto* list = findInside<juce::FileListComponent> (*browser);
    ASSERT_NE (list, nullptr);
    list->setSelectedFile (pads);
    ASSERT_TRUE (runUntil ([browser, pads] { return browser->getHighlightedFile() == pads; }));
    EXPECT_EQ (browser->getSelectedFile (0), pads);
    EXPECT_TRUE (browser->currentFileIsValid()); // a folder is a valid choice here

    auto* open = findButton (*dialog, "Open");
    ASSERT_NE (open, nullptr);
    open->triggerClick();

    ASSERT_TRUE (runUntil ([this] { return processor.browserItems.size() == 2; })) << statusOf (processor);
    EXPECT_EQ (processor.browserLabel(), "1 / 2");
    EXPECT_EQ (processor.apvts.state.getProperty ("tavuPatchFolder").toString(), pads.getFullPathName());
    EXPECT_EQ (processor.chooserDirectory (false, juce::File()), pads); // saved in the settings file too
    EXPECT_TRUE (runUntil ([] { return findChooserDialog() == nullptr; }));
    EXPECT_EQ (zenityCalls().size(), 0u);
}

using CCMenus = WindowedEditor;

TEST_F (CCMenus, AreDrawnInThePanelsNavy)
{
    const juce::Colour menuBackground (0xFF101C30);

    auto expectMenuInPanelColours = [&menuBackground] (const char* which)
    {
        SCOPED_TRACE (which);
        // Painted as soon as it shows: the window manager can take the focus away for a
        // moment, and JUCE then closes its menus.
        juce::Image image;
        ASSERT_TRUE (runUntil (
            [&image]
            {
                auto* menu = findMenuWindow();
                if (menu == nullptr || !menu->isShowing() || menu->getLocalBounds().isEmpty())
                    return false;
                image = menu->createComponentSnapshot (menu->getLocalBounds(), true, 1.0f);
                return true;
            }));

        double share = 0.0;
        const auto background = dominantColour (image, share);
        EXPECT_EQ (background.getARGB(), menuBackground.getARGB()) << "menu background " << background.toDisplayString (true);
        EXPECT_GT (share, 0.5);

        int whiteText = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                whiteText += image.getPixelAt (x, y).getPerceivedBrightness() > 0.95f ? 1 : 0;
        EXPECT_GT (whiteText, 20);

        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE (runUntil (noMenuWindowLeft));
    };

    // A right-click on a knob opens its parameter's menu.
    auto& slider = knobFor ("cutoff").slider;
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    slider.mouseDown (mouseEvent (slider, right, {20.0f, 20.0f}, {20.0f, 20.0f}, false));
    slider.mouseUp (mouseEvent (slider, right, {20.0f, 20.0f}, {20.0f, 20.0f}, false));
    expectMenuInPanelColours ("knob menu");

    editor->midiCCButton.triggerClick();
    expectMenuInPanelColours ("settings menu");

    editor->loopToggle.onLearn();
    expectMenuInPanelColours ("toggle menu");
}

TEST_F (CCMenus, ClosingTheWindowClosesItsMenuAtOnce)
{
    editor->symphonicToggle.onLearn();
    juce::Component* found = nullptr;
    ASSERT_TRUE (runUntil ([&found] { return (found = findMenuWindow()) != nullptr; }));
    juce::Component::SafePointer<juce::Component> menu (found);
    ASSERT_TRUE (menu->isVisible());

    closeEditor();
    EXPECT_TRUE (menu == nullptr || !menu->isVisible());
    ASSERT_TRUE (runUntil (noMenuWindowLeft));
    EXPECT_EQ (processor.midiCC.learnIndex.load(), -1);
}
