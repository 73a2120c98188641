/*
 * Tests the voice's USER oscillator: the VPM types, WAV wavetable frames and scanning, sample
 * playback with loop points and crossfades, and how the media store keeps assets alive around
 * sounding notes. UserRig prepares a Processor, takes its first voice and drives it directly: it
 * publishes an asset, starts the note, then computes one block with prepareUserBlock and calls
 * userSample once per output sample. The store tests instead use the whole-processor Rig with note
 * on, note off and render, some with a second thread inside the store. The last test checks that
 * renderUser and skipUser, called in 64-sample chunks, leave the same samples and state as
 * userSample.
 */
#include "EngineTestSupport.h"
#include "UserOscillatorOracle.h"
#include "engine/Voice.h"

#include <atomic>
#include <cmath>
#include <thread>

using namespace enginetest;

namespace
{
// Builds a one-channel asset of n samples, each set from value(i), tagged with the given sample
// rate; returned as a const shared pointer so it can be published to a store.
std::shared_ptr<const UserAsset> makeAsset (int n, const std::function<float (int)>& value, double sampleRate = 48000.0)
{
    auto asset = std::make_shared<UserAsset>();
    asset->sampleRate = sampleRate;
    asset->buffer.setSize (1, n);
    for (int i = 0; i < n; ++i)
        asset->buffer.setSample (0, i, value (i));
    return asset;
}

// One voice of a prepared processor, driven directly sample by sample.
struct UserRig
{
    UserRig()
    {
        // The processor must be prepared before the voice is fetched; the rig always drives voice
        // 0.
        processor.prepareToPlay (rate, blockSize);
        voice = dynamic_cast<Voice*> (processor.engine.getVoice (0));
    }

    void set (const char* id, float value) { enginetest::set (processor, id, value); }

    // Publishing comes before startUserNote because a note holds the asset it started with, as the
    // replaced-WAV test shows, so a note started first would not hear this one.
    void startWith (std::shared_ptr<const UserAsset> asset)
    {
        processor.mediaStore.publish (std::move (asset));
        voice->startUserNote();
    }

    std::vector<float> play (int samples, float frequency)
    {
        // The block is computed once per call, so a parameter changed between calls (as scan is
        // below) only takes effect at the next play, while phases and sample position carry over.
        const auto block = voice->prepareUserBlock();
        std::vector<float> out;
        for (int i = 0; i < samples; ++i)
            out.push_back (userSample (*voice, block, frequency));
        return out;
    }

    Processor processor;
    Voice* voice = nullptr;
};
} // namespace

TEST (UserOscillator, EveryVpmTypePlaysASineAtShapeZero)
{
    // Each of the eight VPM types, at shape 0, must give a plain sine; types 4 and 5 give its tanh
    // instead.
    for (int type = 0; type < 8; ++type)
    {
        SCOPED_TRACE (type);
        UserRig rig;
        rig.set ("usertype", (float) type);
        rig.set ("usershape", 0.0f);
        rig.voice->startUserNote();

        const auto out = rig.play (200, 480.0f); // a hundredth of a cycle per sample
        const bool fat = type == 4 || type == 5;
        for (int i = 0; i < (int) out.size(); ++i)
        {
            // The phase advances before the output is read, so sample i lies at (i + 1) hundredths
            // of a cycle: i = 0 gives sin(2π·0.01).
            const float sine = std::sin ((float) (juce::MathConstants<double>::twoPi * (double) (i + 1) * 0.01));
            ASSERT_NEAR (out[(size_t) i], fat ? std::tanh (sine) : sine, 2.0e-5f) << i;
        }
    }
}

TEST (UserOscillator, VpmShapeChangesTheTone)
{
    UserRig rig;
    rig.set ("usershape", 1.0f);
    rig.voice->startUserNote();
    const auto out = rig.play (50, 480.0f);
    // out[10] is at phase 0.11 cycles; at shape 1 it must differ from the sine there by more than
    // 0.1.
    EXPECT_GT (std::abs (out[10] - std::sin ((float) (juce::MathConstants<double>::twoPi * 0.11))), 0.1f);
}

