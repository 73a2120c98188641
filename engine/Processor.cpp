/*
 * Runs the synthesiser instance. Sixteen voices share one parameter tree, the WAV store and the
 * mod wheel. Each block renders the voices, then applies the DC blocker, the ensemble, the
 * ping-pong delay and the master gain, in that order. On the message thread, a 1 Hz timer frees
 * retired WAVs. An async update sets the USER controls for a newly published WAV. A reset
 * requested through resetPending takes effect at the start of the next block.
 */
#include "engine/Processor.h"

#include "engine/RawValue.h"
#include "engine/Voice.h"

namespace
{
constexpr int voiceCount = 16;

// Reads through rawValue, so a non-finite stored value reads as 0.
float raw (juce::AudioProcessorValueTreeState& apvts, const char* id)
{
    return rawValue (*apvts.getRawParameterValue (id));
}

// A message-thread parameter write, recorded by the host as one gesture.
void writeWithGesture (juce::AudioProcessorValueTreeState& apvts, const char* id, float value)
{
    if (auto* parameter = apvts.getParameter (id))
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        parameter->endChangeGesture();
    }
}
// Looks up each pointer once at construction, so the audio callback never searches by string. The
// order in the braces must match the order of EffectParameters' members, because this is aggregate
// initialisation.
Processor::EffectParameters effectParametersOf (juce::AudioProcessorValueTreeState& apvts)
{
    return {apvts.getRawParameterValue ("chorus"),   apvts.getRawParameterValue ("chorusenabled"),
            apvts.getRawParameterValue ("delay"),    apvts.getRawParameterValue ("delayenabled"),
            apvts.getRawParameterValue ("feedback"), apvts.getRawParameterValue ("master"),
            apvts.getRawParameterValue ("time")};
}
} // namespace

// Members are initialised in their declaration order, so apvts exists before midiCC, engine and
// effectParameters, which all use it.
Processor::Processor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "RIZURIRE", layout()), midiCC (apvts), engine (apvts, midiCC), effectParameters (effectParametersOf (apvts))
{
    for (int i = 0; i < voiceCount; ++i)
        engine.addVoice (new Voice (apvts, mediaStore, engine.modWheel));

    engine.addSound (new Sound());

    // Each tick runs mediaStore.collect() on the message thread.
    startTimerHz (1);
}

Processor::~Processor()
{
    // Stops the timer and async callbacks and waits for pool jobs before the members they touch
    // are destroyed. The -1 timeout waits for as long as a job takes.
    stopTimer();
    threadPool.removeAllJobs (true, -1);
    cancelPendingUpdate();
}

const juce::String Processor::getName() const
{
    return "TAVU DUVE";
}

void Processor::prepareToPlay (double sampleRate, int)
{
    engine.setCurrentPlaybackSampleRate (sampleRate);
    dcBlocker.prepare (sampleRate);
    ensemble.prepare (sampleRate);
    pingPong.prepare (sampleRate, raw (apvts, "time"));
}

void Processor::releaseResources() {}

void Processor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;

    // The exchange consumes the request, so however many times it was set, the reset happens in
    // one block only.
    if (resetPending.exchange (false))
    {
        engine.allNotesOff (0, false);
        dcBlocker.reset();
        pingPong.reset (rawValue (*effectParameters.time));
        ensemble.reset();
    }

    buffer.clear();
    engine.renderNextBlock (buffer, midi, 0, buffer.getNumSamples());
    dcBlocker.process (buffer);

    // Disabling an effect sends it depth 0 and keeps it processing, rather than skipping it.
    const float chorusDepth = rawValue (*effectParameters.chorusenabled) > 0.5f ? rawValue (*effectParameters.chorus) : 0.0f;
    ensemble.process (buffer, chorusDepth);

    const float time = rawValue (*effectParameters.time);
    const float feedback = rawValue (*effectParameters.feedback);
    const float delayDepth = rawValue (*effectParameters.delayenabled) > 0.5f ? rawValue (*effectParameters.delay) : 0.0f;
    pingPong.process (buffer, time, feedback, delayDepth);

    const float master = rawValue (*effectParameters.master);
    if (!buffer.hasBeenCleared())
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.applyGain (channel, 0, buffer.getNumSamples(), master);
}

double Processor::getTailLengthSeconds() const
{
    return 130.0;
}

bool Processor::acceptsMidi() const
{
    return true;
}

bool Processor::producesMidi() const
{
    return false;
}

bool Processor::hasEditor() const
{
    return true;
}

int Processor::getNumPrograms()
{
    return 1;
}

int Processor::getCurrentProgram()
{
    return 0;
}

void Processor::setCurrentProgram (int) {}

const juce::String Processor::getProgramName (int)
{
    // The host may ask from its own thread while the message thread edits the root properties. The
    // name is "Init" when none was imported.
    const juce::ScopedLock guard (stateLock);
    return apvts.state.getProperty ("importedName", "Init").toString();
}

void Processor::changeProgramName (int, const juce::String&) {}

bool Processor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void Processor::timerCallback()
{
    mediaStore.collect();
}

void Processor::handleAsyncUpdate()
{
    // A null asset means the WAV was cleared, and the controls are left as they are.
    const auto asset = mediaStore.currentAsset();
    if (asset == nullptr)
        return;

    writeWithGesture (apvts, "userengine", 1.0f);

    const double seconds = (double) asset->buffer.getNumSamples() / asset->sampleRate;
    // A WAV longer than 0.1 s selects Sample mode, and a shorter one selects Wavetable. For
    // example, 44100 samples at 44100 Hz is 1 s, so Sample; 2048 samples at 44100 Hz is about
    // 0.046 s, so Wavetable.
    writeWithGesture (apvts, "importmode", seconds > 0.1 ? 1.0f : 0.0f);

    // The level is raised only from 0, so the new WAV is audible without overriding a level the
    // user set.
    if (raw (apvts, "userlevel") == 0.0f)
        writeWithGesture (apvts, "userlevel", 0.65f);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new Processor();
}
