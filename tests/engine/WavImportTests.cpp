#include "EngineTestSupport.h"
#include "support/HandWrittenWav.h"
#include "support/NonRegularFiles.h"
#include "support/PrivateFolder.h"

#include <limits>

using namespace enginetest;
using testsupport::handWrittenWav;

namespace
{
const juce::String invalidWav = "Invalid WAV: mono/stereo, up to 30 s, 8-192 kHz";

juce::String loadedText (const juce::String& name, const char* seconds)
{
    return name + " " + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x94")) + " " + seconds + " s (mono)";
}
} // namespace

namespace
{
// The bytes of a WAV with its last `missing` bytes cut off; the header still counts them.
juce::MemoryBlock truncatedWav (juce::MemoryBlock bytes, size_t missing)
{
    bytes.setSize (bytes.getSize() - missing);
    return bytes;
}

// The WAV with a "smpl" chunk appended that declares `length` bytes, holds 40 and counts
// as many sample loops as it could.
juce::MemoryBlock withSamplerChunk (juce::MemoryBlock bytes, juce::uint32 length)
{
    juce::MemoryOutputStream out (bytes, true);
    out.write ("smpl", 4);
    out.writeInt ((int) length);
    for (int i = 0; i < 7; ++i)
        out.writeInt (0);
    out.writeInt (0x7fffffff);
    out.writeInt (0);
    out.writeInt (0);
    out.flush();
    const auto riffSize = juce::ByteOrder::swapIfBigEndian ((juce::uint32) bytes.getSize() - 8);
    bytes.copyFrom (&riffSize, 4, 4);
    return bytes;
}

// A 16-bit WAVE_FORMAT_EXTENSIBLE file of the given channel count and channel mask, 4 frames.
juce::MemoryBlock extensibleWav (int channels, int channelMask)
{
    const int frames = 4;
    const int blockAlign = 2 * channels;
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.write ("RIFF", 4);
    out.writeInt (4 + 8 + 40 + 8 + frames * blockAlign);
    out.write ("WAVEfmt ", 8);
    out.writeInt (40);
    out.writeShort ((short) 0xfffe);
    out.writeShort ((short) channels);
    out.writeInt (44100);
    out.writeInt (44100 * blockAlign);
    out.writeShort ((short) blockAlign);
    out.writeShort (16);
    out.writeShort (22);
    out.writeShort (16);
    out.writeInt (channelMask);
    // KSDATAFORMAT_SUBTYPE_PCM
    const unsigned char pcm[] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
    out.write (pcm, sizeof (pcm));
    out.write ("data", 4);
    out.writeInt (frames * blockAlign);
    for (int i = 0; i < frames * channels; ++i)
        out.writeShort (1000);
    out.flush();
    return block;
}

// An RF64 file of 16-bit mono frames whose ds64 chunk declares the given data length.
juce::MemoryBlock rf64Wav (juce::int64 dataLength, int frames)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.write ("RF64", 4);
    out.writeInt (-1);
    out.write ("WAVEds64", 8);
    out.writeInt (28);
    out.writeInt64 (4 + 36 + 24 + 8 + 2 * frames);
    out.writeInt64 (dataLength);
    out.writeInt64 (frames);
    out.writeInt (0);
    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort (1);
    out.writeInt (44100);
    out.writeInt (88200);
    out.writeShort (2);
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt (-1);
    out.writeRepeatedByte (0, (size_t) (2 * frames));
    out.flush();
    return block;
}
} // namespace

struct RejectionCase
{
    const char* what;
    std::function<juce::MemoryBlock()> bytes;
    juce::String message;
};

