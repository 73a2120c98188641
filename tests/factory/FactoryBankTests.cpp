/*
 * Checks the embedded factory bank in three layers. The raw text must be NUL-terminated UTF-8,
 * pretty-printed with two-space indents and written with numbers for booleans. The parsed JSON
 * must keep a fixed key order in the bank and in each program, with fixed counts, styles, names
 * and descriptions. Each program must set every sound parameter of a Processor, in the processor's
 * order and within range. Parameterised tests then render each program through a fresh Processor
 * in 512-sample blocks. They expect finite, audible output below full scale and no allocations
 * inside processBlock. The bank is parsed once and shared by every helper and test.
 */
#include "common/Utf8.h"
#include "engine/Processor.h"
#include "library/FactoryBank.h"
#include "support/AllocationCounter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <map>
#include <set>

namespace
{
// The first padCount programs are pads and the rest are leads; renderProgram and the category test
// both rely on that split.
constexpr int programCount = 50;
constexpr int padCount = 25;
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

juce::var parseFactoryBank()
{
    return juce::JSON::parse (juce::String::fromUTF8 (FactoryBank::text, FactoryBank::size));
}

const juce::var& factoryBank()
{
    // A function-local static, so the text is parsed on first use only and every later call
    // returns the same value.
    static const juce::var bank = parseFactoryBank();
    return bank;
}

const juce::var& program (int index)
{
    return factoryBank()["programs"][index];
}

juce::StringArray keysOf (const juce::var& object)
{
    juce::StringArray keys;
    // Anything that is not an object gives an empty list. Properties keep the order in which they
    // were parsed, which is what lets the key-order tests compare whole arrays.
    if (auto* dynamicObject = object.getDynamicObject())
        for (const auto& property : dynamicObject->getProperties())
            keys.add (property.name.toString());
    return keys;
}

bool hasNonAscii (const juce::String& text)
{
    // Walks code points, not bytes, so one accented letter counts once; any code point above 127
    // makes the text non-ASCII.
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        if (*p > 127)
            return true;
    return false;
}

int sentenceCount (const juce::String& text)
{
    int count = 0;
    // A mark ends a sentence only at the end of the text or before a space: "Warm. Slow pad."
    // gives 2, and "A 2.5 s swell." gives 1.
    for (int i = 0; i < text.length(); ++i)
        if (juce::String (".!?").containsChar (text[i]) && (i + 1 == text.length() || text[i + 1] == ' '))
            ++count;
    return count;
}

// Every parameter of the processor except "master", in the processor's order.
juce::StringArray soundParameterIds (Processor& processor)
{
    juce::StringArray ids;
    // Parameters that are not ranged are skipped; the order is the processor's own, which the JSON
    // key order must match.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->getParameterID() != "master")
                ids.add (ranged->getParameterID());
    return ids;
}

bool isWholeNumberParameter (juce::RangedAudioParameter& parameter)
{
    // Choice, int and bool parameters hold whole numbers, so the bank must write them as JSON
    // integers.
    return dynamic_cast<juce::AudioParameterChoice*> (&parameter) != nullptr ||
           dynamic_cast<juce::AudioParameterInt*> (&parameter) != nullptr ||
           dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr;
}

void applyProgram (Processor& processor, const juce::var& parameters)
{
    // Expects an object. Plain values are turned into the 0..1 form that setValueNotifyingHost
    // takes, and keys that name no parameter are ignored.
    for (const auto& member : parameters.getDynamicObject()->getProperties())
        if (auto* parameter = processor.apvts.getParameter (member.name.toString()))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) member.value));
}

// One MIDI event at a time in seconds from the start of the render.
struct NoteEvent
{
    double seconds;
    int note;
    bool on;
};

// The peak and RMS use only finite samples from both channels; allocations are counted only inside
// processBlock.
struct Levels
{
    float peak = 0.0f;
    double rms = 0.0;
    bool finite = true;
    std::size_t allocations = 0;
};

