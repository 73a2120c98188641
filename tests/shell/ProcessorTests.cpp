/*
 * Drives Processor the way a host does. The first tests ask the host-facing questions about name,
 * tail length, programs and buses; the rest render audio through Rig. Rig applies its settings,
 * prepares the processor and seeds the voices alike, so two rigs with the same settings and notes
 * render the same samples. It also fails any processBlock that allocates on the heap. The audio
 * tests cover silence without notes, master gain, the resetPending flag that empties both effect
 * lines and cuts voices, and the release tail a plain note-off leaves.
 */
#include "engine/Processor.h"
#include "support/AllocationCounter.h"
#include "support/SeededVoices.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
// The reset test reads a delay of 1 s at this rate as 48000 samples.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Takes the value in parameter units (seconds, hertz, an index) and converts it to 0..1 before
// setting it. An unknown id records a failure and returns from this helper without setting
// anything.
void setParameter (Processor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Drives one processor block by block the way a host does. Every processBlock
// is checked for heap allocations. The voices are seeded alike, so that two rigs
// with the same settings and notes render the same samples.
struct Rig
{
    // Parameters are set before prepareToPlay, and the voices are seeded after it.
    explicit Rig (std::initializer_list<std::pair<const char*, float>> settings = {})
    {
        for (const auto& [id, value] : settings)
            setParameter (processor, id, value);
        processor.prepareToPlay (sampleRate, blockSize);
        testsupport::seedVoices (processor);
        // Reserves MIDI storage up front, so adding a block's few events need not grow the buffer.
        midi.ensureSize (4096);
    }

    // Renders one block; returns its peak over both channels.
    float render (std::initializer_list<juce::MidiMessage> events = {})
    {
        // Events go at sample positions 0, 1, 2 and so on, in the order given.
        midi.clear();
        int position = 0;
        for (const auto& event : events)
            midi.addEvent (event, position++);

        // The buffer keeps whatever the previous block left in it. Every reading taken afterwards
        // comes from what this processBlock wrote.
        EXPECT_NO_ALLOCATION (processor.processBlock (buffer, midi));
        return peak();
    }

    // The largest absolute sample over both channels of the last rendered block.
    float peak() const
    {
        float result = 0.0f;
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            result = juce::jmax (result, buffer.getMagnitude (channel, 0, buffer.getNumSamples()));
        return result;
    }

    // True if any of the engine's voices is still active, whether held or releasing.
    bool anyVoiceActive()
    {
        for (int i = 0; i < processor.engine.getNumVoices(); ++i)
            if (processor.engine.getVoice (i)->isVoiceActive())
                return true;
        return false;
    }

    Processor processor;
    juce::AudioBuffer<float> buffer{2, blockSize};
    juce::MidiBuffer midi;
};

// Three note-ons (notes 48, 55 and 64, velocity 0.9, channel 1). The tests send them together in a
// single block.
const juce::MidiMessage chordOn[] = {juce::MidiMessage::noteOn (1, 48, 0.9f), juce::MidiMessage::noteOn (1, 55, 0.9f),
                                     juce::MidiMessage::noteOn (1, 64, 0.9f)};

// Requires every sample to be exactly 0.0f, with no tolerance for tiny values.
bool isSilent (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (buffer.getSample (channel, i) != 0.0f)
                return false;
    return true;
}
} // namespace

TEST (Processor, AnswersTheHostsQuestions)
{
    Processor processor;

    EXPECT_EQ (processor.getName(), juce::String ("TAVU DUVE"));
    // The host must be told of 130 seconds of tail after input stops.
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 130.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), juce::String ("Init"));

    // Program calls a host may make change nothing.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), juce::String ("Init"));
}

TEST (Processor, ProgramNameFollowsTheImportedName)
{
    Processor processor;
    // importedName is read from the apvts state tree, and every program index reports it.
    processor.apvts.state.setProperty ("importedName", "Glass Pad", nullptr);
    EXPECT_EQ (processor.getProgramName (0), juce::String ("Glass Pad"));
    EXPECT_EQ (processor.getProgramName (7), juce::String ("Glass Pad"));

    // A present but empty name is shown as it is, not replaced by "Init".
    processor.apvts.state.setProperty ("importedName", "", nullptr);
    EXPECT_EQ (processor.getProgramName (0), juce::String());
}

TEST (Processor, HasOneStereoOutputAndNoInput)
{
    Processor processor;
    // Takes no audio input, only MIDI.
    EXPECT_EQ (processor.getBusCount (true), 0);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), juce::String ("Output"));
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
}

