#include "engine/Engine.h"

#include "engine/Voice.h"
#include "midicc/MidiCC.h"

Engine::Engine (juce::AudioProcessorValueTreeState& state, MidiCC& map) : apvts (state), midiCC (map)
{
    for (auto& wheel : modWheel)
        wheel.store (0.0f);
}

Engine::~Engine() = default;

void Engine::noteOn (int midiChannel, int midiNoteNumber, float velocity)
{
    juce::Synthesiser::noteOn (midiChannel, midiNoteNumber, velocity);
    lastNoteHz = juce::MidiMessage::getMidiNoteInHertz (midiNoteNumber, 440.0);
}

void Engine::noteOff (int midiChannel, int midiNoteNumber, float velocity, bool allowTailOff)
{
    juce::Synthesiser::noteOff (midiChannel, midiNoteNumber, velocity, allowTailOff);
}

void Engine::handleController (int midiChannel, int controllerNumber, int controllerValue)
{
    midiCC.handle (midiChannel, controllerNumber, controllerValue);
    juce::Synthesiser::handleController (midiChannel, controllerNumber, controllerValue);
}
