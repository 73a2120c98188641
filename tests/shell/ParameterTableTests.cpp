/*
 * Checks Processor's host-facing parameter list against a hand-written table that has one Row per
 * parameter, in host order. Google Test gives each test its own ParameterTable fixture, so each
 * test gets a new Processor at its defaults. Parameters are read both through getParameters(), as
 * a host sees them, and through the apvts lookups by id. The main test walks the table and the
 * host list side by side. It checks the attributes every parameter shares, then casts each one to
 * the JUCE class its Kind names and checks its range, default and texts. The other tests check
 * uniqueness of ids and names, skew mapping, step snapping and the raw value of choices.
 */
#include "engine/Processor.h"

#include <gtest/gtest.h>
#include <set>

namespace
{
// Chooses the JUCE class a row's parameter is cast to and the kind-specific checks that run on it:
// AudioParameterChoice, AudioParameterInt, AudioParameterFloat or AudioParameterBool.
enum class Kind
{
    choice,
    integer,
    floating,
    boolean
};

// One row per host parameter, in host order. For a float, step is the range's
// interval; for an integer, minimum and maximum are its bounds. Defaults are in
// the parameter's own units; normalised is the 0..1 value a host sees for it,
// worked out by hand from ((default - minimum) / (maximum - minimum)) ^ skew.
struct Row
{
    // The parameter ID. It must also be unique and made only of lower-case letters and digits.
    const char* id;
    // The display name. It must be unique across all rows.
    const char* name;
    Kind kind;
    float minimum;
    float maximum;
    // Compared only for floats. A value of 0 means a continuous range; 0.01 makes convertFrom0to1
    // snap to hundredths.
    float step;
    // Below 1, more knob travel goes to the low end of the range. Every float row is also expected
    // to have symmetricSkew off.
    float skew;
    float defaultValue;
    // Compared within 1e-5. For example, cutoff gives ((3500 - 20) / (18000 - 20)) ^ 0.3 = 0.19355
    // ^ 0.3 ≈ 0.610994, and detune gives (5 + 30) / 60 ≈ 0.583333.
    float normalised;
    // Texts in index order. The list is empty on every non-choice row.
    std::vector<const char*> choices;
};

// Shared only by the two VCO wave rows. The LFO wave row puts Triangle and Saw at other indices,
// so it keeps its own list.
const std::vector<const char*> vcoWaves{"Saw", "Triangle", "Pulse"};

// clang-format off
const std::vector<Row> expectedRows {
    { "wave1",         "VCO 1 wave",                    Kind::choice,   0,     2,     1,    1,   0,     0,        vcoWaves },
    { "wave2",         "VCO 2 wave",                    Kind::choice,   0,     2,     1,    1,   0,     0,        vcoWaves },
    { "oct1",          "VCO 1 octave",                  Kind::integer, -2,     2,     1,    1,   0,     0.5f,     {} },
    { "tune1",         "VCO 1 semitones",               Kind::floating,-12,    12,    0.01f,1,   0,     0.5f,     {} },
    { "shape1",        "VCO 1 pulse width",             Kind::floating, 0.05f, 0.95f, 0.01f,1,   0.5f,  0.5f,     {} },
    { "oct2",          "VCO 2 octave",                  Kind::integer, -2,     2,     1,    1,   0,     0.5f,     {} },
    { "tune2",         "VCO 2 semitones",               Kind::floating,-12,    12,    0.01f,1,   0,     0.5f,     {} },
    { "shape2",        "VCO 2 pulse width",             Kind::floating, 0.05f, 0.95f, 0.01f,1,   0.5f,  0.5f,     {} },
    { "mode",          "Voice mode",                    Kind::choice,   0,     1,     1,    1,   0,     0,        { "Poly", "Mono" } },
    { "depth",         "Voice mode depth",              Kind::floating, 0,     1,     0,    1,   0,     0,        {} },
    { "glide",         "Portamento (s)",                Kind::floating, 0,     2,     0,    1,   0,     0,        {} },
    { "keytrack",      "Filter key tracking",           Kind::floating, 0,     1,     0,    1,   0,     0,        {} },
    { "egfilter",      "MOD EG to cutoff (octaves)",    Kind::floating,-6,     6,     0,    1,   0,     0.5f,     {} },
    { "egpitch",       "MOD EG to pitch (semitones)",   Kind::floating,-24,    24,    0,    1,   0,     0.5f,     {} },
    { "mattack",       "MOD Attack (s)",                Kind::floating, 0.001f,5,     0,    0.3f,0.02f, 0.187915f,{} },
    { "mdecay",        "MOD Decay (s)",                 Kind::floating, 0.005f,5,     0,    0.3f,0.5f,  0.499828f,{} },
    { "msustain",      "MOD Sustain",                   Kind::floating, 0,     1,     0,    1,   0,     0,        {} },
    { "mrelease",      "MOD Release (s)",               Kind::floating, 0.005f,10,    0,    0.3f,0.7f,  0.449428f,{} },
    { "lforate",       "LFO rate (Hz)",                 Kind::floating, 0.01f, 20,    0,    0.4f,1,     0.300558f,{} },
    { "lfoamount",     "LFO amount",                    Kind::floating, 0,     1,     0,    1,   0,     0,        {} },
    { "lfodest",       "LFO destination",               Kind::choice,   0,     2,     1,    1,   0,     0,        { "Pitch", "Pulse width", "Cutoff" } },
    { "osc1",          "VCO 1",                         Kind::floating, 0,     1,     0,    1,   0.7f,  0.7f,     {} },
    { "osc2",          "VCO 2",                         Kind::floating, 0,     1,     0,    1,   0.6f,  0.6f,     {} },
    { "detune",        "VCO 2 detune (cents)",          Kind::floating,-30,    30,    0,    1,   5,     0.583333f,{} },
    { "drift",         "Analog drift (cents)",          Kind::floating, 0,     10,    0,    1,   2,     0.2f,     {} },
    { "cutoff",        "Filter cutoff (Hz)",            Kind::floating, 20,    18000, 0,    0.3f,3500,  0.610994f,{} },
    { "resonance",     "Resonance",                     Kind::floating, 0,     1,     0,    1,   0.15f, 0.15f,    {} },
    { "attack",        "Attack (s)",                    Kind::floating, 0.001f,5,     0,    0.3f,0.02f, 0.187915f,{} },
    { "decay",         "Decay (s)",                     Kind::floating, 0.005f,5,     0,    0.3f,0.5f,  0.499828f,{} },
    { "sustain",       "Sustain",                       Kind::floating, 0,     1,     0,    1,   0.7f,  0.7f,     {} },
    { "release",       "Release (s)",                   Kind::floating, 0.005f,10,    0,    0.3f,0.7f,  0.449428f,{} },
    { "chorus",        "Symphonic ensemble depth",      Kind::floating, 0,     1,     0,    1,   0,     0,        {} },
    { "time",          "Ping-pong time (s)",            Kind::floating, 0.02f, 2,     0,    1,   0.35f, 0.166667f,{} },
    { "feedback",      "Ping-pong feedback",            Kind::floating, 0,     0.85f, 0,    1,   0.3f,  0.352941f,{} },
    { "delay",         "Ping-pong depth",               Kind::floating, 0,     0.6f,  0,    1,   0,     0,        {} },
    { "master",        "Master",                        Kind::floating, 0,     1,     0,    1,   0.7f,  0.7f,     {} },
    { "userengine",    "USER engine",                   Kind::choice,   0,     1,     1,    1,   0,     0,        { "INTERNAL VPM", "IMPORT WAV" } },
    { "usertype",      "USER VPM type",                 Kind::choice,   0,     7,     1,    1,   0,     0,
      { "Sin 1", "Sin 2 Feedback", "Sin 3", "Sin 4", "Fat 1", "Fat 2", "Air 1", "Air 2" } },
    { "userlevel",     "USER level",                    Kind::floating, 0,     1,     0,    1,   0,     0,        {} },
    { "usertune",      "USER tune (semitones)",         Kind::floating,-24,    24,    0,    1,   0,     0.5f,     {} },
    { "usershape",     "USER VPM Shape",                Kind::floating, 0,     1,     0,    1,   0.3f,  0.3f,     {} },
    { "importmode",    "USER import mode",              Kind::choice,   0,     1,     1,    1,   0,     0,        { "Wavetable", "Sample" } },
    { "cycle",         "Wavetable cycle length",        Kind::choice,   0,     4,     1,    1,   0,     0,
      { "Single cycle (whole WAV)", "256", "512", "1024", "2048" } },
    { "scan",          "Wavetable position",            Kind::floating, 0,     1,     0,    1,   0,     0,        {} },
    { "root",          "Sample root MIDI note",         Kind::integer,  0,     127,   1,    1,   60,    0.472441f,{} },
    { "samplestart",   "Sample start",                  Kind::floating, 0,     1,     0,    1,   0,     0,        {} },
    { "loopstart",     "Sample loop start",             Kind::floating, 0,     1,     0,    1,   0,     0,        {} },
    { "loopend",       "Sample loop end",               Kind::floating, 0,     1,     0,    1,   1,     1,        {} },
    { "loop",          "Sample loop",                   Kind::boolean,  0,     1,     1,    1,   0,     0,        {} },
    { "lfowave",       "LFO wave",                      Kind::choice,   0,     3,     1,    1,   0,     0,        { "Sine", "Triangle", "Saw", "Pulse" } },
    { "wheelcutoff",   "Mod wheel to cutoff (octaves)", Kind::floating, 0,     6,     0,    1,   3,     0.5f,     {} },
    { "chorusenabled", "Symphonic enabled",             Kind::boolean,  0,     1,     1,    1,   1,     1,        {} },
    { "delayenabled",  "Delay enabled",                 Kind::boolean,  0,     1,     1,    1,   1,     1,        {} },
};
// clang-format on

juce::String describe (const Row& row, int index)
{
    // Counts rows from 1 and adds the id, so a failure reads, for example, "row 1 (wave1)".
    return "row " + juce::String (index + 1) + " (" + row.id + ")";
}

// EXPECT_FLOAT_EQ allows only a few units in the last place, so the table's bounds, interval and
// skew must match the range almost bit for bit.
void expectRange (const juce::NormalisableRange<float>& range, const Row& row, const juce::String& where)
{
    EXPECT_FLOAT_EQ (range.start, row.minimum) << where;
    EXPECT_FLOAT_EQ (range.end, row.maximum) << where;
    EXPECT_FLOAT_EQ (range.interval, row.step) << where;
    EXPECT_FLOAT_EQ (range.skew, row.skew) << where;
    // With symmetricSkew on, the skew would spread outward from the centre of the range, and every
    // skewed normalised figure in the table would be wrong.
    EXPECT_FALSE (range.symmetricSkew) << where;
}

class ParameterTable : public ::testing::Test
{
protected:
    // Default-constructed, so every parameter starts at its default. The main test relies on this
    // when it compares current values with defaults.
    Processor processor;
};
} // namespace

