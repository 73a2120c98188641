/*
 * Tests of Voice behaviour and the engine's voice allocation, played through a Rig-driven
 * Processor and checked by reading Voice fields such as targetHz, currentHz, vco1Phase and
 * bendSemis. sounding collects the active voices, soundingNote picks one by note and channel, and
 * PlainRig turns off drift, detune and both effects so pitch and level checks can be exact.
 * renderFiltered plays one note from a fresh rig so that filter settings can be compared sample
 * for sample. Most tests queue MIDI and render a few samples first, since events only reach the
 * voices during processBlock.
 */
#include "EngineTestSupport.h"
#include "engine/Voice.h"

#include <cmath>

using namespace enginetest;

namespace
{
// Active voices as of the last render, in engine order.
std::vector<Voice*> sounding (Processor& processor)
{
    std::vector<Voice*> result;
    for (int i = 0; i < processor.engine.getNumVoices(); ++i)
        if (auto* voice = dynamic_cast<Voice*> (processor.engine.getVoice (i)); voice->isVoiceActive())
            result.push_back (voice);
    return result;
}

// Channel numbers are MIDI channels from 1, as in Rig::noteOn; the first match is returned, or
// nullptr when none plays the note.
Voice* soundingNote (Processor& processor, int note, int channel = 1)
{
    for (auto* voice : sounding (processor))
        if (voice->getCurrentlyPlayingNote() == note && voice->isPlayingChannel (channel))
            return voice;
    return nullptr;
}

// A rig whose VCO pitch is exactly the note's: no drift, no modulation.
struct PlainRig : Rig
{
    PlainRig()
    {
        set ("drift", 0.0f);
        set ("detune", 0.0f);
        set ("chorusenabled", 0.0f);
        set ("delayenabled", 0.0f);
    }
};

// Fractional part in [0, 1) for negatives too: fraction (-0.25) is 0.75, so phases compare modulo
// one cycle.
double fraction (double x)
{
    return x - std::floor (x);
}

// Peak of the voices' own sum over the next `samples`, before the processor filters it.
float voiceSumPeak (Rig& rig, int samples)
{
    juce::AudioBuffer<float> sum (2, samples);
    sum.clear();
    juce::MidiBuffer none;
    // Rendering the engine alone skips the processor's later stages, so a zero here shows the
    // voices are silent even while later filtering still decays; it also advances the voices by
    // `samples`.
    EXPECT_NO_ALLOCATION (rig.processor->engine.renderNextBlock (sum, none, 0, samples));
    return sum.getMagnitude (0, samples);
}
} // namespace

struct PitchCase
{
    const char* what;
    int note;
    int octave;
    float semitones;
    double expectedHz;
};

// VCO 1's phase advances by exactly frequency / rate per sample.
TEST (Voice, Vco1PlaysTheExactNoteFrequency)
{
    // Octave and tuning scale the note: 880 Hz one octave up, 110 Hz two down, and about 659.26 Hz
    // a fifth up.
    const PitchCase cases[]{
        {"A4", 69, 0, 0.0f, 440.0},
        {"middle C", 60, 0, 0.0f, juce::MidiMessage::getMidiNoteInHertz (60, 440.0)},
        {"octave up", 69, 1, 0.0f, 880.0},
        {"two octaves down", 69, -2, 0.0f, 110.0},
        {"fifth up", 69, 0, 7.0f, 440.0 * std::exp2 (7.0 / 12.0)},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PlainRig rig;
        rig.set ("oct1", (float) c.octave);
        rig.set ("tune1", c.semitones);
        rig.noteOn (1, c.note);
        rig.render (blockSize);

        auto* voice = soundingNote (*rig.processor, c.note);
        ASSERT_NE (voice, nullptr);
        // targetHz holds only the note's frequency; octave and tuning are applied on top, so the
        // played frequency is rebuilt below.
        EXPECT_DOUBLE_EQ (voice->targetHz, juce::MidiMessage::getMidiNoteInHertz (c.note, 440.0));

        // The tuning parameter keeps its value to single precision.
        const float tune = raw (*rig.processor, "tune1");
        EXPECT_NEAR (tune, c.semitones, 1.0e-5f);
        // For the fifth: 440 x 2^(0 + 7/12) ≈ 659.255 Hz.
        const double hz = voice->targetHz * std::exp2 ((double) c.octave + (double) tune / 12.0);
        EXPECT_NEAR (hz, c.expectedHz, 1.0e-3);

        const double before = voice->vco1Phase;
        rig.render (blockSize);
        // At 440 Hz a 512-sample block advances 512 x 440 / 48000 ≈ 4.693 cycles.
        const double expected = fraction (before + blockSize * hz / rate);
        // Adding 0.5 before wrapping keeps an error near the 0/1 boundary next to 0.5 instead of
        // jumping to 1.
        EXPECT_NEAR (fraction (voice->vco1Phase - expected + 0.5), 0.5, 1.0e-9);
    }
}

