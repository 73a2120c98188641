// State restores on a host thread against browsing, imports and rendering on the
// others. Run under ThreadSanitizer to prove the shared members are guarded.
#include "LibraryFixtures.h"
#include "engine/Voice.h"
#include "prologue/PrologueFixtures.h"
#include "support/AllocationCounter.h"

#include <atomic>
#include <thread>

using namespace libtest;

namespace
{
// Builds real sources on disk under one temp folder. Members initialise in declaration order, so
// temp exists before the file members use it.
struct Sources
{
    TempFolder temp;
    juce::File bank = writeText (temp.file ("banks/set.tavubank"), simpleBank (5));
    juce::File patches = temp.file ("patches");
    juce::File wav = temp.file ("pad.wav");
    juce::File settings = temp.file ("settings/browser.settings");
    juce::File prologue = temp.file ("prologue/a.prlgprog");

    Sources()
    {
        for (int i = 1; i <= 5; ++i)
        {
            // Each patch differs: cutoff is 200 * i and mode alternates. Patch 3 also carries an
            // embedded WAV.
            auto tree = patchTree ({{"cutoff", juce::String (200 * i)}, {"mode", juce::String (i % 2)}});
            tree.setProperty ("patchAuthor", "Ann", nullptr);
            if (i == 3)
                tree.setProperty ("userWav", wavBytes (512).toBase64Encoding(), nullptr);
            writePatch (patches.getChildFile ("p" + juce::String (i) + ".tavupatch"), tree);
        }
        const auto bytes = wavBytes (4410);
        wav.replaceWithData (bytes.getData(), bytes.getSize());
        prologue.getParentDirectory().createDirectory();
        for (const char* name : {"a", "b", "c"})
        {
            // Three Prologue archives sit in one folder, so opening a.prlgprog gives a source with
            // several items.
            const auto archive = PrologueFixtures::deflatedZip (PrologueFixtures::archiveEntries ({PrologueFixtures::initRecord (name)}));
            prologue.getSiblingFile (juce::String (name) + ".prlgprog").replaceWithData (archive.getData(), archive.getSize());
        }
    }

    // Starts from a fresh processor's saved state and points its browser at the given source and
    // index. Cutoff is set to 300 + index * 100, so each restored state sounds different.
    juce::MemoryBlock stateFor (const juce::String& kind, const juce::String& source, int index, bool withWav) const
    {
        Processor fresh;
        auto tree = savedState (fresh);
        tree.setProperty ("browserKind", kind, nullptr);
        tree.setProperty ("browserSource", source, nullptr);
        tree.setProperty ("browserIndex", index, nullptr);
        tree.setProperty ("importedName", "Restored " + kind, nullptr);
        tree.getChildWithProperty ("id", "cutoff").setProperty ("value", 300 + index * 100, nullptr);
        if (withWav)
            tree.setProperty ("userWav", wavBytes (1024).toBase64Encoding(), nullptr);
        return stateBytes (tree);
    }
};
} // namespace