TEST (UserOscillator, WavEngineIsSilentWithoutAWav)
{
    UserRig rig;
    rig.set ("userengine", 1.0f);
    rig.voice->startUserNote();
    for (auto u : rig.play (100, 440.0f))
        EXPECT_EQ (u, 0.0f);
    // Without a WAV the phase is not moved either.
    EXPECT_EQ (rig.voice->userPhase[0], 0.0);

    // One sample is not enough to play.
    rig.startWith (makeAsset (1, [] (int) { return 1.0f; }));
    for (auto u : rig.play (10, 440.0f))
        EXPECT_EQ (u, 0.0f);
}

struct FrameCase
{
    int n;
    int cycle;
    int cycleLength;
    int lastFrame;
};

TEST (UserOscillator, WavetableFrames)
{
    // Each case is {samples, cycle, cycle length, last frame}. Cycle 1 cuts 256-sample frames:
    // 10000 / 256 gives 39 whole frames, so frames 0 to 38. Cycle 4 gives 2048, four whole frames
    // in 10000; cycle 3 gives 1024, two frames in 2048; cycle 0, or a cycle longer than the file,
    // plays the whole file as one frame.
    const FrameCase cases[]{
        {10000, 0, 10000, 0}, {1000, 4, 1000, 0}, {10000, 1, 256, 38}, {10000, 4, 2048, 3}, {2048, 3, 1024, 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.n) + " samples, cycle " + juce::String (c.cycle));
        UserRig rig;
        rig.set ("userengine", 1.0f);
        rig.set ("cycle", (float) c.cycle);
        rig.startWith (makeAsset (c.n, [] (int) { return 0.0f; }));
        const auto block = rig.voice->prepareUserBlock();
        EXPECT_EQ (block.cycleLength, c.cycleLength);
        EXPECT_EQ (block.lastFrame, c.lastFrame);
    }
}

TEST (UserOscillator, ScanSelectsAndCrossfadesFrames)
{
    // 256-sample frames, each holding its own index / 100; the last 16 samples are never played.
    UserRig rig;
    rig.set ("userengine", 1.0f);
    rig.set ("cycle", 1.0f);
    // Samples from frame 39 on hold 9, so any output of 9 would show the partial tail being
    // played.
    rig.startWith (makeAsset (10000, [] (int i) { return i >= 39 * 256 ? 9.0f : (float) (i / 256) / 100.0f; }));

    rig.set ("scan", 1.0f);
    // At scan 1 the last whole frame, 38, plays; every sample in it is 0.38, so the output is
    // constant at any frequency.
    for (auto u : rig.play (1000, 997.0f))
        ASSERT_FLOAT_EQ (u, 0.38f);

    rig.set ("scan", 0.5f); // frame 19 of 38, exactly
    for (auto u : rig.play (100, 997.0f))
        ASSERT_FLOAT_EQ (u, 0.19f);

    rig.set ("scan", 0.25f); // 9.5: halfway between frames 9 and 10
    for (auto u : rig.play (100, 997.0f))
        ASSERT_NEAR (u, 0.095f, 1.0e-6f);
}

TEST (UserOscillator, WholeWavCycleInterpolatesAndWrapsToItsStart)
{
    UserRig rig;
    rig.set ("userengine", 1.0f);
    rig.startWith (makeAsset (4, [] (int i) { return (float) i; }));
    // 48000 / 4 Hz moves a quarter of a sample per output sample through the 4-sample cycle.
    const auto out = rig.play (16, 3000.0f);
    // Position 0.25 after one sample; after four it is 1.0, exactly sample 1.
    EXPECT_FLOAT_EQ (out[0], 0.25f);
    EXPECT_FLOAT_EQ (out[3], 1.0f);
    // Sample 13 is at position 14 / 4 = 3.5, halfway from sample 3 back to sample 0, so 3 - 0.5 ·
    // 3 = 1.5.
    EXPECT_FLOAT_EQ (out[13], 3.0f - 0.5f * 3.0f); // between the last sample and the first again
}

