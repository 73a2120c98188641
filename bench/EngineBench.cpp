// Renders sixteen sounding voices with both effects at 48 kHz in 512-sample blocks and
// reports the real-time factor: seconds of audio rendered per second of CPU time.

#include "engine/Processor.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>
#include <memory>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

enum class Case
{
    polyUnison,
    mono,
    vpm,
    wavSample,
    wavWavetable
};

void set (Processor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Two seconds of a stereo tone with some harmonics, as a 16-bit WAV.
juce::MemoryBlock toneWav()
{
    juce::MemoryBlock block;
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (new juce::MemoryOutputStream (block, false), 44100.0, 2, 16, {}, 0));
    juce::AudioBuffer<float> data (2, 88200);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < data.getNumSamples(); ++n)
            data.setSample (c, n, 0.4f * std::sin ((float) n * 0.0627f) + 0.2f * std::sin ((float) n * 0.19f * (float) (c + 1)));
    writer->writeFromAudioSampleBuffer (data, 0, data.getNumSamples());
    writer.reset();
    return block;
}

void renderSixteenVoices (benchmark::State& state, Case which)
{
    Processor processor;
    processor.prepareToPlay (rate, blockSize);

    set (processor, "chorusenabled", 1.0f);
    set (processor, "chorus", 1.0f);
    set (processor, "delayenabled", 1.0f);
    set (processor, "delay", 0.5f);
    set (processor, "lfoamount", 0.3f);
    set (processor, "lfodest", 2.0f);
    set (processor, "egpitch", 2.0f);

    switch (which)
    {
    case Case::polyUnison:
        set (processor, "depth", 0.5f);
        break;
    case Case::mono:
        set (processor, "mode", 1.0f);
        set (processor, "depth", 1.0f);
        set (processor, "glide", 0.2f);
        break;
    case Case::vpm:
        set (processor, "userlevel", 0.65f);
        set (processor, "usertype", 7.0f);
        set (processor, "usershape", 0.6f);
        break;
    case Case::wavSample:
    case Case::wavWavetable:
        processor.loadBytes (toneWav(), "tone.wav");
        set (processor, "userengine", 1.0f);
        set (processor, "userlevel", 0.65f);
        set (processor, "importmode", which == Case::wavSample ? 1.0f : 0.0f);
        set (processor, "loop", 1.0f);
        set (processor, "loopstart", 0.3f);
        set (processor, "loopend", 0.7f);
        set (processor, "cycle", 3.0f);
        set (processor, "scan", 0.45f);
        break;
    }

    // Sixteen held notes; in mono each has its own channel so that all sixteen sound.
    juce::MidiBuffer midi;
    const int notes = which == Case::polyUnison ? 8 : 16;
    for (int n = 0; n < notes; ++n)
        midi.addEvent (juce::MidiMessage::noteOn (which == Case::mono ? n + 1 : 1, 36 + 3 * n, 0.9f), 0);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer empty;
    processor.processBlock (buffer, midi);

    int sounding = 0;
    for (int i = 0; i < processor.engine.getNumVoices(); ++i)
        if (processor.engine.getVoice (i)->isVoiceActive())
            ++sounding;
    if (sounding != 16)
    {
        state.SkipWithError ("not all sixteen voices sound");
        return;
    }

    for (auto _ : state)
    {
        processor.processBlock (buffer, empty);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / rate, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK_CAPTURE (renderSixteenVoices, poly_unison, Case::polyUnison)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (renderSixteenVoices, mono, Case::mono)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (renderSixteenVoices, vpm, Case::vpm)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (renderSixteenVoices, wav_sample, Case::wavSample)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (renderSixteenVoices, wav_wavetable, Case::wavWavetable)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