// Every refusal sets its own message and leaves the previously loaded WAV current.
TEST (WavImport, RejectionsKeepTheCurrentWav)
{
    const std::vector<RejectionCase> cases{
        {"empty", [] { return juce::MemoryBlock(); }, "WAV rejected: 16 MB maximum"},
        {"over 16 MB", [] { return juce::MemoryBlock (16777217, true); }, "WAV rejected: 16 MB maximum"},
        {"not a WAV", [] { return juce::MemoryBlock ("hello, world", 12); }, invalidWav},
        {"1 frame", [] { return makeSilentWav (1, 44100.0, 1); }, invalidWav},
        {"31 s", [] { return makeSilentWav (1, 8000.0, 8000 * 31); }, invalidWav},
        {"6000 Hz", [] { return makeSilentWav (1, 6000.0, 100); }, invalidWav},
        {"3 channels", [] { return makeSilentWav (3, 44100.0, 100); }, invalidWav},
        {"8 channels", [] { return makeSilentWav (8, 44100.0, 100); }, invalidWav},
        {"infinite sample",
         [] { return makeWav (1, 44100.0, 32, 10, [] (int, int n) { return n == 5 ? std::numeric_limits<float>::infinity() : 0.1f; }); },
         "WAV rejected: invalid samples"},
        {"NaN sample",
         [] {
             return makeWav (2, 44100.0, 32, 10,
                             [] (int c, int n) { return c == 1 && n == 9 ? std::numeric_limits<float>::quiet_NaN() : 0.1f; });
         },
         "WAV rejected: invalid samples"},
        // The header promises more frames than the data chunk holds: JUCE would read the rest as silence.
        {"data cut in half", [] { return truncatedWav (makeSilentWav (1, 44100.0, 1000), 1000); }, "Could not read WAV"},
        {"data one byte short", [] { return truncatedWav (makeSilentWav (2, 44100.0, 1000), 1); }, "Could not read WAV"},
        {"29 s header, 10 bytes of data", [] { return truncatedWav (makeSilentWav (1, 44100.0, 44100 * 29), 2 * 44100 * 29 - 10); },
         "Could not read WAV"},
        // WAVE_FORMAT_EXTENSIBLE with more channels than its channel mask names: refused before
        // JUCE builds a channel layout of hundreds of channel types.
        {"extensible, 300 channels", [] { return extensibleWav (300, 0x4); }, invalidWav},
        {"extensible, 3 channels", [] { return extensibleWav (3, 0x7); }, invalidWav},
        // A sampler chunk whose length runs past the end: JUCE would copy and walk 16 MB of loops.
        {"sampler chunk past the end", [] { return withSamplerChunk (makeSilentWav (1, 44100.0, 100), 16777216); }, invalidWav},
        // Depths JUCE's reader makes a reader for but does not decode: its read reports
        // success and leaves the samples unwritten.
        {"12-bit mono", [] { return handWrittenWav (1, 1, 12, 2, 100); }, invalidWav},
        {"12-bit stereo", [] { return handWrittenWav (1, 2, 12, 3, 100); }, invalidWav},
        {"4-bit stereo", [] { return handWrittenWav (1, 2, 4, 1, 100); }, invalidWav},
        {"20-bit mono", [] { return handWrittenWav (1, 1, 20, 3, 100); }, invalidWav},
        {"16-bit float", [] { return handWrittenWav (3, 1, 16, 2, 100); }, invalidWav},
        {"24-bit float", [] { return handWrittenWav (3, 2, 24, 6, 100); }, invalidWav},
        {"64-bit float", [] { return handWrittenWav (3, 1, 64, 8, 100); }, invalidWav},
        // The reader adds the data length to its position: this one would overflow the sum.
        {"RF64, data length INT64_MAX", [] { return rf64Wav (std::numeric_limits<juce::int64>::max(), 100); }, invalidWav},
        {"RF64, data length INT64_MAX - 1", [] { return rf64Wav (std::numeric_limits<juce::int64>::max() - 1, 100); }, invalidWav},
    };

    Processor processor;
    ASSERT_TRUE (processor.loadBytes (makeSilentWav (1, 44100.0, 100), "old.wav"));
    const auto old = processor.mediaStore.currentAsset();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_FALSE (processor.loadBytes (c.bytes(), "new.wav"));
        EXPECT_EQ (status (processor), c.message);
        EXPECT_EQ (processor.mediaStore.currentAsset(), old);
        EXPECT_TRUE (processor.mediaStore.retired.empty());
    }
}