struct LoopPointCase
{
    int n;
    float samplestart, loopstart, loopend;
    int start, loopStart, loopEnd, crossfade;
};

TEST (UserOscillator, SampleAndLoopPoints)
{
    // Each case is {samples, samplestart, loopstart, loopend, then the expected start, loop start,
    // loop end and crossfade}. The crossfade is a quarter of the loop length rounded down, at most
    // 128: 400 gives 100, 502 gives 125, 511 gives 127, 4 gives 1 and 3 gives 0. A loop start
    // below the start point is raised to it; an end at or below the loop start gives a 2-sample
    // loop.
    const LoopPointCase cases[]{
        {1001, 0.0f, 0.1005f, 0.5f, 0, 100, 500, 100}, // a quarter of 400
        {10001, 0.0f, 0.0f, 1.0f, 0, 0, 10001, 128},   // long loops fade over 128
        {1001, 0.0f, 0.5f, 0.3f, 0, 500, 502, 0},      // end at or below start: 2 samples
        {1001, 0.5f, 0.1f, 1.0f, 499, 499, 1001, 125}, // loop start follows the start point
        {1000, 0.0f, 0.0f, 0.0045f, 0, 0, 4, 1},       // the shortest crossfaded loop
        {1000, 0.0f, 0.0f, 0.0035f, 0, 0, 3, 0},       // 3 samples: no crossfade
        {1000, 0.0f, 0.0f, 0.5115f, 0, 0, 511, 127},   {1000, 0.0f, 0.0f, 0.5125f, 0, 0, 512, 128},
        {1000, 1.0f, 1.0f, 1.0f, 998, 998, 1000, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.n) + ": " + juce::String (c.samplestart) + " " + juce::String (c.loopstart) + " " +
                      juce::String (c.loopend));
        UserRig rig;
        rig.set ("samplestart", c.samplestart);
        rig.set ("loopstart", c.loopstart);
        rig.set ("loopend", c.loopend);
        rig.startWith (makeAsset (c.n, [] (int) { return 0.0f; }));
        const auto block = rig.voice->prepareUserBlock();
        EXPECT_EQ (block.start, c.start);
        EXPECT_EQ (block.loopStart, c.loopStart);
        EXPECT_EQ (block.loopEnd, c.loopEnd);
        EXPECT_EQ (block.crossfade, c.crossfade);
    }
}

namespace
{
// A ramp WAV played one sample per output sample.
std::vector<float> playRamp (UserRig& rig, int n, bool loop, int samples)
{
    // The asset is at the makeAsset default of 48000 Hz, and root 69 is the 440 Hz played, so each
    // output sample moves the position by one sample of the ramp.
    rig.set ("userengine", 1.0f);
    rig.set ("importmode", 1.0f);
    rig.set ("loop", loop ? 1.0f : 0.0f);
    rig.set ("root", 69.0f);
    rig.startWith (makeAsset (n, [] (int i) { return (float) i; }));
    return rig.play (samples, 440.0f);
}
} // namespace

TEST (UserOscillator, LoopCrossfadesIntoWhatFollowsItsStart)
{
    UserRig rig;
    rig.set ("loopstart", 0.1f);
    rig.set ("loopend", 0.5f);
    const auto out = playRamp (rig, 1001, true, 1000); // loop 100..500, crossfade 100

    EXPECT_FLOAT_EQ (out[400], 400.0f); // the fade begins after loop end - xf
    // During the fade the output mixes the ramp with what follows the loop start: at 450 the fade
    // is half done, and loop start 100 + (450 - 400) gives 150.
    EXPECT_NEAR (out[450], 0.5f * 450.0f + 0.5f * 150.0f, 1.0e-3f);
    EXPECT_NEAR (out[499], 0.01f * 499.0f + 0.99f * 199.0f, 1.0e-3f);
    // The wrap lands at loop start + crossfade, the point the faded-in source had reached, so the
    // ramp stays continuous.
    EXPECT_FLOAT_EQ (out[500], 200.0f); // wrapped to loop start + xf
    EXPECT_FLOAT_EQ (out[501], 201.0f);
    // The second pass runs 200 to 400 unfaded, then fades again; output 800 is the next wrap back
    // to 200.
    EXPECT_FLOAT_EQ (out[700], 400.0f); // the second pass
    EXPECT_FLOAT_EQ (out[800], 200.0f);
}