// Plays the events through a processor set to the program and measures the output;
// optionally keeps the rendered audio.
Levels render (int index, const std::vector<NoteEvent>& events, float velocity, double seconds, juce::AudioBuffer<float>* keep = nullptr)
{
    // A fresh processor for each render, so no voice or effect state carries over between
    // programs; the parameters are set before prepareToPlay.
    Processor processor;
    applyProgram (processor, program (index)["parameters"]);
    processor.prepareToPlay (sampleRate, blockSize);

    // For 2.5 s this is 120000 samples: 234 full blocks and a final one of 192.
    const int total = (int) (seconds * sampleRate);
    if (keep != nullptr)
        keep->setSize (2, total);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // MIDI space is reserved once before the block loop.
    midi.ensureSize (256);
    Levels levels;
    double sumOfSquares = 0.0;

    for (int start = 0; start < total; start += blockSize)
    {
        const int length = std::min (blockSize, total - start);
        // The final, shorter block shrinks the buffer while keeping its storage.
        buffer.setSize (2, length, false, false, true);
        midi.clear();
        for (const auto& event : events)
        {
            // The offset from this block's start: 0.52 s is sample 24960, which lands in the block
            // starting at 24576 at position 384. Each event falls in exactly one block.
            const int position = (int) (event.seconds * sampleRate) - start;
            if (position >= 0 && position < length)
                midi.addEvent (event.on ? juce::MidiMessage::noteOn (1, event.note, velocity) : juce::MidiMessage::noteOff (1, event.note),
                               position);
        }

        {
            // The count covers processBlock alone; building the MIDI and measuring the output
            // happen outside this scope.
            ScopedAllocationCount allocationCount;
            processor.processBlock (buffer, midi);
            levels.allocations += allocationCount.count();
        }

        for (int channel = 0; channel < 2; ++channel)
        {
            const float* samples = buffer.getReadPointer (channel);
            for (int i = 0; i < length; ++i)
            {
                // A non-finite sample only clears the flag, so it cannot turn the peak or the sum
                // of squares into NaN.
                if (!std::isfinite (samples[i]))
                    levels.finite = false;
                else
                {
                    levels.peak = std::max (levels.peak, std::abs (samples[i]));
                    sumOfSquares += (double) samples[i] * samples[i];
                }
            }
            if (keep != nullptr)
                keep->copyFrom (channel, start, buffer, channel, 0, length);
        }
    }

    // Averages over every sample of both channels, including any non-finite ones left out of the
    // sum.
    levels.rms = std::sqrt (sumOfSquares / (2.0 * total));
    return levels;
}

// Every note starts at 0 and all of them stop together at holdSeconds.
std::vector<NoteEvent> chord (std::initializer_list<int> notes, double holdSeconds)
{
    std::vector<NoteEvent> events;
    for (int note : notes)
        events.push_back ({0.0, note, true});
    for (int note : notes)
        events.push_back ({holdSeconds, note, false});
    return events;
}

// A legato phrase for leads: each note starts just before the previous one ends.
std::vector<NoteEvent> phrase()
{
    // Each new note starts 20 ms before the previous one stops, so the notes overlap.
    return {{0.0, 60, true}, {0.5, 64, true}, {0.52, 60, false}, {1.0, 67, true}, {1.02, 64, false}, {1.5, 67, false}};
}

// The test sound of a program: pads hold a four-note chord, leads play a phrase.
Levels renderProgram (int index, juce::AudioBuffer<float>* keep = nullptr)
{
    // Both cases leave a 1 s tail after the last key-up (1.5 s within 2.5 s), so each release is
    // heard too.
    if (index < padCount)
        return render (index, chord ({48, 55, 60, 64}, 1.5), 0.8f, 2.5, keep);
    return render (index, phrase(), 0.8f, 2.5, keep);
}
} // namespace

TEST (FactoryBankText, IsNulTerminatedUtf8)
{
    ASSERT_NE (FactoryBank::text, nullptr);
    ASSERT_GT (FactoryBank::size, 0);
    // The byte at size must be NUL, and strlen matching size means there is no NUL earlier in the
    // text.
    EXPECT_EQ (FactoryBank::text[FactoryBank::size], '\0');
    EXPECT_EQ (std::strlen (FactoryBank::text), (size_t) FactoryBank::size);
    EXPECT_TRUE (validUtf8 (FactoryBank::text, (size_t) FactoryBank::size));
}

TEST (FactoryBankText, IsPrettyPrintedWithTwoSpaceIndentation)
{
    const juce::String text = juce::String::fromUTF8 (FactoryBank::text, FactoryBank::size);
    // This fixes both the first three keys and the two-space indent of the top level.
    EXPECT_TRUE (text.startsWith ("{\n  \"format\": \"TAVU DUVE Bank\",\n  \"version\": 1,\n  \"name\": "));
    // Any occurrence of these words fails, including inside a name or a description.
    EXPECT_FALSE (text.contains ("true")) << "booleans are written as 0 or 1";
    EXPECT_FALSE (text.contains ("false")) << "booleans are written as 0 or 1";

    for (const auto& line : juce::StringArray::fromLines (text))
    {
        // The width of leading whitespace; an odd width would break the two-space indentation.
        const int indent = line.length() - line.trimStart().length();
        EXPECT_EQ (indent % 2, 0) << line;
        EXPECT_FALSE (line.containsChar ('\t')) << line;
    }
}

