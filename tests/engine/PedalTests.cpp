// The sustain (CC 64) and sostenuto (CC 66) pedals in every voice mode, against a plain
// juce::Synthesiser fed the same MIDI: the notes it holds are the notes the engine holds.

#include "EngineTestSupport.h"

using namespace enginetest;

namespace
{
// A voice that sounds from note start to note stop, with no tail.
struct PlainVoice : juce::SynthesiserVoice
{
    // Any sound is accepted, so any note-on can start this voice.
    bool canPlaySound (juce::SynthesiserSound*) override { return true; }
    void startNote (int, float, juce::SynthesiserSound*, int) override {}
    // The tail-off flag is ignored and the note is cleared at once. A plain voice is therefore
    // active exactly while the plain synthesiser holds its note, with no release to wait for.
    void stopNote (float, bool) override { clearCurrentNote(); }
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    using juce::SynthesiserVoice::renderNextBlock;
    // Nothing is rendered; the test reads only isVoiceActive.
    void renderNextBlock (juce::AudioBuffer<float>&, int, int) override {}
};

// Applies to every note and channel, so the plain synthesiser starts a voice for each note-on the
// tests send.
struct AnySound : juce::SynthesiserSound
{
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

// The engine with a short release next to the plain synthesiser; each step sends one message
// to both and renders long enough for a released voice to end.
struct PedalRig
{
    // mode and depth select the engine's voice mode. The amp release is 2 ms and the MOD release 5
    // ms. Sixteen plain voices are more than the single note each test holds at a time, so the
    // plain synthesiser never has to steal.
    explicit PedalRig (int mode, float depth)
    {
        rig.set ("mode", (float) mode);
        rig.set ("depth", depth);
        rig.set ("release", 0.002f);
        rig.set ("mrelease", 0.005f);
        for (int i = 0; i < 16; ++i)
            plain.addVoice (new PlainVoice());
        plain.addSound (new AnySound());
        plain.setCurrentPlaybackSampleRate (rate);
    }

    void send (const juce::MidiMessage& message)
    {
        // Both MIDI buffers get the message at sample 0, so each synthesiser acts on it before
        // rendering its block. The plain synthesiser's audio is thrown away.
        rig.midi.addEvent (message, 0);
        juce::MidiBuffer midi;
        midi.addEvent (message, 0);
        juce::AudioBuffer<float> buffer (2, blockSize);
        plain.renderNextBlock (buffer, midi, 0, blockSize);
        rig.render (blockSize);
    }

    // The number of notes the plain synthesiser holds, counted as active voices.
    int plainNotes() const
    {
        int count = 0;
        for (int i = 0; i < plain.getNumVoices(); ++i)
            if (plain.getVoice (i)->isVoiceActive())
                ++count;
        return count;
    }

    Rig rig;
    juce::Synthesiser plain;
};

// voicesPerNote is how many engine voices one held note is expected to take.
struct ModeCase
{
    const char* name;
    int mode;
    float depth;
    int voicesPerNote;
};
} // namespace

TEST (Pedals, HoldNotesAsAPlainSynthesiserDoes)
{
    // Poly and unison both use mode 0 and differ only in depth. The test expects depth 0.5 there
    // to take two engine voices per note, while mono at the same depth takes one.
    const ModeCase modes[]{{"poly", 0, 0.0f, 1}, {"unison", 0, 0.5f, 2}, {"mono", 1, 0.5f, 1}};
    const struct
    {
        const char* name;
        int controller;
    } pedals[]{{"sustain", 64}, {"sostenuto", 66}};

    // 3 modes × 2 pedals × 2 pedal orders × 2 key-up orders gives 24 sequences of four steps each.
    for (const auto& mode : modes)
        for (const auto& pedal : pedals)
            for (const bool pedalFirst : {true, false})
                for (const bool keyUpFirst : {true, false})
                {
                    SCOPED_TRACE (juce::String (mode.name) + ", " + pedal.name +
                                  (pedalFirst ? ", pedal down before" : ", pedal down after") + " the note-on" +
                                  (keyUpFirst ? ", key-up before" : ", key-up after") + " pedal-up");
                    PedalRig rig (mode.mode, mode.depth);
                    const auto pedalDown = juce::MidiMessage::controllerEvent (1, pedal.controller, 127);
                    const auto pedalUp = juce::MidiMessage::controllerEvent (1, pedal.controller, 0);
                    const auto keyUp = juce::MidiMessage::noteOff (1, 60);

                    // With pedalFirst and keyUpFirst both true the steps are: pedal down, note-on,
                    // key-up, pedal-up.
                    std::vector<juce::MidiMessage> steps;
                    if (pedalFirst)
                        steps.push_back (pedalDown);
                    steps.push_back (juce::MidiMessage::noteOn (1, 60, 0.8f));
                    if (!pedalFirst)
                        steps.push_back (pedalDown);
                    steps.push_back (keyUpFirst ? keyUp : pedalUp);
                    steps.push_back (keyUpFirst ? pedalUp : keyUp);

                    for (size_t i = 0; i < steps.size(); ++i)
                    {
                        rig.send (steps[i]);
                        // After every step the engine's active voices must equal the plain
                        // synthesiser's held notes times voicesPerNote.
                        EXPECT_EQ (rig.rig.activeVoices(), rig.plainNotes() * mode.voicesPerNote) << "after step " << i + 1;
                    }
                    // Both the key and the pedal are up by now, so the plain synthesiser must hold
                    // nothing, and step four's check has already matched the engine to it.
                    EXPECT_EQ (rig.plainNotes(), 0);
                }
}

// Mono releases the channel's earlier note at a note-on whatever the pedals; the pedals of
// every channel stay as they are.
TEST (Pedals, MonoNoteOnReleasesTheEarlierNoteAndKeepsThePedals)
{
    PedalRig rig (1, 0.0f);
    auto& engine = rig.rig;
    // True when some active engine voice plays this note on this channel.
    auto held = [&] (int note, int channel)
    {
        for (int i = 0; i < engine.processor->engine.getNumVoices(); ++i)
        {
            const auto* voice = engine.processor->engine.getVoice (i);
            if (voice->isVoiceActive() && voice->getCurrentlyPlayingNote() == note && voice->isPlayingChannel (channel))
                return true;
        }
        return false;
    };

    // The sustain pedal goes down on both channels before any note sounds.
    rig.send (juce::MidiMessage::controllerEvent (2, 64, 127));
    rig.send (juce::MidiMessage::controllerEvent (1, 64, 127));
    rig.send (juce::MidiMessage::noteOn (1, 60, 0.8f));
    rig.send (juce::MidiMessage::noteOn (1, 64, 0.8f));
    rig.send (juce::MidiMessage::noteOn (2, 48, 0.8f));
    rig.send (juce::MidiMessage::noteOff (1, 64));
    rig.send (juce::MidiMessage::noteOff (2, 48));
    // In mono the note-on of 64 released 60 even with channel 1's sustain down. 64 and 48 have had
    // their key-ups and are held only by their own channel's pedal.
    EXPECT_FALSE (held (60, 1));
    EXPECT_TRUE (held (64, 1));
    EXPECT_TRUE (held (48, 2));

    // Lifting channel 1's pedal releases 64 and leaves channel 2's 48 held.
    rig.send (juce::MidiMessage::controllerEvent (1, 64, 0));
    EXPECT_FALSE (held (64, 1));
    EXPECT_TRUE (held (48, 2));
    rig.send (juce::MidiMessage::controllerEvent (2, 64, 0));
    // Both pedals are up now, so no voice may remain.
    EXPECT_EQ (engine.activeVoices(), 0);
}