TEST_F (ParameterTable, HostSeesEveryRowInOrderWithItsAttributes)
{
    const auto& parameters = processor.getParameters();
    // Asserted first, so the loop below can index expectedRows by host index without running past
    // the table.
    ASSERT_EQ (parameters.size(), (int) expectedRows.size());

    for (int index = 0; index < parameters.size(); ++index)
    {
        const auto& row = expectedRows[(size_t) index];
        const auto where = describe (row, index);
        // Every host parameter must carry an ID. A failed cast ends the test here rather than
        // dereferencing null.
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[index]);
        ASSERT_NE (withId, nullptr) << where;

        EXPECT_EQ (withId->paramID, juce::String (row.id)) << where;
        EXPECT_EQ (withId->name, juce::String (row.name)) << where;
        EXPECT_EQ (withId->getVersionHint(), 1) << where;
        EXPECT_EQ (withId->getLabel(), juce::String()) << where;
        EXPECT_EQ (withId->getCategory(), juce::AudioProcessorParameter::genericParameter) << where;
        // The host index must equal the parameter's position in getParameters().
        EXPECT_EQ (withId->getParameterIndex(), index) << where;
        EXPECT_TRUE (withId->isAutomatable()) << where;
        // The lookup by id must return the same object the host sees at this position, which ties
        // each id to its host index.
        EXPECT_EQ (processor.apvts.getParameter (row.id), withId) << where;

        // Compares the default on the host's 0..1 scale. The next line requires a new instance's
        // current value to equal it.
        EXPECT_NEAR (withId->getDefaultValue(), row.normalised, 1.0e-5f) << where;
        EXPECT_NEAR (withId->getValue(), row.normalised, 1.0e-5f) << where << ": a fresh instance sits at its default";
        // The raw value is in the parameter's own units, so this compares with defaultValue
        // directly, for example 3500 for cutoff.
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (row.id)->load(), row.defaultValue) << where;

        switch (row.kind)
        {
        case Kind::floating:
        {
            auto* p = dynamic_cast<juce::AudioParameterFloat*> (withId);
            ASSERT_NE (p, nullptr) << where << " is a float";
            expectRange (p->range, row, where);
            // Maps the normalised default back into units. This checks that the row's normalised
            // and defaultValue columns agree with the range and skew.
            EXPECT_FLOAT_EQ (p->convertFrom0to1 (withId->getDefaultValue()), row.defaultValue) << where;
            break;
        }
        case Kind::integer:
        {
            auto* p = dynamic_cast<juce::AudioParameterInt*> (withId);
            ASSERT_NE (p, nullptr) << where << " is an integer";
            EXPECT_EQ (p->getRange().getStart(), (int) row.minimum) << where;
            EXPECT_EQ (p->getRange().getEnd(), (int) row.maximum) << where;
            // The integer's current value on a new instance must be its default, for example 60
            // for root.
            EXPECT_EQ (p->get(), (int) row.defaultValue) << where;
            break;
        }
        case Kind::boolean:
        {
            auto* p = dynamic_cast<juce::AudioParameterBool*> (withId);
            ASSERT_NE (p, nullptr) << where << " is a boolean";
            // The table gives a boolean's default as 0 or 1; it is compared here as false or true.
            EXPECT_EQ (p->get(), row.defaultValue > 0.5f) << where;
            break;
        }
        case Kind::choice:
        {
            auto* p = dynamic_cast<juce::AudioParameterChoice*> (withId);
            ASSERT_NE (p, nullptr) << where << " is a choice";
            // Sizes are asserted first, so the loop below never indexes row.choices past its end.
            ASSERT_EQ (p->choices.size(), (int) row.choices.size()) << where;
            for (int c = 0; c < p->choices.size(); ++c)
                EXPECT_EQ (p->choices[c], juce::String (row.choices[(size_t) c])) << where << " text " << c;
            // Every choice row in the table has default 0, so each choice starts at its first
            // text.
            EXPECT_EQ (p->getIndex(), 0) << where;
            // A choice's range runs from 0 to the number of texts minus 1. So row.maximum must be
            // the last index, for example 7 for the eight VPM types.
            EXPECT_FLOAT_EQ (p->getNormalisableRange().end, row.maximum) << where;
            break;
        }
        }
    }
}

