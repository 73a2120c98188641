// Renders the processor at 48 kHz and reports the real-time factor of each case:
// seconds of audio rendered per second of CPU time on the benchmark's one thread.
//
//   default       the state of a fresh instance, 16 held notes, at blocks of 1, 32 and 1024
//   heaviest      Poly unison on 8 notes (16 voices), VPM "Air 2" at level 0.65 and shape 0.6,
//                 both VCOs Pulse, LFO and MOD EG on pitch, ensemble and delay on
//   idle          a fresh instance with no note
//   poly_unison, mono, vpm, wav_sample, wav_wavetable
//                 sixteen voices with both effects, LFO on cutoff and MOD EG on pitch

#include "engine/Processor.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <functional>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>
#include <memory>

namespace
{
constexpr double rate = 48000.0;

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

// The measured call on its own, so that a profiler can be told to record only it.
[[gnu::noinline]] void measuredBlock (Processor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processor.processBlock (buffer, midi);
}

struct Setup
{
    std::function<void (Processor&)> configure;
    int notes = 16;              // held notes, three semitones apart from MIDI note 36
    bool channelPerNote = false; // mono: each note on its own channel so that all sound
    int expectedVoices = 16;
};

void render (benchmark::State& state, const Setup& setup)
{
    const int blockSize = (int) state.range (0);

    Processor processor;
    processor.prepareToPlay (rate, blockSize);
    if (setup.configure)
        setup.configure (processor);

    juce::MidiBuffer midi;
    for (int n = 0; n < setup.notes; ++n)
        midi.addEvent (juce::MidiMessage::noteOn (setup.channelPerNote ? n + 1 : 1, 36 + 3 * n, 0.9f), 0);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer empty;
    processor.processBlock (buffer, midi);

    // A second of held notes first, so that what is measured is the notes being held.
    for (int done = blockSize; done < (int) rate; done += blockSize)
        processor.processBlock (buffer, empty);

    int sounding = 0;
    for (int i = 0; i < processor.engine.getNumVoices(); ++i)
        if (processor.engine.getVoice (i)->isVoiceActive())
            ++sounding;
    if (sounding != setup.expectedVoices)
    {
        state.SkipWithError ("unexpected number of sounding voices");
        return;
    }

    for (auto _ : state)
    {
        measuredBlock (processor, buffer, empty);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / rate, benchmark::Counter::kIsRate);
    // CPU seconds per output sample, to compare block sizes.
    state.counters["per_sample"] =
        benchmark::Counter ((double) state.iterations() * blockSize, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The effects and modulation of the older sixteen-voice cases.
void effectsAndModulation (Processor& processor)
{
    set (processor, "chorusenabled", 1.0f);
    set (processor, "chorus", 1.0f);
    set (processor, "delayenabled", 1.0f);
    set (processor, "delay", 0.5f);
    set (processor, "lfoamount", 0.3f);
    set (processor, "lfodest", 2.0f);
    set (processor, "egpitch", 2.0f);
}

void loadTone (Processor& processor, bool sampleMode)
{
    processor.loadBytes (toneWav(), "tone.wav");
    set (processor, "userengine", 1.0f);
    set (processor, "userlevel", 0.65f);
    set (processor, "importmode", sampleMode ? 1.0f : 0.0f);
    set (processor, "loop", 1.0f);
    set (processor, "loopstart", 0.3f);
    set (processor, "loopend", 0.7f);
    set (processor, "cycle", 3.0f);
    set (processor, "scan", 0.45f);
}

void defaultSound (benchmark::State& state)
{
    render (state, {});
}

void heaviest (benchmark::State& state)
{
    Setup setup;
    setup.notes = 8;
    setup.configure = [] (Processor& processor)
    {
        set (processor, "mode", 0.0f);
        set (processor, "depth", 0.5f);
        set (processor, "usertype", 7.0f);
        set (processor, "userlevel", 0.65f);
        set (processor, "usershape", 0.6f);
        set (processor, "wave1", 2.0f);
        set (processor, "wave2", 2.0f);
        set (processor, "lfodest", 0.0f);
        set (processor, "lfoamount", 0.3f);
        set (processor, "egpitch", 2.0f);
        set (processor, "msustain", 0.5f);
        set (processor, "chorusenabled", 1.0f);
        set (processor, "chorus", 1.0f);
        set (processor, "delayenabled", 1.0f);
        set (processor, "delay", 0.5f);
    };
    render (state, setup);
}

void idle (benchmark::State& state)
{
    Setup setup;
    setup.notes = 0;
    setup.expectedVoices = 0;
    render (state, setup);
}

void polyUnison (benchmark::State& state)
{
    Setup setup;
    setup.notes = 8;
    setup.configure = [] (Processor& processor)
    {
        effectsAndModulation (processor);
        set (processor, "depth", 0.5f);
    };
    render (state, setup);
}

void mono (benchmark::State& state)
{
    Setup setup;
    setup.channelPerNote = true;
    setup.configure = [] (Processor& processor)
    {
        effectsAndModulation (processor);
        set (processor, "mode", 1.0f);
        set (processor, "depth", 1.0f);
        set (processor, "glide", 0.2f);
    };
    render (state, setup);
}

void vpm (benchmark::State& state)
{
    Setup setup;
    setup.configure = [] (Processor& processor)
    {
        effectsAndModulation (processor);
        set (processor, "userlevel", 0.65f);
        set (processor, "usertype", 7.0f);
        set (processor, "usershape", 0.6f);
    };
    render (state, setup);
}

void wavSample (benchmark::State& state)
{
    Setup setup;
    setup.configure = [] (Processor& processor)
    {
        effectsAndModulation (processor);
        loadTone (processor, true);
    };
    render (state, setup);
}

void wavWavetable (benchmark::State& state)
{
    Setup setup;
    setup.configure = [] (Processor& processor)
    {
        effectsAndModulation (processor);
        loadTone (processor, false);
    };
    render (state, setup);
}
} // namespace

BENCHMARK (defaultSound)->Name ("default")->Arg (1024)->Arg (32)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (heaviest)->Arg (1024)->Unit (benchmark::kMicrosecond);
BENCHMARK (idle)->Arg (1024)->Unit (benchmark::kMicrosecond);
BENCHMARK (polyUnison)->Name ("poly_unison")->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK (mono)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK (vpm)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK (wavSample)->Name ("wav_sample")->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK (wavWavetable)->Name ("wav_wavetable")->Arg (512)->Unit (benchmark::kMicrosecond);