TEST (UserOscillator, TwoSampleLoopWrapsWithoutCrossfade)
{
    UserRig rig;
    rig.set ("loopstart", 0.5f);
    rig.set ("loopend", 0.0f);
    rig.set ("samplestart", 0.5f);
    const auto out = playRamp (rig, 1001, true, 6); // start 499, loop 500..502
    // The start, 499, lies before the loop [500, 502), so it plays once and is never revisited.
    EXPECT_EQ (out, (std::vector<float>{499.0f, 500.0f, 501.0f, 500.0f, 501.0f, 500.0f}));
}

TEST (UserOscillator, SampleWithoutLoopEndsInSilenceAndRestartsAtTheStart)
{
    UserRig rig;
    rig.set ("samplestart", 0.5f);
    const auto out = playRamp (rig, 102, false, 60); // start 50
    EXPECT_EQ (out[0], 50.0f);
    // 101 is the last sample; after it the output is silent and the position rests at the sample
    // count, 102.
    EXPECT_EQ (out[51], 101.0f);
    EXPECT_EQ (out[52], 0.0f);
    EXPECT_EQ (out[59], 0.0f);
    EXPECT_EQ (rig.voice->samplePos, 102.0);

    rig.voice->startUserNote();
    // A new note restarts at the start point.
    EXPECT_EQ (rig.play (1, 440.0f)[0], 50.0f);
}

TEST (UserOscillator, RootNotePlaysAtTheRecordedSpeed)
{
    UserRig rig;
    rig.set ("userengine", 1.0f);
    rig.set ("importmode", 1.0f);
    rig.set ("root", 60.0f);
    rig.startWith (makeAsset (
        100000, [] (int) { return 0.0f; }, 44100.0));
    const auto middleC = (float) juce::MidiMessage::getMidiNoteInHertz (60, 440.0);

    // At the root note the position must advance by asset rate over output rate, 44100 / 48000,
    // per output sample; step is that amount per hertz.
    const double step = (44100.0 / 48000.0) / juce::MidiMessage::getMidiNoteInHertz (60, 440.0);
    EXPECT_NEAR (step * (double) middleC, 44100.0 / 48000.0, 1.0e-7);

    rig.play (1001, middleC);
    EXPECT_NEAR (rig.voice->samplePos, 1001.0 * step * (double) middleC, 1.0e-9);

    rig.voice->startUserNote();
    // The restart put the position back at 0, so doubling the frequency must exactly double the
    // distance covered.
    rig.play (1001, 2.0f * middleC);
    EXPECT_NEAR (rig.voice->samplePos, 1001.0 * step * 2.0 * (double) middleC, 1.0e-9);
}

// Whole-processor behaviour of the WAV store around sounding notes.
TEST (UserOscillator, ReplacedWavPlaysOnUntilTheNoteEndsAndIsFreedOnlyByCollect)
{
    Rig rig;
    // A short release lets the voice finish within one block after note off.
    rig.set ("release", 0.005f);
    auto& store = rig.processor->mediaStore;
    ASSERT_TRUE (rig.processor->loadBytes (makeSilentWav (1, 44100.0, 1000), "old.wav"));
    std::weak_ptr<const UserAsset> old = store.currentAsset();

    rig.noteOn (1, 60);
    rig.render (blockSize);
    auto* voice = dynamic_cast<Voice*> (rig.processor->engine.getVoice (0));
    ASSERT_TRUE (voice->isVoiceActive());
    EXPECT_EQ (voice->asset, old.lock());

    ASSERT_TRUE (rig.processor->loadBytes (makeSilentWav (1, 44100.0, 2000), "new.wav"));
    // collect cannot free the old asset yet: the sounding voice still holds it.
    store.collect();
    EXPECT_FALSE (old.expired());
    EXPECT_EQ (voice->asset, old.lock()); // the sounding note keeps its WAV

    rig.noteOff (1, 60);
    rig.render (blockSize);
    EXPECT_FALSE (voice->isVoiceActive());
    EXPECT_EQ (voice->asset, nullptr);
    EXPECT_FALSE (old.expired()); // released on the audio thread, but not freed there

    store.collect();
    // Only collect frees it, once nothing holds it any more.
    EXPECT_TRUE (old.expired());

    // The next note plays the new WAV.
    rig.noteOn (1, 62);
    rig.render (blockSize);
    Voice* next = nullptr;
    // The note may land on any voice, so the one playing note 62 is searched for.
    for (int i = 0; i < rig.processor->engine.getNumVoices(); ++i)
        if (rig.processor->engine.getVoice (i)->getCurrentlyPlayingNote() == 62)
            next = dynamic_cast<Voice*> (rig.processor->engine.getVoice (i));
    ASSERT_NE (next, nullptr);
    EXPECT_EQ (next->asset, store.currentAsset());
}