// Inserting a repeated value into std::set gives false in .second. That flags the second parameter
// that reuses an id or a name.
TEST_F (ParameterTable, IdsAndNamesAreDistinctAndIdsAreLowerCaseAlphanumeric)
{
    std::set<juce::String> ids, names;
    for (auto* parameter : processor.getParameters())
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
        ASSERT_NE (withId, nullptr);
        EXPECT_TRUE (ids.insert (withId->paramID).second) << withId->paramID;
        EXPECT_TRUE (names.insert (withId->name).second) << withId->name;
        // Capitals, spaces and punctuation all fail this check.
        EXPECT_TRUE (withId->paramID.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789")) << withId->paramID;
    }
}

TEST_F (ParameterTable, SkewedRangesMapAsAMusicianExpects)
{
    // Four-place figures a host shows for the normalised defaults.
    EXPECT_NEAR (processor.apvts.getParameter ("cutoff")->getDefaultValue(), 0.6110f, 0.00005f);
    // Attack: ((0.02 - 0.001) / 4.999) ^ 0.3 = 0.0038008 ^ 0.3 ≈ 0.1879.
    EXPECT_NEAR (processor.apvts.getParameter ("attack")->getDefaultValue(), 0.1879f, 0.00005f);

    // Half of the cutoff knob's travel lands near 1.8 kHz, not at 9 kHz.
    EXPECT_NEAR (processor.apvts.getParameter ("cutoff")->convertFrom0to1 (0.5f), 1803.84f, 0.5f);
}