TEST (Voice, GlideCoversOneMinusOneOverEInAFifthOfItsTime)
{
    PlainRig rig;
    rig.set ("glide", 1.0f);

    // The very first note has nothing to glide from.
    rig.noteOn (1, 69);
    rig.render (1);
    auto* first = soundingNote (*rig.processor, 69);
    ASSERT_NE (first, nullptr);
    EXPECT_DOUBLE_EQ (first->currentHz, 440.0);

    // Release and new note are applied in the same block, and the new note takes another voice yet
    // glides from the last pitch.
    rig.noteOff (1, 69);
    rig.noteOn (1, 81);
    rig.render (9600); // 0.2 s
    auto* second = soundingNote (*rig.processor, 81);
    ASSERT_NE (second, nullptr);
    EXPECT_NE (second, first);
    // 0.2 s later the pitch has covered 1 - 1/e of the octave, about 718.1 Hz.
    EXPECT_NEAR ((second->currentHz - 440.0) / 440.0, 1.0 - std::exp (-1.0), 1.0e-9);
}

TEST (Voice, WithoutGlideTheFirstSampleIsAtTheTarget)
{
    PlainRig rig;
    rig.noteOn (1, 69);
    rig.render (1);
    rig.noteOn (1, 81);
    rig.render (1);
    auto* voice = soundingNote (*rig.processor, 81);
    ASSERT_NE (voice, nullptr);
    // Exact equality: without glide no intermediate pitch is ever used.
    EXPECT_EQ (voice->currentHz, 880.0);
}

struct BendCase
{
    int wheel;
    float semitones;
};

TEST (Voice, PitchWheelBendsTwoSemitonesEachWay)
{
    // 8192 is the centre; 12288 is half way up and gives 1 semitone, while the top value 16383
    // falls one step short of 2 semitones.
    const BendCase cases[]{{0, -2.0f}, {8192, 0.0f}, {16383, 2.0f * 8191.0f / 8192.0f}, {12288, 1.0f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.wheel);
        PlainRig rig;
        rig.noteOn (1, 60);
        rig.render (16);
        // Rig has no pitch-wheel helper, so the event is queued on its buffer directly.
        rig.midi.addEvent (juce::MidiMessage::pitchWheel (1, c.wheel), 0);
        rig.render (16);
        auto* voice = soundingNote (*rig.processor, 60);
        ASSERT_NE (voice, nullptr);
        EXPECT_FLOAT_EQ (voice->bendSemis, c.semitones);

        // A note struck while the wheel is off centre starts bent.
        rig.noteOn (1, 64);
        rig.render (16);
        auto* later = soundingNote (*rig.processor, 64);
        ASSERT_NE (later, nullptr);
        EXPECT_FLOAT_EQ (later->bendSemis, c.semitones);
    }
}

namespace
{
// Output of one note through a filter set up by `setUp`, from a fresh, deterministic instance.
std::vector<float> renderFiltered (const std::function<void (Rig&)>& setUp)
{
    PlainRig rig;
    // These settings are shared by every render, so only `setUp` differs between compared outputs;
    // the left channel of 4096 samples is returned.
    rig.set ("msustain", 1.0f);
    rig.set ("mattack", 0.001f);
    setUp (rig);
    rig.noteOn (1, 48);
    juce::AudioBuffer<float> out (2, 4096);
    rig.render (4096, &out);
    return {out.getReadPointer (0), out.getReadPointer (0) + 4096};
}
} // namespace