TEST (Processor, AcceptsOnlyAStereoMainOutput)
{
    Processor processor;

    struct Case
    {
        juce::AudioChannelSet output;
        bool supported;
    };

    // Only a stereo main output is accepted. Mono, disabled and 5.1 are all refused.
    for (const auto& c : {Case{juce::AudioChannelSet::stereo(), true}, Case{juce::AudioChannelSet::mono(), false},
                          Case{juce::AudioChannelSet::disabled(), false}, Case{juce::AudioChannelSet::create5point1(), false}})
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.supported) << c.output.getDescription();
    }

    juce::AudioProcessor::BusesLayout noOutput;
    // A layout with no output bus at all is refused as well.
    EXPECT_FALSE (processor.isBusesLayoutSupported (noOutput));

    // A host asking for mono is refused and the bus stays stereo.
    EXPECT_FALSE (processor.setChannelLayoutOfBus (false, 0, juce::AudioChannelSet::mono()));
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
}

TEST (Processor, SilentWithoutNotes)
{
    Rig rig;
    // Without any note, every block must peak at exactly 0.
    for (int block = 0; block < 8; ++block)
        EXPECT_EQ (rig.render(), 0.0f) << "block " << block;
}

TEST (Processor, MasterScalesTheOutput)
{
    // Effects off and no drift: the output is the voices times "master". Three
    // instances with the same settings and the same notes; the two at full master
    // must render alike, sample by sample.
    auto make = [] (float master)
    {
        return std::make_unique<Rig> (std::initializer_list<std::pair<const char*, float>>{
            {"chorusenabled", 0.0f}, {"delayenabled", 0.0f}, {"drift", 0.0f}, {"master", master}});
    };

    // full and again must match each other exactly; quarter must be a quarter of full.
    auto full = make (1.0f), again = make (1.0f), quarter = make (0.25f);
    float fullPeak = 0.0f;

    for (int block = 0; block < 20; ++block)
    {
        // The chord is sent only in the first block. The other 19 blocks show how it continues.
        const bool first = block == 0;
        fullPeak = juce::jmax (fullPeak, first ? full->render ({chordOn[0], chordOn[1], chordOn[2]}) : full->render());
        // Rendered only for its buffer; the returned peak is dropped.
        first ? again->render ({chordOn[0], chordOn[1], chordOn[2]}) : again->render();
        first ? quarter->render ({chordOn[0], chordOn[1], chordOn[2]}) : quarter->render();

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
            {
                const float reference = full->buffer.getSample (channel, i);
                ASSERT_EQ (again->buffer.getSample (channel, i), reference)
                    << "two instances made alike differ at block " << block << " channel " << channel << " sample " << i;
                // The tolerance is 1e-6 plus one millionth of the reference. A reference of 0.4,
                // for example, allows 1.4e-6 either side of 0.1.
                ASSERT_NEAR (quarter->buffer.getSample (channel, i), 0.25f * reference, 1.0e-6f + 1.0e-6f * std::abs (reference))
                    << "block " << block << " channel " << channel << " sample " << i;
            }
    }

    EXPECT_GT (fullPeak, 0.01f) << "the chord must sound";
}

TEST (Processor, MasterAtZeroIsSilentWhateverTheVoicesPlay)
{
    // Default sound, effects on, with chorus and echoes, and a chord held.
    Rig loud ({{"chorus", 1.0f}, {"delay", 0.6f}});
    // Same settings as loud except master 0. Its output must be exactly zero in every block, even
    // with chorus and echoes running.
    Rig muted ({{"chorus", 1.0f}, {"delay", 0.6f}, {"master", 0.0f}});

    float loudPeak = 0.0f;
    for (int block = 0; block < 40; ++block)
    {
        const bool first = block == 0;
        loudPeak = juce::jmax (loudPeak, first ? loud.render ({chordOn[0], chordOn[1], chordOn[2]}) : loud.render());
        first ? muted.render ({chordOn[0], chordOn[1], chordOn[2]}) : muted.render();
        ASSERT_TRUE (isSilent (muted.buffer)) << "block " << block;
    }

    EXPECT_GT (loudPeak, 0.01f) << "the same chord at full master must sound";
}