TEST (Concurrency, StateRestoresRaceBrowsingImportsAndRendering)
{
    Sources sources;
    // The four states cycle through a user bank, a patch folder with an embedded WAV, the factory
    // bank and a Prologue folder.
    const std::vector<juce::MemoryBlock> states = {
        sources.stateFor ("tavuBank", sources.bank.getFullPathName(), 2, false),
        sources.stateFor ("tavuFolder", sources.patches.getFullPathName(), 1, true),
        sources.stateFor ("tavuBank", "factory://aldemar-tavu", 1, false),
        sources.stateFor ("prologue", sources.prologue.getParentDirectory().getFullPathName(), 0, false),
    };

    Processor processor;
    processor.prepareToPlay (48000.0, 128);

    std::atomic<bool> hostDone{false};
    std::atomic<int> restores{0};

    std::thread host (
        [&]
        {
            // The host thread makes 120 restore-and-save rounds; with four states, i % 4 picks the
            // state.
            for (int i = 0; i < 120; ++i)
            {
                const auto& state = states[(size_t) i % states.size()];
                processor.setStateInformation (state.getData(), (int) state.getSize());
                juce::MemoryBlock saved;
                processor.getStateInformation (saved);
                ++restores;
            }
            hostDone = true;
        });

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 128);
            juce::MidiBuffer midi;
            int block = 0;
            while (!hostDone)
            {
                midi.clear();
                // A note starts every eighth block, and all notes stop four blocks later.
                // Controllers 43 and 1 change every block at later sample offsets.
                if (block % 8 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 48 + block % 24, 0.8f), 0);
                if (block % 8 == 4)
                    midi.addEvent (juce::MidiMessage::allNotesOff (1), 10);
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 43, block % 128), 20);
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, block % 128), 30);
                processor.processBlock (buffer, midi);
                ++block;
            }
        });

    // This thread is the message thread: the editor's actions.
    int step = 0;
    int failures = 0;
    while (!hostDone)
    {
        // Every source and every item here is valid, so each open and step must succeed
        // whatever the host thread restored in between.
        bool succeeded = true;
        // Steps 0 and 2 open the bank and the folder, 4 loads the WAV and 5 opens Prologue. Steps
        // 6 and 7 write and then read back the chooser directory, and 8 builds the report. Step 3
        // browses back; steps 1 and 9 browse forward.
        switch (step++ % 10)
        {
        case 0:
            succeeded = processor.openTavuSource (sources.bank);
            break;
        case 2:
            succeeded = processor.openTavuSource (sources.patches);
            break;
        case 4:
            processor.loadFile (sources.wav);
            break;
        case 5:
            succeeded = processor.openPrologueSource (sources.prologue);
            break;
        case 6:
            succeeded = processor.rememberChooserDirectory (false, sources.patches, sources.settings);
            break;
        case 7:
            // Host restores between steps 6 and 7 must not change the directory just remembered in
            // the settings file.
            succeeded = processor.chooserDirectory (false, sources.settings) == sources.patches;
            break;
        case 8:
            processor.importReport();
            break;
        case 3:
            succeeded = processor.browse (-1);
            break;
        default:
            succeeded = processor.browse (+1);
            break;
        }
        if (!succeeded)
            ++failures;
        // These readers run against the other threads. collect frees retired assets, which the
        // editor's timer would otherwise do.
        juce::ignoreUnused (processor.browserLabel(), processor.getProgramName (0), processor.mediaStore.messageCopy());
        processor.mediaStore.collect();
    }

    host.join();
    audio.join();
    // Pending loading jobs are removed and awaited, so the checks below see settled state.
    processor.threadPool.removeAllJobs (true, -1);

    EXPECT_EQ (restores.load(), 120);
    EXPECT_GT (step, 0);
    EXPECT_EQ (failures, 0) << "last status: " << processor.mediaStore.messageCopy();

    // Whatever interleaving happened, the browser invariant holds.
    const juce::ScopedLock guard (processor.stateLock);
    if (processor.browserItems.empty())
        EXPECT_EQ (processor.browserCurrent, -1);
    else
        EXPECT_TRUE (juce::isPositiveAndBelow (processor.browserCurrent, (int) processor.browserItems.size()));
}

// WAVs replaced on a loading thread and retired ones freed on the message thread while the
// audio thread starts notes: every note gets a WAV, and rendering allocates nothing.
TEST (Concurrency, NoteStartsRacingWavReplacementsAllGetAWav)
{
    Processor processor;
    processor.prepareToPlay (48000.0, 64);
    // Turns the user engine on and sets a very short release, so voices are freed and taken again
    // quickly.
    for (const auto& [id, value] : {std::pair{"userengine", 1.0f}, {"userlevel", 0.5f}, {"release", 0.002f}})
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
    const auto wav = wavBytes (44100);
    ASSERT_TRUE (processor.loadBytes (wav, "first.wav"));

    std::atomic<bool> loaderDone{false};
    std::thread loader (
        [&]
        {
            for (int i = 0; i < 60; ++i)
                processor.loadBytes (wav, "pad" + juce::String (i) + ".wav");
            loaderDone = true;
        });

    std::atomic<int> notes{0}, withoutWav{0};
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 64);
            juce::MidiBuffer midi;
            // MIDI storage is reserved up front, so adding events never grows the buffer during
            // the loop.
            midi.ensureSize (256);
            for (int block = 0; !loaderDone.load(); ++block)
            {
                midi.clear();
                midi.addEvent (juce::MidiMessage::noteOn (1, 40 + block % 40, 0.8f), 0);
                // Each block stops the previous block's note: at block 5 it starts 45 and stops
                // 44, since (5 + 39) % 40 is 4.
                midi.addEvent (juce::MidiMessage::noteOff (1, 40 + (block + 39) % 40), 0);
                EXPECT_NO_ALLOCATION (processor.processBlock (buffer, midi));

                // Any voice playing the note started this block must hold a WAV asset.
                for (int i = 0; i < processor.engine.getNumVoices(); ++i)
                    if (auto* voice = dynamic_cast<Voice*> (processor.engine.getVoice (i));
                        voice->getCurrentlyPlayingNote() == 40 + block % 40 && voice->asset == nullptr)
                        ++withoutWav;
                ++notes;
            }
        });

    // The message thread's timer frees retired WAVs.
    while (!loaderDone.load())
        processor.mediaStore.collect();

    loader.join();
    audio.join();

    EXPECT_GT (notes.load(), 0);
    EXPECT_EQ (withoutWav.load(), 0) << "of " << notes.load() << " notes";
    EXPECT_EQ (processor.mediaStore.currentAsset()->name, "pad59.wav");
}
