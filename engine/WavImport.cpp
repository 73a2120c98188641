#include "common/RegularFile.h"
#include "engine/Processor.h"

#include <cmath>
#include <juce_audio_formats/juce_audio_formats.h>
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