TEST (Processor, ResetPendingClearsBothEffectLinesAndJumpsTheDelayTime)
{
    Rig rig ({{"chorus", 1.0f}, {"delay", 0.6f}, {"time", 0.35f}});
    // Both effect lines must already have storage after prepareToPlay, or the checks below would
    // pass on empty buffers.
    ASSERT_GT (rig.processor.pingPong.buffer.getNumSamples(), 0);
    ASSERT_GT (rig.processor.ensemble.buffer.getNumSamples(), 0);

    // Stand-in for the previous sound's echoes and chorus.
    for (int channel = 0; channel < 2; ++channel)
    {
        juce::FloatVectorOperations::fill (rig.processor.pingPong.buffer.getWritePointer (channel), 0.5f,
                                           rig.processor.pingPong.buffer.getNumSamples());
        juce::FloatVectorOperations::fill (rig.processor.ensemble.buffer.getWritePointer (channel), 0.5f,
                                           rig.processor.ensemble.buffer.getNumSamples());
    }

    // Moving the time from 0.35 s to 1 s here shows whether the reset takes the new time at once.
    setParameter (rig.processor, "time", 1.0f);
    rig.processor.resetPending = true;
    rig.processor.resetPending = true; // several requests before a block make one reset

    EXPECT_EQ (rig.render(), 0.0f);
    // The flag is read with load(). processBlock must clear it once it has handled the reset.
    EXPECT_FALSE (rig.processor.resetPending.load());

    for (auto* line : {&rig.processor.pingPong.buffer, &rig.processor.ensemble.buffer})
        for (int channel = 0; channel < line->getNumChannels(); ++channel)
            EXPECT_EQ (line->getMagnitude (channel, 0, line->getNumSamples()), 0.0f) << "channel " << channel;

    // 1 s at 48000 Hz must already be 48000 samples after this single block.
    EXPECT_NEAR (rig.processor.pingPong.delaySamples, sampleRate * 1.0, 1.0e-3) << "the delay time jumps, it does not glide";
}

TEST (Processor, WithoutResetPendingTheEffectLinesAreKept)
{
    // With both effects off, nothing in this block has a reason to clear the echo line.
    Rig rig ({{"delayenabled", 0.0f}, {"chorusenabled", 0.0f}});
    auto& line = rig.processor.pingPong.buffer;
    ASSERT_GT (line.getNumSamples(), 0);
    juce::FloatVectorOperations::fill (line.getWritePointer (0), 0.5f, line.getNumSamples());

    rig.render();

    // The block wrote at most one block of samples into the line; the rest is kept.
    int kept = 0;
    for (int i = 0; i < line.getNumSamples(); ++i)
        kept += line.getSample (0, i) == 0.5f ? 1 : 0;
    // With 512-sample blocks, all but at most 512 samples of the line must still hold 0.5.
    EXPECT_GE (kept, line.getNumSamples() - blockSize);
}

TEST (Processor, ResetPendingStopsSoundingVoicesWithoutRelease)
{
    // A 10 s release with full sustain keeps voices active well past the reset, so only the reset
    // can silence them.
    Rig rig ({{"release", 10.0f}, {"sustain", 1.0f}, {"delay", 0.6f}, {"chorus", 1.0f}});

    float before = rig.render ({chordOn[0], chordOn[1], chordOn[2]});
    for (int block = 0; block < 10; ++block)
        before = juce::jmax (before, rig.render());

    ASSERT_GT (before, 0.01f) << "the chord must sound";
    ASSERT_TRUE (rig.anyVoiceActive());

    rig.processor.resetPending = true;
    // Exactly zero in the very block that handles the reset, with no fade.
    EXPECT_EQ (rig.render(), 0.0f) << "no release tail, no echo and no chorus of the previous sound";
    EXPECT_FALSE (rig.anyVoiceActive());

    for (int block = 0; block < 20; ++block)
        ASSERT_EQ (rig.render(), 0.0f) << "block " << block << " after the reset";

    // The instrument still plays afterwards.
    float peak = rig.render ({chordOn[0]});
    for (int block = 0; block < 10; ++block)
        peak = juce::jmax (peak, rig.render());
    EXPECT_GT (peak, 0.0f);
}

TEST (Processor, NoteOffWithoutResetLeavesAReleaseTail)
{
    // Both effects are off, so any output after the note-off can only come from the voice's
    // release.
    Rig rig ({{"release", 2.0f}, {"sustain", 1.0f}, {"delayenabled", 0.0f}, {"chorusenabled", 0.0f}});

    float held = rig.render ({chordOn[0]});
    for (int block = 0; block < 10; ++block)
        held = juce::jmax (held, rig.render());
    ASSERT_GT (held, 0.01f) << "the note must sound";

    rig.render ({juce::MidiMessage::noteOff (1, 48)});
    // Two seconds of release is far longer than the one block rendered after the note-off, so this
    // block must still carry sound.
    EXPECT_GT (rig.render(), 0.0f) << "a note-off releases; only a reset cuts";
}