// Another thread inside the store (publishing, collecting or copying the current WAV) keeps
// no note from its WAV, and the note start does not wait for it.
TEST (UserOscillator, BusyStoreAtNoteStartStillGivesTheNoteItsWav)
{
    Rig rig;
    ASSERT_TRUE (rig.processor->loadBytes (makeSilentWav (1, 44100.0, 1000), "busy.wav"));

    std::atomic<bool> locked{false}, release{false};
    // The helper thread takes the store's lock and holds it until release is set, and the main
    // thread waits until it has.
    std::thread holder (
        [&]
        {
            const juce::ScopedLock guard (rig.processor->mediaStore.lock);
            locked = true;
            while (!release.load())
                std::this_thread::yield();
        });
    while (!locked.load())
        std::this_thread::yield();

    // If the note start waited on the lock this would hang, since release is only set after render
    // returns.
    rig.noteOn (1, 60);
    rig.render (blockSize);
    release = true;
    holder.join();

    auto* voice = dynamic_cast<Voice*> (rig.processor->engine.getVoice (0));
    ASSERT_TRUE (voice->isVoiceActive());
    EXPECT_EQ (voice->asset, rig.processor->mediaStore.currentAsset());
    EXPECT_NE (voice->asset, nullptr);
}

// WAVs published from another thread while notes start and stop: the audio side never
// frees an asset, and once the notes end collect leaves only the current one.
TEST (UserOscillator, PublishingWhileNotesStartKeepsEveryAssetAliveUntilCollect)
{
    Rig rig;
    rig.set ("userengine", 1.0f);
    rig.set ("userlevel", 0.65f);
    rig.set ("release", 0.005f);
    auto& store = rig.processor->mediaStore;
    // 500 frames of a ramp repeating every 50 samples, loaded again and again by the loader thread
    // so that each publish retires the last.
    const auto wav = makeWav (1, 44100.0, 16, 500, [] (int, int n) { return (float) (n % 50) / 50.0f; });

    std::atomic<bool> stop{false};
    std::thread loader (
        [&]
        {
            while (!stop.load())
                rig.processor->loadBytes (wav, "loop.wav");
        });

    for (int i = 0; i < 200; ++i)
    {
        rig.noteOn (1, 40 + i % 40);
        // From the ninth note on, each iteration releases the note started eight iterations
        // before, so up to nine notes overlap.
        if (i >= 8)
            rig.noteOff (1, 40 + (i - 8) % 40);
        rig.render (64);
        if (i % 10 == 0)
            store.collect();
    }

    stop = true;
    loader.join();

    // Stopping every note without a tail lets the last collect free every retired asset.
    rig.processor->engine.allNotesOff (0, false);
    rig.render (64);
    store.collect();
    EXPECT_TRUE (store.retired.empty());
    EXPECT_NE (store.currentAsset(), nullptr);
}

