#include "common/RegularFile.h"
#include "engine/Processor.h"

#include <cmath>
#include <juce_audio_formats/juce_audio_formats.h>
#include <limits>
#include <memory>

namespace
{
constexpr size_t maximumWavBytes = 16777216;
constexpr double minimumRate = 8000.0;
constexpr double maximumRate = 192000.0;
constexpr double maximumSeconds = 30.0;
constexpr int decodeBlockFrames = 65536;

const char* const invalidWavText = "Invalid WAV: mono/stereo, up to 30 s, 8-192 kHz";

// The WAV bytes as the reader sees them, noting a read that came up short: JUCE fills
// the frames that a data chunk promises but does not hold with silence.
class WavByteStream : public juce::MemoryInputStream
{
public:
    explicit WavByteStream (const juce::MemoryBlock& bytes) : juce::MemoryInputStream (bytes.getData(), bytes.getSize(), false) {}

    int read (void* destination, int maximumBytes) override
    {
        const int got = juce::MemoryInputStream::read (destination, maximumBytes);
        shortRead = shortRead || got < maximumBytes;
        return got;
    }

    bool shortRead = false;
};

constexpr int chunkName (const char (&name)[5])
{
    return (int) ((juce::uint32) (unsigned char) name[0] | (juce::uint32) (unsigned char) name[1] << 8 |
                  (juce::uint32) (unsigned char) name[2] << 16 | (juce::uint32) (unsigned char) name[3] << 24);
}

// Three things in a WAV header that JUCE's reader trusts, checked before the reader is made
// (the chunks are walked the way that reader walks them); false when any is found:
// - a format chunk that declares neither 1 nor 2 channels. For a WAVE_FORMAT_EXTENSIBLE
//   file the reader adds one channel type per channel that the channel mask leaves
//   unnamed, and for hundreds of channels runs past the last value of that enumeration;
//   only mono and stereo files are accepted anyway.
// - a metadata chunk that the reader copies into a block of its declared length, and
//   walks, whose length runs past the end of the bytes: a few damaged bytes would cost
//   gigabytes and minutes.
// - an RF64 data length so large that the reader's sum of it and its position overflows.
bool headerIsSafeForJuce (const juce::MemoryBlock& bytes)
{
    juce::MemoryInputStream in (bytes.getData(), bytes.getSize(), false);

    juce::uint64 end = 0;
    juce::int64 dataLength = 0;
    const int first = in.readInt();
    const bool rf64 = first == chunkName ("RF64");

    if (rf64)
        in.skipNextBytes (4);
    else if (first == chunkName ("RIFF"))
        end = (juce::uint32) in.readInt() + (juce::uint64) in.getPosition();
    else
        return true;

    const auto startOfRiff = in.getPosition();
    if (in.readInt() != chunkName ("WAVE"))
        return true;

    if (rf64 && in.readInt() == chunkName ("ds64"))
    {
        const auto length = (juce::uint32) in.readInt();
        if (length < 28)
            return true;

        const auto chunkEnd = in.getPosition() + length + (length & 1);
        end = (juce::uint64) in.readInt64() + (juce::uint64) startOfRiff;
        dataLength = in.readInt64();
        in.setPosition (chunkEnd);
    }

    while ((juce::uint64) in.getPosition() < end && !in.isExhausted())
    {
        const int type = in.readInt();
        const auto length = (juce::uint32) in.readInt();
        auto chunkEnd = in.getPosition() + length + (length & 1);

        const bool copiedWhole = type == chunkName ("bext") || type == chunkName ("smpl") || type == chunkName ("inst") ||
                                 type == chunkName ("INST") || type == chunkName ("cue ");
        if (copiedWhole && in.getPosition() + length > (juce::int64) bytes.getSize())
            return false;

        if (type == chunkName ("fmt "))
        {
            in.skipNextBytes (2);
            const int channels = in.readShort();
            if (channels != 1 && channels != 2)
                return false;
        }
        else if (type == chunkName ("data") && rf64 && dataLength > 0)
        {
            // The reader adds this length (and its pad byte) to its position in a signed
            // 64-bit sum: a length that overflows it cannot be read.
            if (dataLength > std::numeric_limits<juce::int64>::max() - 1 - in.getPosition())
                return false;
            chunkEnd = in.getPosition() + dataLength + (dataLength & 1);
        }

        in.setPosition (chunkEnd);
    }

    return true;
}

// The sample formats that JUCE's WAV reader decodes: 8-bit unsigned, 16-, 24- and 32-bit
// integers and 32-bit floats. It makes a reader for other bit depths too (12 bits, 4 bits,
// 16-bit floats, ...), then writes nothing when asked for their samples and still
// reports success.
bool readerDecodesSamples (const juce::AudioFormatReader& reader)
{
    if (reader.usesFloatingPointData)
        return reader.bitsPerSample == 32;
    return reader.bitsPerSample == 8 || reader.bitsPerSample == 16 || reader.bitsPerSample == 24 || reader.bitsPerSample == 32;
}
} // namespace