TEST (FactoryBankFrame, HasTheBankKeysInOrder)
{
    const auto& bank = factoryBank();
    ASSERT_TRUE (bank.isObject());
    EXPECT_EQ (keysOf (bank), juce::StringArray ({"format", "version", "name", "author", "programs"}));
    EXPECT_EQ (bank["format"].toString(), "TAVU DUVE Bank");
    EXPECT_TRUE (bank["version"].isInt());
    EXPECT_EQ ((int) bank["version"], 1);
    EXPECT_EQ (bank["name"].toString(), "Aldemar Tavu Factory");
    EXPECT_EQ (bank["author"].toString(), "Aldemar Tavu");
    ASSERT_TRUE (bank["programs"].isArray());
    EXPECT_EQ (bank["programs"].size(), programCount);
}

TEST (FactoryBankPrograms, ListTheirKeysInOrderWithTheBankAuthor)
{
    const juce::StringArray expected{"name", "author", "category", "style", "description", "parameters"};
    for (int i = 0; i < programCount; ++i)
    {
        EXPECT_EQ (keysOf (program (i)), expected) << "program " << i;
        EXPECT_EQ (program (i)["author"].toString(), factoryBank()["author"].toString()) << "program " << i;
    }
}

TEST (FactoryBankPrograms, PadsThenLeadsInTenStylesOfFive)
{
    std::map<juce::String, juce::String> categoryOfStyle;
    std::set<juce::String> styles;

    for (int i = 0; i < programCount; ++i)
    {
        const auto category = program (i)["category"].toString();
        const auto style = program (i)["style"].toString();
        EXPECT_EQ (category, i < padCount ? "Pad" : "Lead") << "program " << i;
        EXPECT_FALSE (style.isEmpty()) << "program " << i;
        // i - i % 5 is the first program of its run, so programs 5 to 9 are compared with program
        // 5.
        EXPECT_EQ (style, program (i - i % 5)["style"].toString()) << "program " << i << " breaks its run of five";

        // emplace keeps the first category seen for a style, so a later program of the same style
        // with the other category fails.
        const auto [entry, added] = categoryOfStyle.emplace (style, category);
        EXPECT_EQ (entry->second, category) << style << " spans two categories";
        styles.insert (style);
    }

    // Ten styles of five programs each make the 50 programs.
    EXPECT_EQ (styles.size(), 10u);
}

TEST (FactoryBankPrograms, NamesAreDistinctAndThirteenAreAccented)
{
    std::set<juce::String> names;
    int accented = 0;

    for (int i = 0; i < programCount; ++i)
    {
        const auto name = program (i)["name"].toString();
        EXPECT_GE (name.length(), 11) << name;
        EXPECT_LE (name.length(), 18) << name;
        // insert reports false for a name that is already in the set.
        EXPECT_TRUE (names.insert (name).second) << name << " is used twice";
        if (hasNonAscii (name))
            ++accented;
    }

    EXPECT_EQ (accented, 13);
    // The name is written here as UTF-8 byte escapes, so it matches only if the bank text was
    // decoded as UTF-8.
    EXPECT_TRUE (names.count (juce::String::fromUTF8 ("Brume \xc3\x89ternelle")) == 1) << "accents must decode from UTF-8";
}

TEST (FactoryBankPrograms, DescriptionsAreOneOrTwoShortSentences)
{
    for (int i = 0; i < programCount; ++i)
    {
        const auto description = program (i)["description"].toString();
        // Lengths are counted in characters, not in UTF-8 bytes.
        EXPECT_GE (description.length(), 47) << description;
        EXPECT_LE (description.length(), 68) << description;
        const int sentences = sentenceCount (description);
        EXPECT_TRUE (sentences == 1 || sentences == 2) << description;
        EXPECT_TRUE (description.endsWithChar ('.')) << description;
    }
}

TEST (FactoryBankPrograms, SetEverySoundParameterInOrderAndInRange)
{
    Processor processor;
    const auto ids = soundParameterIds (processor);
    // The sound parameter count that every program must cover.
    ASSERT_EQ (ids.size(), 52);

    for (int i = 0; i < programCount; ++i)
    {
        const auto& parameters = program (i)["parameters"];
        ASSERT_TRUE (parameters.isObject()) << "program " << i;
        // Comparing whole arrays checks the set of keys and their order at once.
        EXPECT_EQ (keysOf (parameters), ids) << "program " << i;

        for (const auto& member : parameters.getDynamicObject()->getProperties())
        {
            const auto id = member.name.toString();
            auto* parameter = processor.apvts.getParameter (id);
            ASSERT_NE (parameter, nullptr) << id;

            const auto& value = member.value;
            // Values must be numbers, never strings or booleans.
            ASSERT_TRUE (value.isInt() || value.isDouble()) << "program " << i << " " << id;
            if (isWholeNumberParameter (*parameter))
            {
                EXPECT_TRUE (value.isInt()) << "program " << i << " " << id << " must be a JSON integer";
            }

            const auto range = parameter->getNormalisableRange();
            // Compared in plain units against the parameter's normalisable range, not in 0..1.
            const float v = (float) value;
            EXPECT_TRUE (std::isfinite (v));
            EXPECT_GE (v, range.start) << "program " << i << " " << id;
            EXPECT_LE (v, range.end) << "program " << i << " " << id;
        }
    }
}