TEST (Voice, FilterCutoffStopsAtTwentyHertzAndAtPointEighteenOfTheRate)
{
    const auto lowest = renderFiltered ([] (Rig& r) { r.set ("cutoff", 20.0f); });
    const auto belowLowest = renderFiltered (
        [] (Rig& r)
        {
            r.set ("cutoff", 20.0f);
            r.set ("egfilter", -6.0f);
        });
    // Exact equality holds because PlainRig renders deterministically: an envelope pulling the
    // cutoff below 20 Hz leaves it at 20 Hz.
    EXPECT_EQ (lowest, belowLowest);

    // 0.18 x 48 kHz = 8640 Hz.
    const auto atLimit = renderFiltered ([] (Rig& r) { r.set ("cutoff", 9000.0f); });
    const auto beyond = renderFiltered ([] (Rig& r) { r.set ("cutoff", 18000.0f); });
    const auto below = renderFiltered ([] (Rig& r) { r.set ("cutoff", 8000.0f); });
    // 9000 Hz and 18000 Hz both stop at the limit and match, while 8000 Hz lies below it and
    // differs.
    EXPECT_EQ (atLimit, beyond);
    EXPECT_NE (atLimit, below);
}

TEST (Voice, ResonanceLowersTheDamping)
{
    // A tone an octave above the cutoff rings through more with resonance 1 than with 0.
    auto level = [] (float resonance)
    {
        const auto out = renderFiltered (
            [&] (Rig& r)
            {
                r.set ("cutoff", 300.0f);
                r.set ("resonance", resonance);
                r.set ("wave1", 1.0f);
            });
        double sum = 0.0;
        // Only the second half is summed, after the note has started.
        for (size_t i = 2048; i < out.size(); ++i)
            sum += (double) out[i] * out[i];
        return sum;
    };
    EXPECT_GT (level (1.0f), level (0.0f));
}

TEST (Voice, SubOctaveOnlyInMono)
{
    // With both VCOs silent the only source left is the sub-octave sine.
    auto energy = [] (float mode, float depth)
    {
        const auto out = renderFiltered (
            [&] (Rig& r)
            {
                r.set ("osc1", 0.0f);
                r.set ("osc2", 0.0f);
                r.set ("mode", mode);
                r.set ("depth", depth);
            });
        double sum = 0.0;
        for (auto x : out)
            sum += (double) x * x;
        return sum;
    };
    // Poly mode gives exact silence at full depth; mono gives silence at depth 0 and sound at
    // depth 1.
    EXPECT_EQ (energy (0.0f, 1.0f), 0.0);
    EXPECT_EQ (energy (1.0f, 0.0f), 0.0);
    EXPECT_GT (energy (1.0f, 1.0f), 1.0);
}

TEST (Voice, NoteStoppedWithoutTailIsSilentAtOnce)
{
    PlainRig rig;
    rig.noteOn (1, 60);
    rig.render (blockSize);
    auto* voice = soundingNote (*rig.processor, 60);
    ASSERT_NE (voice, nullptr);

    // Without tail-off the voice is freed at once and drops its asset.
    voice->stopNote (0.0f, false);
    EXPECT_FALSE (voice->isVoiceActive());
    EXPECT_EQ (voice->asset, nullptr);
    EXPECT_EQ (voiceSumPeak (rig, blockSize), 0.0f);
}

TEST (Voice, ReleaseEndsTheNote)
{
    PlainRig rig;
    rig.set ("release", 0.005f);
    rig.noteOn (1, 60);
    rig.render (blockSize);
    rig.noteOff (1, 60);
    // The 240-sample release ends inside the 512-sample block after the note-off.
    rig.render (blockSize); // 5 ms is 240 samples
    EXPECT_EQ (rig.activeVoices(), 0);
    EXPECT_EQ (voiceSumPeak (rig, blockSize), 0.0f);
}

