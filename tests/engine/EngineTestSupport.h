#pragma once

#include "engine/Processor.h"
#include "support/AllocationCounter.h"

#include <functional>
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <memory>

namespace enginetest
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// WAV bytes of `frames` frames written by JUCE's own writer; sample (channel, frame) comes from `value`.
inline juce::MemoryBlock makeWav (int channels, double sampleRate, int bits, int frames, const std::function<float (int, int)>& value)
{
    juce::MemoryBlock block;
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (new juce::MemoryOutputStream (block, false), sampleRate, (unsigned) channels, bits, {}, 0));
    if (writer == nullptr)
        return {};

    juce::AudioBuffer<float> data (channels, juce::jmax (1, frames));
    for (int c = 0; c < channels; ++c)
        for (int n = 0; n < frames; ++n)
            data.setSample (c, n, value (c, n));

    if (frames > 0)
        writer->writeFromAudioSampleBuffer (data, 0, frames);
    writer.reset();
    return block;
}

inline juce::MemoryBlock makeSilentWav (int channels, double sampleRate, int frames)
{
    return makeWav (channels, sampleRate, 16, frames, [] (int, int) { return 0.0f; });
}

// A message-thread write in the parameter's own units.
inline void set (Processor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    parameter->endChangeGesture();
}

inline float raw (Processor& processor, const char* id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

inline juce::String status (Processor& processor)
{
    return processor.mediaStore.messageCopy();
}

// A prepared processor with a pre-reserved MIDI buffer, so that rendering never allocates.
struct Rig
{
    Rig()
    {
        processor = std::make_unique<Processor>();
        processor->prepareToPlay (rate, blockSize);
        midi.ensureSize (4096);
        block.setSize (2, blockSize);
    }

    // Renders `samples` samples (in blocks of blockSize) with the queued MIDI at the first block's start,
    // appending the output to `out` when it is given. Every block runs under the allocation counter.
    void render (int samples, juce::AudioBuffer<float>* out = nullptr, int outOffset = 0)
    {
        int done = 0;
        while (done < samples)
        {
            const int n = juce::jmin (blockSize, samples - done);
            block.setSize (2, n, false, false, true);
            EXPECT_NO_ALLOCATION (processor->processBlock (block, midi));
            midi.clear();
            if (out != nullptr)
                for (int c = 0; c < juce::jmin (2, out->getNumChannels()); ++c)
                    out->copyFrom (c, outOffset + done, block, c, 0, n);
            done += n;
        }
    }

    void noteOn (int channel, int note, float velocity = 1.0f, int position = 0)
    {
        midi.addEvent (juce::MidiMessage::noteOn (channel, note, velocity), position);
    }

    void noteOff (int channel, int note, int position = 0) { midi.addEvent (juce::MidiMessage::noteOff (channel, note), position); }

    void controller (int channel, int number, int value, int position = 0)
    {
        midi.addEvent (juce::MidiMessage::controllerEvent (channel, number, value), position);
    }

    void set (const char* id, float value) { enginetest::set (*processor, id, value); }

    // The voices that currently hold a note.
    int activeVoices() const
    {
        int count = 0;
        for (int i = 0; i < processor->engine.getNumVoices(); ++i)
            if (processor->engine.getVoice (i)->isVoiceActive())
                ++count;
        return count;
    }

    std::unique_ptr<Processor> processor;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block;
};
} // namespace enginetest