struct BoundaryCase
{
    int channels;
    double sampleRate;
    int frames;
    bool accepted;
};

TEST (WavImport, AcceptsTheBoundsThemselves)
{
    const BoundaryCase cases[]{
        {1, 8000.0, 2, true},         {2, 192000.0, 2, true},  {1, 44100.0, 1323000, true},
        {1, 44100.0, 1323001, false}, {1, 7999.0, 100, false}, {1, 192001.0, 100, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, " + juce::String (c.frames) + " frames");
        Processor processor;
        EXPECT_EQ (processor.loadBytes (makeSilentWav (c.channels, c.sampleRate, c.frames), "b.wav"), c.accepted);
        EXPECT_EQ (processor.mediaStore.currentAsset() != nullptr, c.accepted);
    }
}

struct MixCase
{
    const char* what;
    int channels;
    int bits;
    float left, right, expected;
};

TEST (WavImport, MixesToMonoAndClamps)
{
    const MixCase cases[]{
        {"16-bit stereo", 2, 16, 0.8f, 0.6f, 0.7f},
        {"float stereo", 2, 32, 1.0f, 0.5f, 0.75f},
        {"float mono over +1", 1, 32, 1.5f, 0.0f, 1.0f},
        {"float mono under -1", 1, 32, -1.5f, 0.0f, -1.0f},
        {"float stereo mix over +1", 2, 32, 1.5f, 1.5f, 1.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Processor processor;
        const auto bytes = makeWav (c.channels, 48000.0, c.bits, 4, [&] (int ch, int) { return ch == 0 ? c.left : c.right; });
        ASSERT_TRUE (processor.loadBytes (bytes, "mix.wav"));

        const auto asset = processor.mediaStore.currentAsset();
        ASSERT_NE (asset, nullptr);
        EXPECT_EQ (asset->buffer.getNumChannels(), 1);
        ASSERT_EQ (asset->buffer.getNumSamples(), 4);
        EXPECT_NEAR (asset->buffer.getSample (0, 2), c.expected, c.bits == 16 ? 1.0e-4 : 1.0e-7);
        EXPECT_EQ (asset->sampleRate, 48000.0);
        EXPECT_EQ (asset->wavData, bytes);
        EXPECT_EQ (asset->name, "mix.wav");
    }
}

TEST (WavImport, StatusNamesTheFileAndItsDuration)
{
    Processor processor;
    EXPECT_EQ (status (processor), "No WAV loaded");

    ASSERT_TRUE (processor.loadBytes (makeSilentWav (1, 44100.0, 66150), "pad.wav"));
    EXPECT_EQ (status (processor), loadedText ("pad.wav", "1.50"));

    ASSERT_TRUE (processor.loadBytes (makeSilentWav (2, 44100.0, 88200), "two.wav"));
    EXPECT_EQ (status (processor), loadedText ("two.wav", "2.00"));
}

TEST (MediaStore, PublishRetiresAndCollectFreesOnlyUnheldAssets)
{
    MediaStore store;
    store.publish (nullptr);
    EXPECT_TRUE (store.retired.empty());

    auto first = std::make_shared<UserAsset>();
    std::weak_ptr<const UserAsset> firstWatch = first;
    store.publish (std::move (first));
    EXPECT_TRUE (store.retired.empty());

    // A voice still holds the first asset when the second replaces it.
    auto held = store.currentAsset();
    store.publish (std::make_shared<UserAsset>());
    ASSERT_EQ (store.retired.size(), 1u);
    EXPECT_EQ (store.retired.front(), held);

    store.collect();
    EXPECT_EQ (store.retired.size(), 1u);

    held.reset();
    EXPECT_FALSE (firstWatch.expired());
    store.collect();
    EXPECT_TRUE (store.retired.empty());
    EXPECT_TRUE (firstWatch.expired());

    store.publish (nullptr);
    EXPECT_EQ (store.currentAsset(), nullptr);
    EXPECT_EQ (store.retired.size(), 1u);
}

namespace
{
void waitForJobs (Processor& processor)
{
    // The bound only stops a hang (a sanitizer build on a busy machine decodes slowly).
    const auto deadline = juce::Time::getMillisecondCounter() + 30000;
    while (processor.threadPool.getNumJobs() > 0 && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (1);
    ASSERT_EQ (processor.threadPool.getNumJobs(), 0);
}

// Runs the processor's pending asynchronous update now (as the message loop would).
void deliverAsyncUpdate (Processor& processor)
{
    ((juce::AsyncUpdater&) processor).handleUpdateNowIfNeeded();
}
} // namespace

struct ImportModeCase
{
    int frames;
    float levelBefore;
    float expectedMode;
    float expectedLevel;
};

// A WAV chosen in the editor switches the USER engine to it, picks the import mode by duration
// (over 0.1 s plays as a sample) and raises a level of zero.
TEST (WavImport, LoadFileSetsTheUserParameters)
{
    const ImportModeCase cases[]{
        {4410, 0.0f, 0.0f, 0.65f},
        {4411, 0.0f, 1.0f, 0.65f},
        {4411, 0.3f, 1.0f, 0.3f},
    };

    const auto file = testsupport::freshFolder ("wav").getChildFile ("chosen.wav");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.frames);
        const auto bytes = makeSilentWav (1, 44100.0, c.frames);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        Processor processor;
        set (processor, "userlevel", c.levelBefore);
        set (processor, "importmode", 1.0f - c.expectedMode);

        processor.loadFile (file);
        waitForJobs (processor);
        deliverAsyncUpdate (processor);

        EXPECT_EQ (raw (processor, "userengine"), 1.0f);
        EXPECT_EQ (raw (processor, "importmode"), c.expectedMode);
        EXPECT_FLOAT_EQ (raw (processor, "userlevel"), c.expectedLevel);
        EXPECT_TRUE (status (processor).startsWith (file.getFileName()));
    }
}

TEST (WavImport, LoadFileReportsUnreadableAndEmptyFiles)
{
    Processor processor;
    ASSERT_TRUE (processor.loadBytes (makeSilentWav (1, 44100.0, 100), "old.wav"));
    const auto old = processor.mediaStore.currentAsset();

    const auto folder = testsupport::freshFolder ("wav");
    processor.loadFile (folder.getChildFile ("no-such-file.wav"));
    waitForJobs (processor);
    EXPECT_EQ (status (processor), "File inaccessible or too large");

    const auto empty = folder.getChildFile ("empty.wav");
    ASSERT_TRUE (empty.create());
    processor.loadFile (empty);
    waitForJobs (processor);
    EXPECT_EQ (status (processor), "WAV rejected: 16 MB maximum");

    EXPECT_EQ (processor.mediaStore.currentAsset(), old);

    // Neither failure switches the USER engine.
    deliverAsyncUpdate (processor);
    EXPECT_EQ (raw (processor, "userengine"), 0.0f);
}

TEST (WavImport, LoadFileSaysLoadingAtOnce)
{
    // The pool's only thread is held until the status has been read, so that the decode
    // cannot have finished first.
    juce::WaitableEvent release;
    Processor processor;
    const auto file = testsupport::freshFolder ("wav").getChildFile ("chosen.wav");
    const auto bytes = makeSilentWav (1, 44100.0, 100);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    processor.threadPool.addJob ([&release] { release.wait(); });
    processor.loadFile (file);
    EXPECT_EQ (status (processor), "Loading...");
    release.signal();
    waitForJobs (processor);
    EXPECT_EQ (status (processor), loadedText ("chosen.wav", "0.00"));
}

// A decode asked to stop ends before its next block, however much it has decoded: it
// publishes nothing and leaves the status as it was. Asked and never told to stop, the
// same decode loads every frame, across its block boundaries.
TEST (WavImport, StopRequestEndsTheDecodeBeforeItsNextBlock)
{
    // 200000 frames: four blocks of the decode, the last one partly filled.
    const int frames = 200000;
    const auto left = [] (int n) { return (float) n * 1.0e-6f; };
    const auto right = [] (int n) { return -0.01f * (float) (n % 7); };
    const auto bytes = makeWav (2, 44100.0, 32, frames, [&] (int channel, int n) { return channel == 0 ? left (n) : right (n); });

    for (const int stopAtAsk : {1, 2, 4})
    {
        SCOPED_TRACE (stopAtAsk);
        Processor processor;
        ASSERT_TRUE (processor.loadBytes (makeSilentWav (1, 44100.0, 100), "old.wav"));
        const auto old = processor.mediaStore.currentAsset();
        processor.mediaStore.message ("Loading...");

        int asks = 0;
        EXPECT_FALSE (processor.loadBytes (bytes, "new.wav", [&] { return ++asks == stopAtAsk; }));
        EXPECT_EQ (asks, stopAtAsk);
        EXPECT_EQ (processor.mediaStore.currentAsset(), old);
        EXPECT_EQ (status (processor), "Loading...");
    }

    Processor processor;
    int asks = 0;
    ASSERT_TRUE (processor.loadBytes (bytes, "new.wav",
                                      [&]
                                      {
                                          ++asks;
                                          return false;
                                      }));
    EXPECT_EQ (asks, 4);
    EXPECT_EQ (status (processor), loadedText ("new.wav", "4.54"));
    const auto asset = processor.mediaStore.currentAsset();
    ASSERT_NE (asset, nullptr);
    ASSERT_EQ (asset->buffer.getNumSamples(), frames);
    int wrong = 0;
    for (int n = 0; n < frames; ++n)
        if (asset->buffer.getSample (0, n) != left (n) / 2.0f + right (n) / 2.0f && wrong++ == 0)
            ADD_FAILURE() << "first wrong frame " << n << ": " << asset->buffer.getSample (0, n);
    EXPECT_EQ (wrong, 0);
}

// The destructor asks the pool's running job to stop (ThreadPool::removeAllJobs with
// interruption, then a wait): a file being imported stops at the next block of its decode
// instead of keeping the destructor waiting for the whole file. The import of this file
// takes 44 blocks; the stop request follows the start of the job at once.
TEST (WavImport, RunningImportStopsWhenThePoolAsksItsJobToExit)
{
    // 30 s of silent 16-bit stereo at 96 kHz.
    const int frames = 2880000;
    juce::MemoryBlock bytes;
    {
        juce::MemoryOutputStream out (bytes, false);
        out.write ("RIFF", 4);
        out.writeInt (36 + frames * 4);
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1);
        out.writeShort (2);
        out.writeInt (96000);
        out.writeInt (96000 * 4);
        out.writeShort (4);
        out.writeShort (16);
        out.write ("data", 4);
        out.writeInt (frames * 4);
        out.writeRepeatedByte (0, (size_t) frames * 4);
    }
    const auto file = testsupport::freshFolder ("wav").getChildFile ("long.wav");
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto startImport = [&file] (Processor& processor)
    {
        processor.loadFile (file);
        for (int i = 0; i < 10000000 && processor.threadPool.getNamesOfAllJobs (true).isEmpty(); ++i)
            juce::Thread::yield();
        ASSERT_EQ (processor.threadPool.getNamesOfAllJobs (true).size(), 1);
    };

    Processor processor;
    ASSERT_TRUE (processor.loadBytes (makeSilentWav (1, 44100.0, 100), "old.wav"));
    const auto old = processor.mediaStore.currentAsset();
    startImport (processor);
    ASSERT_TRUE (processor.threadPool.removeAllJobs (true, -1));
    EXPECT_EQ (status (processor), "Loading...");
    EXPECT_EQ (processor.mediaStore.currentAsset(), old);

    // Destroyed in the middle of an import (the sanitizer builds watch what the job touches).
    auto other = std::make_unique<Processor>();
    startImport (*other);
    other.reset();
}

