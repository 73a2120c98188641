/*
 * Tests what the editor does with the file or folder a chooser hands back. A cancelled choice (a
 * default juce::File), a missing file, a folder where a file is wanted, a file that is no
 * prologue, or an empty patch folder must not store a folder property. Apart from the error
 * messages shown, the status and the job pool stay as they were. A real WAV is loaded on the
 * processor's thread pool and reaches the status label only after a timer tick. ScratchFolder
 * gives each test its own folder, and writeTone writes the WAV.
 */
#include "EditorTestSupport.h"
#include "support/PrivateFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <thread>

namespace
{
// A scratch folder inside the process's private folder, removed with the test.
struct ScratchFolder
{
    // Deletes the folder and everything written into it when the scratch object leaves scope, so
    // no test sees another's files.
    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File folder = testsupport::freshFolder ("editor");
};

// Writes a mono 16-bit WAV of a low sine tone, returning false if the stream or writer can't be
// made or the write fails; 22050 frames at 44100 Hz make a 0.50 s file.
bool writeTone (const juce::File& file, int frames, double sampleRate)
{
    juce::AudioBuffer<float> tone (1, frames);
    for (int i = 0; i < frames; ++i)
        tone.setSample (0, i, 0.5f * std::sin (0.05f * (float) i));

    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 1, 16, {}, 0));
    if (writer == nullptr)
        return false;
    // The writer now owns the stream and will delete it, so the unique_ptr lets go, but only once
    // the writer exists; had creation failed, the unique_ptr would still free the stream.
    stream.release();
    return writer->writeFromAudioSampleBuffer (tone, 0, frames);
}

juce::String statusOf (Processor& processor)
{
    return processor.mediaStore.messageCopy();
}
} // namespace

using ChooserResult = EditorFixture;

TEST_F (ChooserResult, CancelledOrMissingChoicesDoNothing)
{
    ScratchFolder scratch;
    const auto missing = scratch.folder.getChildFile ("gone.wav");
    processor.mediaStore.message ("As before");

    // The default File stands for a cancelled chooser and missing for a path never created; each
    // goes to all three chooser results.
    for (const auto& result : {juce::File(), missing})
    {
        editor->wavChosen (result);
        editor->prologueChosen (result);
        editor->patchesChosen (result);
    }
    // A folder is no WAV and no prologue file.
    editor->wavChosen (scratch.folder);
    editor->prologueChosen (scratch.folder);

    // None of the calls above replaced the status, queued a load job or stored a folder.
    EXPECT_EQ (statusOf (processor), "As before");
    EXPECT_EQ (processor.threadPool.getNumJobs(), 0);
    EXPECT_FALSE (processor.apvts.state.hasProperty ("prologueFolder"));
    EXPECT_FALSE (processor.apvts.state.hasProperty ("tavuPatchFolder"));
}

TEST_F (ChooserResult, AFailedOpenRemembersNoFolder)
{
    ScratchFolder scratch;
    const auto notPrologue = scratch.folder.getChildFile ("notes.txt");
    ASSERT_TRUE (notPrologue.replaceWithText ("hello"));

    editor->prologueChosen (notPrologue);
    EXPECT_EQ (statusOf (processor), "Choose a Prologue .prlgprog or .prlglib file.");
    EXPECT_FALSE (processor.apvts.state.hasProperty ("prologueFolder"));

    processor.mediaStore.message ("As before");
    // The "empty" folder doesn't exist yet, so this choice is ignored like any missing path.
    editor->patchesChosen (scratch.folder.getChildFile ("empty"));
    EXPECT_EQ (statusOf (processor), "As before");

    const auto empty = scratch.folder.getChildFile ("empty");
    ASSERT_TRUE (empty.createDirectory());
    editor->patchesChosen (empty);
    // Once it exists but holds no patches, the editor reports that, yet stores no folder and lists
    // nothing.
    EXPECT_NE (statusOf (processor), "As before");
    EXPECT_FALSE (processor.apvts.state.hasProperty ("tavuPatchFolder"));
    EXPECT_TRUE (processor.browserItems.empty());
}

TEST_F (ChooserResult, AChosenWavLoadsAndShowsInTheWindow)
{
    ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("tone.wav");
    ASSERT_TRUE (writeTone (file, 22050, 44100.0));

    editor->wavChosen (file);
    // Waits at most 500 × 10 ms = 5 s for the load job to finish; the assert below fails if it is
    // still running.
    for (int i = 0; i < 500 && processor.threadPool.getNumJobs() > 0; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    ASSERT_EQ (processor.threadPool.getNumJobs(), 0);

    // The timer tick is what copies the loaded asset's message into the label, so it is called by
    // hand here.
    editor->timerCallback();
    // The label shows the file name, 22050 / 44100 = 0.50 s, and mono for the single channel.
    EXPECT_EQ (editor->statusLabel.getText(), juce::String::fromUTF8 ("tone.wav \xe2\x80\x94 0.50 s (mono)"));
    ASSERT_NE (processor.mediaStore.currentAsset(), nullptr);
    EXPECT_EQ (processor.mediaStore.currentAsset()->name, "tone.wav");
}