TEST_F (ParameterTable, SteppedFloatsSnapToHundredthsOthersDoNot)
{
    // These four have interval 0.01, so 0.8333 converted to 0..1 and back snaps to 0.83.
    for (auto id : {"tune1", "tune2", "shape1", "shape2"})
    {
        auto* p = processor.apvts.getParameter (id);
        EXPECT_NEAR (p->convertFrom0to1 (p->convertTo0to1 (0.5f + 0.3333f)), 0.83f, 1.0e-5f) << id;
    }

    // These have interval 0, so the round trip returns 0.8333 unsnapped, within float error.
    for (auto id : {"detune", "usertune", "glide"})
    {
        auto* p = processor.apvts.getParameter (id);
        EXPECT_NEAR (p->convertFrom0to1 (p->convertTo0to1 (0.8333f)), 0.8333f, 1.0e-4f) << id;
    }
}

// Setting a choice through the host's 0..1 scale must leave its raw apvts value equal to the index
// and its current text equal to the expected one.
TEST_F (ParameterTable, ChoiceRawValueIsItsIndex)
{
    struct Case
    {
        const char* id;
        int index;
        const char* text;
    };

    // VCO waves and the LFO waves order their common texts differently.
    for (const auto& c : {Case{"cycle", 3, "1024"}, Case{"mode", 1, "Mono"}, Case{"wave1", 2, "Pulse"}, Case{"lfowave", 2, "Saw"},
                          Case{"wave2", 1, "Triangle"}, Case{"lfowave", 1, "Triangle"}})
    {
        auto* p = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter (c.id));
        ASSERT_NE (p, nullptr) << c.id;
        EXPECT_EQ (p->choices[c.index], juce::String (c.text)) << c.id;

        // convertTo0to1 maps the index onto the host's scale. For example, index 3 of cycle's five
        // texts becomes 3 / 4 = 0.75.
        p->setValueNotifyingHost (p->convertTo0to1 ((float) c.index));
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (c.id)->load(), (float) c.index) << c.id;
        EXPECT_EQ (p->getCurrentChoiceName(), juce::String (c.text)) << c.id;
    }
}