#if TAVU_HAS_NON_REGULAR_FILES
// A named pipe would block the pool thread's open for ever (and every later import behind
// it); a link to /dev/zero would read until memory runs out. Both are refused at once.
TEST (WavImport, LoadFileRefusesPipesAndDevicesAtOnce)
{
    const auto folder = testsupport::freshFolder ("not-regular");
    const auto pipe = folder.getChildFile ("pipe.wav");
    const auto zero = folder.getChildFile ("zero.wav");
    ASSERT_TRUE (nonregular::makeFifo (pipe));
    ASSERT_TRUE (nonregular::makeZeroLink (zero));

    Processor processor;
    ASSERT_TRUE (processor.loadBytes (makeSilentWav (1, 44100.0, 100), "old.wav"));
    const auto old = processor.mediaStore.currentAsset();

    for (const auto& file : {pipe, zero})
    {
        SCOPED_TRACE (file.getFileName());
        processor.mediaStore.message ({});
        EXPECT_TRUE (nonregular::returnsPromptly ({pipe},
                                                  [&]
                                                  {
                                                      processor.loadFile (file);
                                                      while (processor.threadPool.getNumJobs() > 0)
                                                          juce::Thread::sleep (1);
                                                  }));
        EXPECT_EQ (status (processor), "File inaccessible or too large");
        EXPECT_EQ (processor.mediaStore.currentAsset(), old);
    }

    // The pool thread is free again: the next import goes through.
    const auto real = folder.getChildFile ("real.wav");
    const auto bytes = makeSilentWav (1, 44100.0, 4410);
    ASSERT_TRUE (real.replaceWithData (bytes.getData(), bytes.getSize()));
    processor.loadFile (real);
    waitForJobs (processor);
    EXPECT_EQ (status (processor), loadedText ("real.wav", "0.10"));
}
#endif