namespace
{
// One configuration of the chunk test: a label, the parameters to set and whether a WAV is loaded.
struct BlockCase
{
    const char* what;
    std::vector<std::pair<const char*, float>> parameters;
    bool wav;
};

// A gliding frequency, so that no chunk has a constant one.
float glidingFrequency (int i)
{
    // Rises by 0.37 Hz per sample, from 220 Hz to about 1330 Hz over 3000 samples.
    return 220.0f + 0.37f * (float) i;
}
} // namespace

// The voice renders the USER oscillator a chunk at a time and, at level 0, only moves its state on;
// both must agree with the sample-by-sample oscillator: the same samples (the feedback types
// exactly, being chaotic), the same phases, position and noise draws afterwards.
TEST (UserOscillator, ChunksAndSkipsAgreeWithSampleBySample)
{
    std::vector<BlockCase> cases;
    for (int type = 0; type < 8; ++type)
        cases.push_back ({"VPM type", {{"usertype", (float) type}, {"usershape", 0.8f}}, false});
    cases.push_back ({"wavetable", {{"userengine", 1.0f}, {"cycle", 1.0f}, {"scan", 0.3f}}, true});
    cases.push_back ({"sample, loop", {{"userengine", 1.0f}, {"importmode", 1.0f}, {"loop", 1.0f}, {"loopend", 0.3f}}, true});
    cases.push_back ({"sample, one shot", {{"userengine", 1.0f}, {"importmode", 1.0f}, {"samplestart", 0.8f}}, true});

    constexpr int total = 3000;
    std::vector<float> frequency;
    for (int i = 0; i < total; ++i)
        frequency.push_back (glidingFrequency (i));

    for (size_t c = 0; c < cases.size(); ++c)
    {
        SCOPED_TRACE (juce::String (cases[c].what) + " " + juce::String ((int) c));
        UserRig bySample, byChunk, skipped;
        for (auto* rig : {&bySample, &byChunk, &skipped})
        {
            for (const auto& [id, value] : cases[c].parameters)
                rig->set (id, value);
            if (cases[c].wav)
                rig->startWith (makeAsset (
                    5000, [] (int i) { return std::sin ((float) i * 0.05f) * 0.8f; }, 44100.0));
            else
                rig->voice->startUserNote();
            // The seed is set after the note starts, so all three rigs make the same noise draws
            // from here on.
            rig->voice->random.setSeed (1234);
        }

        // The rigs share their parameters and asset contents, so one block serves all three.
        const auto block = bySample.voice->prepareUserBlock();
        std::vector<float> expected, chunked ((size_t) total);
        for (int i = 0; i < total; ++i)
            expected.push_back (userSample (*bySample.voice, block, frequency[(size_t) i]));
        for (int done = 0; done < total; done += 64)
        {
            // 3000 = 46 · 64 + 56, so the last chunk is 56 samples.
            const int n = juce::jmin (64, total - done);
            byChunk.voice->renderUser (block, frequency.data() + done, chunked.data() + done, n);
            skipped.voice->skipUser (block, frequency.data() + done, n, false);
        }

        // Cases 1 and 4 are VPM types 1 and 4, the feedback types; they must match bit for bit,
        // because a tiny difference would grow.
        const bool chaotic = !cases[c].wav && (c == 1 || c == 4);
        for (int i = 0; i < total; ++i)
        {
            if (chaotic)
                ASSERT_EQ (chunked[(size_t) i], expected[(size_t) i]) << i;
            else
                ASSERT_NEAR (chunked[(size_t) i], expected[(size_t) i], 2.0e-6f) << i;
        }

        for (auto* rig : {&byChunk, &skipped})
        {
            for (int phase = 0; phase < 2; ++phase)
                EXPECT_NEAR (rig->voice->userPhase[phase], bySample.voice->userPhase[phase], 1.0e-12);
            EXPECT_EQ (rig->voice->samplePos, bySample.voice->samplePos);
            EXPECT_EQ (rig->voice->random.getSeed(), bySample.voice->random.getSeed());
        }
        if (!cases[c].wav)
        {
            // vpmPrevOut keeps the last output the VPM types feed back.
            EXPECT_EQ (byChunk.voice->vpmPrevOut, expected.back());
        }
    }
}
