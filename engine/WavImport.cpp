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

const char* const invalidWavText = "Invalid WAV: mono/stereo, up to 30 s, 8-192 kHz";
} // namespace

bool Processor::loadBytes (const juce::MemoryBlock& bytes, const juce::String& name)
{
    if (bytes.getSize() < 1 || bytes.getSize() > maximumWavBytes)
    {
        mediaStore.message ("WAV rejected: 16 MB maximum");
        return false;
    }

    // The stream reads the caller's bytes in place; the format deletes it when it
    // cannot make a reader, the reader deletes it otherwise.
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new juce::MemoryInputStream (bytes.getData(), bytes.getSize(), false), true));

    if (reader == nullptr || reader->sampleRate < minimumRate || reader->sampleRate > maximumRate || reader->lengthInSamples < 2 ||
        (double) reader->lengthInSamples > reader->sampleRate * maximumSeconds || reader->numChannels < 1 || reader->numChannels >= 3)
    {
        mediaStore.message (invalidWavText);
        return false;
    }

    const int length = (int) reader->lengthInSamples;
    const int channelCount = (int) reader->numChannels;

    auto asset = std::make_shared<UserAsset>();
    asset->sampleRate = reader->sampleRate;
    asset->wavData = bytes;
    asset->name = name;

    juce::AudioBuffer<float> decoded (channelCount, length);
    if (!reader->read (&decoded, 0, length, 0, true, true))
    {
        mediaStore.message ("Could not read WAV");
        return false;
    }

    asset->buffer.setSize (1, length);
    auto* mono = asset->buffer.getWritePointer (0);
    const auto divisor = (float) channelCount;

    for (int frame = 0; frame < length; ++frame)
    {
        float sum = 0.0f;
        for (int channel = 0; channel < channelCount; ++channel)
            sum = sum + decoded.getSample (channel, frame) / divisor;

        if (!std::isfinite (sum))
        {
            mediaStore.message ("WAV rejected: invalid samples");
            return false;
        }

        mono[frame] = juce::jlimit (-1.0f, 1.0f, sum);
    }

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
            juce::MemoryBlock data;
            if (file.getSize() > (juce::int64) maximumWavBytes || !file.loadFileAsData (data))
            {
                mediaStore.message ("File inaccessible or too large");
                return;
            }

            if (loadBytes (data, file.getFileName()))
                triggerAsyncUpdate();
        }));
}