bool Processor::loadBytes (const juce::MemoryBlock& bytes, const juce::String& name, const std::function<bool()>& stopRequested)
{
    if (bytes.getSize() < 1 || bytes.getSize() > maximumWavBytes)
    {
        mediaStore.message ("WAV rejected: 16 MB maximum");
        return false;
    }

    if (!headerIsSafeForJuce (bytes))
    {
        mediaStore.message (invalidWavText);
        return false;
    }

    // The stream reads the caller's bytes in place; the format deletes it when it
    // cannot make a reader, the reader deletes it otherwise.
    juce::WavAudioFormat format;
    auto* stream = new WavByteStream (bytes);
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (stream, true));

    if (reader == nullptr || reader->sampleRate < minimumRate || reader->sampleRate > maximumRate || reader->lengthInSamples < 2 ||
        (double) reader->lengthInSamples > reader->sampleRate * maximumSeconds || reader->numChannels < 1 || reader->numChannels >= 3 ||
        !readerDecodesSamples (*reader))
    {
        mediaStore.message (invalidWavText);
        return false;
    }

    const int length = (int) reader->lengthInSamples;
    const int channelCount = (int) reader->numChannels;

    auto asset = std::make_shared<UserAsset>();
    asset->sampleRate = reader->sampleRate;
    asset->buffer.setSize (1, length);
    auto* mono = asset->buffer.getWritePointer (0);
    const auto divisor = (float) channelCount;

    // Decoded a block at a time, so that a stop request is answered within one block.
    // Only the sample reads count: the header reads may end short of a chunk's end.
    stream->shortRead = false;
    juce::AudioBuffer<float> decoded (channelCount, juce::jmin (length, decodeBlockFrames));

    for (int start = 0; start < length; start += decodeBlockFrames)
    {
        if (stopRequested != nullptr && stopRequested())
            return false;

        // Cleared first, so that a read that leaves samples unwritten cannot pass on
        // whatever the memory held.
        decoded.clear();
        const int count = juce::jmin (decodeBlockFrames, length - start);
        if (!reader->read (&decoded, 0, count, start, true, true) || stream->shortRead)
        {
            mediaStore.message ("Could not read WAV");
            return false;
        }

        for (int frame = 0; frame < count; ++frame)
        {
            float sum = 0.0f;
            for (int channel = 0; channel < channelCount; ++channel)
                sum = sum + decoded.getSample (channel, frame) / divisor;

            if (!std::isfinite (sum))
            {
                mediaStore.message ("WAV rejected: invalid samples");
                return false;
            }

            mono[start + frame] = juce::jlimit (-1.0f, 1.0f, sum);
        }
    }

    asset->wavData = bytes;
    asset->name = name;
    const double seconds = (double) length / asset->sampleRate;
    mediaStore.publish (std::move (asset));
    mediaStore.message (name + " " + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x94")) + " " + juce::String (seconds, 2) +
                        " s (mono)");
    return true;
}

void Processor::loadFile (const juce::File& file)
{
    mediaStore.message ("Loading...");

    threadPool.addJob (std::function<void()> (
        [this, file]
        {
            // The destructor asks the running job to stop; the import ends at the next block.
            const auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
            const std::function<bool()> stopRequested = [job] { return job->shouldExit(); };

            juce::MemoryBlock data;
            if (!RegularFile::read (file, (juce::int64) maximumWavBytes, data))
            {
                mediaStore.message ("File inaccessible or too large");
                return;
            }

            if (loadBytes (data, file.getFileName(), stopRequested))
                triggerAsyncUpdate();
        }));
}