TEST (FactoryBankPrograms, UseTheInternalEngineWithBothEffectsOn)
{
    for (int i = 0; i < programCount; ++i)
    {
        const auto& parameters = program (i)["parameters"];
        EXPECT_EQ ((int) parameters["chorusenabled"], 1) << "program " << i;
        EXPECT_EQ ((int) parameters["delayenabled"], 1) << "program " << i;
        EXPECT_EQ ((int) parameters["userengine"], 0) << "program " << i;
        EXPECT_EQ ((int) parameters["importmode"], 0) << "program " << i;
        EXPECT_EQ ((int) parameters["loop"], 0) << "program " << i;
        const int mode = parameters["mode"];
        EXPECT_TRUE (mode == 0 || mode == 1) << "program " << i;
    }
}

// An empty fixture that only carries the program index.
class FactoryProgramRender : public testing::TestWithParam<int>
{
};

TEST_P (FactoryProgramRender, PlaysAudiblyCleanlyAndWithoutAllocating)
{
    const int index = GetParam();
    const auto levels = renderProgram (index);
    const auto name = program (index)["name"].toString();

    EXPECT_TRUE (levels.finite) << name;
    // An RMS of 0.003 or less over the whole render counts as nearly silent.
    EXPECT_GT (levels.rms, 0.003) << name << " is nearly silent";
    EXPECT_LT (levels.peak, 1.0f) << name;
    // Rendering must never allocate inside processBlock.
    EXPECT_EQ (levels.allocations, 0u) << name;
}

// One test instance per program, 0 to 49.
INSTANTIATE_TEST_SUITE_P (Factory, FactoryProgramRender, testing::Range (0, programCount));

class FactoryPadChord : public testing::TestWithParam<int>
{
};

// Eight notes of a pad (sixteen voices in unison) at full velocity stay below full scale.
TEST_P (FactoryPadChord, EightNotesAtFullVelocityStayBelowFullScale)
{
    const int index = GetParam();
    // Eight notes at velocity 1.0, the heaviest chord these tests play.
    const auto levels = render (index, chord ({36, 43, 48, 55, 60, 64, 67, 72}, 1.5), 1.0f, 2.0);

    EXPECT_TRUE (levels.finite);
    EXPECT_LT (levels.peak, 1.0f) << program (index)["name"].toString();
}

// Pads only: indices 0 to 24.
INSTANTIATE_TEST_SUITE_P (Factory, FactoryPadChord, testing::Range (0, padCount));

// Not part of the suite: renders every program to tavu_factory/NN.wav in the current
// folder (or in $TAVU_LISTEN_FOLDER) and prints its levels, for listening and balancing
// the bank. Run with
// --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_WritesEveryProgram*'.
TEST (FactoryBankListening, DISABLED_WritesEveryProgramToAFolder)
{
    const auto chosen = juce::SystemStats::getEnvironmentVariable ("TAVU_LISTEN_FOLDER", {});
    // An empty or relative value falls back to tavu_factory under the working directory.
    const auto folder =
        juce::File::isAbsolutePath (chosen) ? juce::File (chosen) : juce::File::getCurrentWorkingDirectory().getChildFile ("tavu_factory");
    folder.createDirectory();

    for (int i = 0; i < programCount; ++i)
    {
        juce::AudioBuffer<float> audio;
        const auto levels = renderProgram (i, &audio);
        // Leads get a default Levels with peak 0, which is never printed.
        const auto eight = i < padCount ? render (i, chord ({36, 43, 48, 55, 60, 64, 67, 72}, 1.5), 1.0f, 2.0) : Levels{};

        // The index padded to two digits: program 7 writes 07.wav.
        const auto file = folder.getChildFile (juce::String (i).paddedLeft ('0', 2) + ".wav");
        // The old file is removed first, because a JUCE FileOutputStream opened on an existing
        // file writes after its old contents.
        file.deleteFile();
        juce::WavAudioFormat wav;
        // A stereo 24-bit WAV at the render rate; if no writer is made, nothing is written for
        // that program.
        if (auto writer = std::unique_ptr<juce::AudioFormatWriter> (
                wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, 2, 24, {}, 0)))
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());

        // Pads also print the peak of the eight-note chord, for comparing headroom across the
        // bank.
        std::printf ("%2d %-20s peak %.3f rms %.4f%s\n", i, program (i)["name"].toString().toRawUTF8(), levels.peak, levels.rms,
                     i < padCount ? juce::String (" | 8 notes peak " + juce::String (eight.peak, 3)).toRawUTF8() : "");
    }
}
