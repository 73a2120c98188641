#include "engine/Engine.h"

#include "engine/RawValue.h"
#include "engine/Voice.h"
#include "midicc/MidiCC.h"

#include <cmath>

Engine::Engine (juce::AudioProcessorValueTreeState& state, MidiCC& map) : apvts (state), midiCC (map)
{
    for (auto& wheel : modWheel)
        wheel.store (0.0f);
}

Engine::~Engine() = default;

void Engine::noteOn (int midiChannel, int midiNoteNumber, float velocity)
{
    const juce::ScopedLock sl (lock);

    const int mode = (int) rawValue (*apvts.getRawParameterValue ("mode"));
    const float depth = rawValue (*apvts.getRawParameterValue ("depth"));

    // Mono: every note on this channel goes into its release before the new one starts. Unlike
    // allNotesOff, this keeps the pedals: a note played while one is down is held by it.
    if (mode == 1)
        for (auto* voice : voices)
            if (voice->isPlayingChannel (midiChannel))
                voice->stopNote (1.0f, true);

    const bool unison = mode == 0 && depth > 0.01f;
    const int count = unison ? 2 : 1;
    const int channelIndex = midiChannel > 0 ? juce::jmin (midiChannel, 16) - 1 : 0;
    const float voiceVelocity = velocity / std::sqrt ((float) count);

    for (int i = 0; i < count; ++i)
    {
        auto* sound = getSound (0).get();
        if (sound == nullptr)
            continue;

        auto* voice = dynamic_cast<Voice*> (findFreeVoice (sound, midiChannel, midiNoteNumber, true));
        if (voice == nullptr)
            continue;

        const bool glides = rawValue (*apvts.getRawParameterValue ("glide")) > 0.0f && lastNoteHz > 0.0;
        voice->assignNote (midiNoteNumber, channelIndex, unison ? ((float) i - 0.5f) * depth * 40.0f : 0.0f, glides ? lastNoteHz : 0.0);

        startVoice (voice, sound, midiChannel, midiNoteNumber, voiceVelocity);
        startedByThisNote = voice;
    }

    startedByThisNote = nullptr;
    lastNoteHz = juce::MidiMessage::getMidiNoteInHertz (midiNoteNumber, 440.0);
}

// JUCE's choice (the oldest voice on the same pitch, then the oldest released, then the oldest
// without a key down, then any but the lowest and highest held notes), with two differences for
// unison: the voice this note-on has just started is never taken back, and the lowest and highest
// held notes are protected with all their voices, so a steal takes whole old notes.
juce::SynthesiserVoice* Engine::findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int, int midiNoteNumber) const
{
    int lowNote = -1;
    int topNote = -1;
    for (auto* voice : voices)
    {
        if (voice == startedByThisNote || !voice->canPlaySound (soundToPlay) || voice->isPlayingButReleased())
            continue;
        const int held = voice->getCurrentlyPlayingNote();
        if (lowNote < 0 || held < lowNote)
            lowNote = held;
        if (topNote < 0 || held > topNote)
            topNote = held;
    }

    // With one held note only, that note is the protected one.
    if (topNote == lowNote)
        topNote = -1;

    auto isProtected = [&] (const juce::SynthesiserVoice& voice)
    {
        const int held = voice.getCurrentlyPlayingNote();
        return !voice.isPlayingButReleased() && (held == lowNote || held == topNote);
    };

    auto oldest = [&] (auto&& accepts) -> juce::SynthesiserVoice*
    {
        juce::SynthesiserVoice* found = nullptr;
        for (auto* voice : voices)
            if (voice != startedByThisNote && voice->canPlaySound (soundToPlay) && accepts (*voice) &&
                (found == nullptr || voice->wasStartedBefore (*found)))
                found = voice;
        return found;
    };

    if (auto* voice = oldest ([&] (const auto& v) { return v.getCurrentlyPlayingNote() == midiNoteNumber; }))
        return voice;
    if (auto* voice = oldest ([&] (const auto& v) { return v.isPlayingButReleased() && !isProtected (v); }))
        return voice;
    if (auto* voice = oldest ([&] (const auto& v) { return !v.isKeyDown() && !isProtected (v); }))
        return voice;
    if (auto* voice = oldest ([&] (const auto& v) { return !isProtected (v); }))
        return voice;

    // Only the protected notes are left: the bass note is kept longest.
    if (auto* voice = oldest ([&] (const auto& v) { return v.getCurrentlyPlayingNote() == topNote; }))
        return voice;
    return oldest ([] (const auto&) { return true; });
}

void Engine::noteOff (int midiChannel, int midiNoteNumber, float velocity, bool allowTailOff)
{
    const juce::ScopedLock sl (lock);

    // Releases by the note this engine assigned, so both unison voices of a note let go.
    for (auto* baseVoice : voices)
    {
        auto* voice = dynamic_cast<Voice*> (baseVoice);
        if (voice == nullptr || voice->note != midiNoteNumber || !voice->isPlayingChannel (midiChannel))
            continue;

        voice->setKeyDown (false);

        if (!(voice->isSustainPedalDown() || voice->isSostenutoPedalDown()))
            stopVoice (voice, velocity, allowTailOff);
    }
}

void Engine::handleController (int midiChannel, int controllerNumber, int controllerValue)
{
    midiCC.handle (midiChannel, controllerNumber, controllerValue);

    if (midiChannel >= 1 && midiChannel <= 16)
    {
        auto& wheel = modWheel[(size_t) (midiChannel - 1)];
        if (controllerNumber == 121)
            wheel.store (0.0f);
        else if (controllerNumber == 1)
            wheel.store ((float) juce::jlimit (0, 127, controllerValue) / 127.0f);
    }

    juce::Synthesiser::handleController (midiChannel, controllerNumber, controllerValue);
}