TEST (WavImport, ExtensibleMonoAndStereoLoad)
{
    for (const auto& [channels, mask] : {std::pair<int, int>{1, 0x4}, {1, 0}, {2, 0x3}, {2, 0}})
    {
        SCOPED_TRACE (juce::String (channels) + " channels, mask " + juce::String (mask));
        Processor processor;
        ASSERT_TRUE (processor.loadBytes (extensibleWav (channels, mask), "x.wav")) << status (processor);
        EXPECT_NEAR (processor.mediaStore.currentAsset()->buffer.getSample (0, 3), 1000.0f / 32768.0f, 1e-6f);
    }
}

TEST (WavImport, SamplerChunkWithinTheFileLoads)
{
    Processor processor;
    ASSERT_TRUE (processor.loadBytes (withSamplerChunk (makeSilentWav (1, 44100.0, 100), 40), "loops.wav")) << status (processor);
    EXPECT_EQ (processor.mediaStore.currentAsset()->buffer.getNumSamples(), 100);
}

struct DepthCase
{
    const char* what;
    std::function<juce::MemoryBlock()> bytes;
    float expected;
};

// Every depth the reader decodes is accepted, with the samples the file holds.
TEST (WavImport, DecodedDepthsLoadTheirSamples)
{
    const auto written = [] (int bits) { return makeWav (1, 44100.0, bits, 100, [] (int, int) { return 0.5f; }); };
    const DepthCase cases[]{
        {"8-bit", [&] { return written (8); }, 0.5f},
        {"16-bit", [&] { return written (16); }, 0.5f},
        {"24-bit", [&] { return written (24); }, 0.5f},
        {"32-bit float", [&] { return written (32); }, 0.5f},
        // 0x40404040 as a signed 32-bit integer, over 2^31.
        {"32-bit integer", [] { return handWrittenWav (1, 1, 32, 4, 100); }, (float) (0x40404040 / 2147483648.0)},
        {"RF64 16-bit", [] { return rf64Wav (200, 100); }, 0.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Processor processor;
        ASSERT_TRUE (processor.loadBytes (c.bytes(), "depth.wav")) << status (processor);
        const auto asset = processor.mediaStore.currentAsset();
        ASSERT_EQ (asset->buffer.getNumSamples(), 100);
        EXPECT_NEAR (asset->buffer.getSample (0, 50), c.expected, 1.0f / 128.0f);
    }
}