TEST (Voice, OscillatorsRunFreeButUserRestarts)
{
    PlainRig rig;
    rig.noteOn (1, 60);
    rig.render (1000);
    auto* voice = soundingNote (*rig.processor, 60);
    ASSERT_NE (voice, nullptr);
    voice->stopNote (0.0f, false);

    const double phase = voice->vco1Phase;
    // 8192 is the centred wheel position passed to startNote; VCO 1 keeps its phase across notes,
    // while the USER phase and sample position restart.
    voice->startNote (62, 1.0f, rig.processor->engine.getSound (0).get(), 8192);
    EXPECT_EQ (voice->vco1Phase, phase);
    EXPECT_EQ (voice->userPhase[0], 0.0);
    EXPECT_EQ (voice->samplePos, -1.0);
    voice->stopNote (0.0f, false);
}

struct UnisonCase
{
    const char* what;
    float mode;
    float depth;
    int voicesPerNote;
};

TEST (Engine, VoicesPerNoteAndUnisonDetune)
{
    // Depth 0.01 keeps one voice per note in poly, 0.5 gives two, and mono gives one even at depth
    // 1.
    const UnisonCase cases[]{
        {"poly, depth 0.01", 0.0f, 0.01f, 1},
        {"poly, depth 0.5", 0.0f, 0.5f, 2},
        {"mono, depth 1", 1.0f, 1.0f, 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PlainRig rig;
        rig.set ("mode", c.mode);
        rig.set ("depth", c.depth);
        rig.noteOn (1, 60, 0.8f);
        rig.render (16);

        const auto voices = sounding (*rig.processor);
        ASSERT_EQ ((int) voices.size(), c.voicesPerNote);
        for (auto* voice : voices)
        {
            EXPECT_EQ (voice->note, 60);
            // The expected velocity is the MIDI-quantised one, not 0.8, then divided by √2 when
            // two voices share the note.
            const float midiVelocity = juce::MidiMessage::noteOn (1, 60, 0.8f).getFloatVelocity();
            EXPECT_FLOAT_EQ (voice->velocity, midiVelocity / std::sqrt ((float) c.voicesPerNote));
        }

        if (c.voicesPerNote == 2)
        {
            // At depth 0.5 the pair is spread to -10 and +10 cents.
            EXPECT_FLOAT_EQ (std::min (voices[0]->unisonCents, voices[1]->unisonCents), -10.0f);
            EXPECT_FLOAT_EQ (std::max (voices[0]->unisonCents, voices[1]->unisonCents), 10.0f);
        }
        else
        {
            EXPECT_EQ (voices[0]->unisonCents, 0.0f);
        }
    }
}

TEST (Engine, EightUnisonNotesFillSixteenVoicesAndBothRelease)
{
    PlainRig rig;
    rig.set ("depth", 0.5f);
    rig.set ("release", 0.005f);
    for (int n = 0; n < 8; ++n)
        rig.noteOn (1, 60 + n);
    rig.render (16);
    // Eight notes of two voices each fill all sixteen.
    EXPECT_EQ (rig.activeVoices(), 16);

    rig.noteOff (1, 60);
    rig.render (blockSize);
    // Releasing one note frees both of its voices within a block of the 5 ms release.
    EXPECT_EQ (rig.activeVoices(), 14);
}

TEST (Engine, SeventeenthNoteStealsAVoice)
{
    PlainRig rig;
    for (int n = 0; n < 16; ++n)
        rig.noteOn (1, 40 + n);
    rig.render (16);
    ASSERT_EQ (rig.activeVoices(), 16);

    rig.noteOn (1, 90);
    rig.render (16);
    // The count stays at sixteen and the new note sounds, so a voice was taken over.
    EXPECT_EQ (rig.activeVoices(), 16);
    EXPECT_NE (soundingNote (*rig.processor, 90), nullptr);
}

TEST (Engine, MonoReleasesTheChannelsEarlierNoteOnly)
{
    PlainRig rig;
    rig.set ("mode", 1.0f);
    rig.set ("release", 0.005f);
    rig.noteOn (1, 60);
    rig.noteOn (2, 48);
    rig.render (16);
    rig.noteOn (1, 64);
    rig.render (blockSize);

    // In mono a new note releases only the earlier note on its own channel; channel 2's note goes
    // on, leaving two voices.
    EXPECT_EQ (soundingNote (*rig.processor, 60, 1), nullptr);
    EXPECT_NE (soundingNote (*rig.processor, 64, 1), nullptr);
    EXPECT_NE (soundingNote (*rig.processor, 48, 2), nullptr);
    EXPECT_EQ (rig.activeVoices(), 2);
}

TEST (Engine, SustainPedalHoldsReleasedKeys)
{
    PlainRig rig;
    rig.set ("release", 0.005f);
    // Controller 64 at 127 holds the pedal down before the note starts.
    rig.controller (1, 64, 127);
    rig.noteOn (1, 60);
    rig.render (16);
    rig.noteOff (1, 60);
    rig.noteOff (1, 61); // no voice plays it: nothing changes
    rig.render (blockSize);

    auto* voice = soundingNote (*rig.processor, 60);
    ASSERT_NE (voice, nullptr);
    // The key is up but the pedal keeps the voice sounding.
    EXPECT_FALSE (voice->isKeyDown());

    // Lifting the pedal releases the held voice within a block.
    rig.controller (1, 64, 0);
    rig.render (blockSize);
    EXPECT_EQ (rig.activeVoices(), 0);
}

TEST (Engine, ModWheelIsKeptPerChannel)
{
    PlainRig rig;
    auto& wheel = rig.processor->engine.modWheel;

    rig.controller (3, 1, 127);
    rig.render (16);
    // Only index 2, MIDI channel 3, moves: value 127 maps to 1.0.
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ (wheel[(size_t) c].load(), c == 2 ? 1.0f : 0.0f) << c;

    rig.controller (3, 1, 64);
    rig.controller (5, 1, 127);
    rig.render (16);
    EXPECT_FLOAT_EQ (wheel[2].load(), 64.0f / 127.0f);

    // A note starts at its own channel's wheel position.
    rig.noteOn (3, 60);
    rig.render (1);
    auto* voice = soundingNote (*rig.processor, 60, 3);
    ASSERT_NE (voice, nullptr);
    EXPECT_EQ (voice->channelIndex, 2);
    // A new note starts at its channel's wheel value, 64/127, rather than ramping from zero.
    EXPECT_FLOAT_EQ (voice->wheelSmoothed, 64.0f / 127.0f);

    // Controller 121 on channel 3 zeroes only that channel's wheel, leaving channel 5 at 1.0.
    rig.controller (3, 121, 0);
    rig.render (16);
    EXPECT_EQ (wheel[2].load(), 0.0f);
    EXPECT_EQ (wheel[4].load(), 1.0f);
}

TEST (Engine, GlideStartsFromTheLastNoteOnAnyChannel)
{
    PlainRig rig;
    rig.set ("glide", 0.5f);
    rig.noteOn (1, 57);
    rig.render (16);
    rig.noteOff (1, 57);
    rig.render (blockSize * 4);
    rig.noteOn (2, 69);
    rig.render (1);
    auto* voice = soundingNote (*rig.processor, 69, 2);
    ASSERT_NE (voice, nullptr);
    // Note 57 is 220 Hz: one sample into the glide, the note on channel 2 starts just above it,
    // from the last note on channel 1.
    EXPECT_GT (voice->currentHz, 220.0);
    EXPECT_LT (voice->currentHz, 222.0);
}

TEST (Processor, ResetSilencesVoicesAndClearsBothLines)
{
    PlainRig rig;
    rig.set ("chorusenabled", 1.0f);
    rig.set ("chorus", 1.0f);
    rig.set ("delayenabled", 1.0f);
    rig.set ("delay", 0.6f);
    rig.set ("feedback", 0.8f);
    rig.noteOn (1, 60);
    rig.noteOn (1, 64);
    rig.render (blockSize * 8);

    // The new time is set before the reset, so the delay jumps straight to it instead of gliding.
    rig.set ("time", 0.5f);
    rig.processor->resetPending = true;
    juce::AudioBuffer<float> out (2, blockSize * 4);
    rig.render (blockSize * 4, &out);

    EXPECT_EQ (out.getMagnitude (0, 0, out.getNumSamples()), 0.0f);
    EXPECT_EQ (out.getMagnitude (1, 0, out.getNumSamples()), 0.0f);
    EXPECT_EQ (rig.activeVoices(), 0);
    EXPECT_EQ (rig.processor->pingPong.buffer.getMagnitude (0, rig.processor->pingPong.buffer.getNumSamples()), 0.0f);
    EXPECT_EQ (rig.processor->ensemble.buffer.getMagnitude (0, rig.processor->ensemble.buffer.getNumSamples()), 0.0f);
    // The expected time is the parameter's stored float, widened to double.
    EXPECT_DOUBLE_EQ (rig.processor->pingPong.delaySamples, rate * (double) raw (*rig.processor, "time"));
    // The processor clears the flag once the reset is done.
    EXPECT_FALSE (rig.processor->resetPending.load());
}

TEST (Processor, MasterScalesTheOutput)
{
    auto peak = [] (float master)
    {
        PlainRig rig;
        rig.set ("master", master);
        rig.noteOn (1, 60);
        juce::AudioBuffer<float> out (2, 4096);
        rig.render (4096, &out);
        return out.getMagnitude (0, 0, 4096);
    };
    // Master 0 gives exact silence, and the output scales linearly: twice 0.35 gives the 0.7 peak
    // within 1e-6.
    EXPECT_EQ (peak (0.0f), 0.0f);
    EXPECT_NEAR (peak (0.35f) * 2.0f, peak (0.7f), 1.0e-6f);
}

struct LoadCase
{
    const char* what;
    float userengine;
    float importmode;
    float loop;
    float mode;
    float lfodest;
};

// The heaviest blocks: sixteen voices with the USER oscillator, both effects and every modulation path.
TEST (Processor, FullLoadRendersWithoutAllocating)
{
    const LoadCase cases[]{
        {"VPM, poly unison, LFO to pitch", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"WAV wavetable, LFO to width", 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
        {"WAV sample looped, LFO to cutoff", 1.0f, 1.0f, 1.0f, 0.0f, 2.0f},
        {"WAV sample, mono", 1.0f, 1.0f, 0.0f, 1.0f, 0.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig rig;
        // One second of stereo sine at 44.1 kHz, the right channel at twice the left's frequency.
        ASSERT_TRUE (rig.processor->loadBytes (
            makeWav (2, 44100.0, 16, 44100, [] (int ch, int n) { return std::sin ((float) n * 0.05f * (float) (ch + 1)); }), "load.wav"));
        rig.set ("userengine", c.userengine);
        rig.set ("importmode", c.importmode);
        rig.set ("loop", c.loop);
        rig.set ("loopstart", 0.2f);
        rig.set ("loopend", 0.6f);
        rig.set ("cycle", 2.0f);
        rig.set ("scan", 0.4f);
        rig.set ("userlevel", 0.65f);
        rig.set ("usertype", 7.0f);
        rig.set ("mode", c.mode);
        rig.set ("depth", 0.5f);
        rig.set ("lfodest", c.lfodest);
        rig.set ("lfoamount", 0.5f);
        rig.set ("egpitch", 3.0f);
        rig.set ("glide", 0.1f);
        rig.set ("chorus", 1.0f);
        rig.set ("delay", 0.5f);
        rig.controller (1, 1, 100);
        for (int n = 0; n < 16; ++n)
            rig.noteOn (1 + n % 2, 36 + 3 * n, 0.9f);

        juce::AudioBuffer<float> out (2, blockSize * 40);
        rig.render (blockSize * 40, &out);
        // Poly keeps all sixteen voices busy; mono leaves one voice per channel.
        EXPECT_EQ (rig.activeVoices(), c.mode == 1.0f ? 2 : 16);

        const float peak = out.getMagnitude (0, out.getNumSamples());
        EXPECT_GT (peak, 0.01f);
        EXPECT_LT (peak, 8.0f);
        // ASSERT stops at the first non-finite sample instead of reporting thousands.
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < out.getNumSamples(); ++n)
                ASSERT_TRUE (std::isfinite (out.getSample (ch, n)));
    }
}
