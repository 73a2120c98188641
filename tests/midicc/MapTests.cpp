/*
 * Tests the MIDI CC map: a fresh map's entries against the chart, the rule for valid CC numbers,
 * lookup by id and the description text, assignment that strips a CC from other holders, and
 * saving and loading through a ValueTree. Every test works on the fixture's processor and its map,
 * so each starts from that processor's fresh state. Restore tests mostly pass the state through
 * XML, so saved numbers come back as text and the map must parse, limit or reject them, falling
 * back to each entry's default when a value is refused.
 */
#include "MidiCCFixture.h"

#include <set>

namespace
{
// One chart row: the parameter id and its default CC. The array order must match the map's entry
// order, since tests index both with the same position.
struct Row
{
    const char* id;
    int cc;
};

// The prologue's CC chart, in entry order.
const Row chart[] = {
    {"wave1", 50},     {"wave2", 51},    {"oct1", 48},          {"oct2", 49},         {"tune1", 34},       {"tune2", 35},
    {"shape1", 36},    {"shape2", 37},   {"mode", 95},          {"depth", 27},        {"glide", 5},        {"keytrack", 83},
    {"egfilter", 45},  {"egpitch", 42},  {"attack", 16},        {"decay", 17},        {"sustain", 18},     {"release", 19},
    {"mattack", 20},   {"mdecay", 21},   {"msustain", 22},      {"mrelease", 23},     {"lforate", 24},     {"lfoamount", 26},
    {"lfodest", 56},   {"lfowave", 57},  {"osc1", 39},          {"osc2", 40},         {"userlevel", 33},   {"cutoff", 43},
    {"resonance", 44}, {"chorus", 29},   {"chorusenabled", 92}, {"delayenabled", 94}, {"time", 30},        {"delay", 31},
    {"feedback", 72},  {"master", 7},    {"detune", 70},        {"drift", 71},        {"userengine", 53},  {"usertype", 103},
    {"usershape", 54}, {"usertune", 73}, {"scan", 74},          {"root", 75},         {"samplestart", 76}, {"loopstart", 77},
    {"loopend", 78},   {"loop", 79},     {"cycle", 90},         {"importmode", 91},   {"wheelcutoff", 93},
};

// Numbers set as ints come back as strings, so restore is tested on text such as " 5" or "12
// beats" as well as clean integers.
juce::ValueTree throughXml (const juce::ValueTree& tree)
{
    // A state read back from the host: every property comes back as text.
    return juce::ValueTree::fromXml (tree.toXmlString());
}
} // namespace

using MidiCCMap = MidiCCTest;

TEST_F (MidiCCMap, FreshMapFollowsTheChartInOrderOverEveryParameter)
{
    // ASSERT rather than EXPECT, because the loop below reads chart[i] at every entry index and
    // would run past the array if the sizes differed.
    ASSERT_EQ (map.entries.size(), std::size (chart));
    std::set<juce::String> ids;

    for (size_t i = 0; i < map.entries.size(); ++i)
    {
        const auto& entry = *map.entries[i];
        SCOPED_TRACE (entry.id.toStdString());
        EXPECT_EQ (entry.id, juce::String (chart[i].id));
        EXPECT_EQ (entry.defaultCC, chart[i].cc);
        EXPECT_EQ (entry.cc.load(), chart[i].cc);
        ASSERT_NE (entry.param, nullptr);
        EXPECT_EQ (entry.param, processor.apvts.getParameter (entry.id));
        EXPECT_TRUE (MidiCC::isValidCC (entry.defaultCC));
        ids.insert (entry.id);
    }

    // Set size equal to the parameter count means the ids are distinct and every parameter has
    // exactly one entry.
    EXPECT_EQ (ids.size(), (size_t) processor.getParameters().size());
    EXPECT_EQ (map.learnIndex.load(), -1);
    EXPECT_EQ (map.channel.load(), 1);
}

TEST_F (MidiCCMap, ValidCCsAre2To119WithoutBankSelectLsbAndSustain)
{
    int count = 0;

    for (int n = -1; n <= 128; ++n)
        count += MidiCC::isValidCC (n) ? 1 : 0;

    // From -1 to 128, the valid range 2 to 119 holds 118 numbers; removing 32 and 64 leaves 116.
    EXPECT_EQ (count, 116);

    for (int n : {0, 1, 32, 64, 120, 127, -1, 128})
        EXPECT_FALSE (MidiCC::isValidCC (n)) << n;

    for (int n : {2, 31, 33, 63, 65, 119})
        EXPECT_TRUE (MidiCC::isValidCC (n)) << n;
}

TEST_F (MidiCCMap, FindAndDescription)
{
    EXPECT_EQ (map.find ("wave1"), 0);
    // 52 is the last index, since the chart has 53 rows.
    EXPECT_EQ (map.find ("wheelcutoff"), 52);
    EXPECT_EQ (map.find ("nosuchparam"), -1);
    // Lookup is case sensitive and an empty id finds nothing.
    EXPECT_EQ (map.find ("Cutoff"), -1);
    EXPECT_EQ (map.find (""), -1);

    EXPECT_EQ (map.description ("cutoff"), "MIDI CC 43");
    EXPECT_EQ (map.description ("glide"), "MIDI CC 5");
    EXPECT_EQ (map.description ("nosuchparam"), "MIDI CC: unassigned");

    // Writing -1 straight into the atomic skips assign; description must still report the entry as
    // unassigned.
    map.entries[(size_t) index ("cutoff")]->cc = -1;
    EXPECT_EQ (map.description ("cutoff"), "MIDI CC: unassigned");
}

TEST_F (MidiCCMap, AssignTakesTheCCFromEveryOtherHolder)
{
    // Two holders can only come from a restored state; an assignment leaves one.
    map.entries[(size_t) index ("resonance")]->cc = 74;
    // Before this call, 74 is held by both scan (its default) and resonance. Both drop to -1; root
    // on 75 is untouched.
    map.assign (index ("cutoff"), 74);

    EXPECT_EQ (ccOf ("cutoff"), 74);
    EXPECT_EQ (ccOf ("scan"), -1);
    EXPECT_EQ (ccOf ("resonance"), -1);
    EXPECT_EQ (ccOf ("root"), 75);

    // Assigning the CC an entry already holds keeps it.
    map.assign (index ("cutoff"), 74);
    EXPECT_EQ (ccOf ("cutoff"), 74);
}

TEST_F (MidiCCMap, StoreWritesVersionChannelAndEveryAssignment)
{
    map.assign (index ("cutoff"), 80);
    map.entries[(size_t) index ("glide")]->cc = -1;
    map.channel = 7;

    juce::ValueTree state ("RIZURIRE");
    map.store (state);

    // 55 is the 53 cc_ keys plus ccVersion and ccChannel.
    EXPECT_EQ (state.getNumProperties(), 55);
    EXPECT_EQ ((int) state["ccVersion"], 1);
    EXPECT_EQ ((int) state["ccChannel"], 7);

    for (const auto& row : chart)
    {
        const juce::String id (row.id);
        // Only the two changed entries differ from the chart; glide's -1 must be stored rather
        // than omitted.
        const int expected = id == "cutoff" ? 80 : id == "glide" ? -1 : row.cc;
        EXPECT_TRUE (state.hasProperty ("cc_" + id)) << row.id;
        EXPECT_EQ ((int) state["cc_" + id], expected) << row.id;
    }
}

TEST_F (MidiCCMap, FreshStoreHoldsTheChart)
{
    juce::ValueTree state ("RIZURIRE");
    map.store (state);

    EXPECT_EQ (state.getNumProperties(), 55);
    EXPECT_EQ ((int) state["ccChannel"], 1);
    EXPECT_EQ ((int) state["cc_wave1"], 50);
    EXPECT_EQ ((int) state["cc_wheelcutoff"], 93);
}

TEST_F (MidiCCMap, RestoreWithoutKeysGivesDefaultsAndCancelsLearn)
{
    map.assign (index ("cutoff"), 74);
    map.entries[(size_t) index ("glide")]->cc = -1;
    map.channel = 0;
    map.learnIndex = index ("resonance");

    // An empty tree has no keys at all, so every field falls back to its default.
    map.restore (juce::ValueTree ("RIZURIRE"));

    for (const auto& entry : map.entries)
        EXPECT_EQ (entry->cc.load(), entry->defaultCC) << entry->id;

    EXPECT_EQ (map.channel.load(), 1);
    EXPECT_EQ (map.learnIndex.load(), -1);
}

TEST_F (MidiCCMap, RestoredChannelIsLimitedTo0To16)
{
    const struct
    {
        juce::var stored;
        int expected;
    } cases[] = {
        {0, 0}, {16, 16}, {17, 16}, {-2, 0}, {1000000, 16}, {"abc", 0}, {"", 0}, {" 5", 5}, {"12 beats", 12}, {"-3", 0},
    };

    for (const auto& c : cases)
    {
        juce::ValueTree state ("RIZURIRE");
        state.setProperty ("ccChannel", c.stored, nullptr);
        // Setting 9 first shows that each restore wrote the channel rather than leaving it.
        map.channel = 9;
        map.restore (throughXml (state));
        EXPECT_EQ (map.channel.load(), c.expected) << c.stored.toString();
    }
}

TEST_F (MidiCCMap, RestoredCCMustBeUnassignedOrValid)
{
    const struct
    {
        juce::var stored;
        int expected;
    } cases[] = {
        {64, 43},   {32, 43},    {1, 43},  {0, 43}, {120, 43},  {127, 43}, {-2, 43},
        {5000, 43}, {"abc", 43}, {-1, -1}, {2, 2},  {119, 119}, {52, 52},  {"80", 80},
    };

    for (const auto& c : cases)
    {
        juce::ValueTree state ("RIZURIRE");
        state.setProperty ("cc_cutoff", c.stored, nullptr);
        map.restore (throughXml (state));
        EXPECT_EQ (ccOf ("cutoff"), c.expected) << c.stored.toString();
        // Restoring one key leaves every entry without a key at its default.
        EXPECT_EQ (ccOf ("resonance"), 44);
    }

    juce::ValueTree unassigned ("RIZURIRE");
    unassigned.setProperty ("cc_cutoff", -1, nullptr);
    map.restore (unassigned);
    EXPECT_EQ (map.description ("cutoff"), "MIDI CC: unassigned");
}

TEST_F (MidiCCMap, RestoreKeepsDuplicates)
{
    juce::ValueTree state ("RIZURIRE");
    state.setProperty ("cc_cutoff", 74, nullptr);
    // Unlike assign, restore does not resolve the clash, so both cutoff and scan end up holding
    // 74.
    map.restore (state);

    EXPECT_EQ (ccOf ("cutoff"), 74);
    EXPECT_EQ (ccOf ("scan"), 74);
}

TEST_F (MidiCCMap, StoreThenRestoreIntoAFreshMapRoundTrips)
{
    // Assigning 74 to cutoff also takes it from scan, so the stored state includes a -1 that must
    // survive the round trip.
    map.assign (index ("cutoff"), 74);
    map.assign (index ("resonance"), 2);
    map.entries[(size_t) index ("glide")]->cc = -1;
    map.assign (index ("master"), 52);
    map.channel = 16;

    juce::ValueTree state ("RIZURIRE");
    map.store (state);

    // A second processor gives a map that never saw these changes, so every matching value must
    // come from the stored state.
    Processor other;
    other.midiCC.restore (throughXml (state));

    EXPECT_EQ (other.midiCC.channel.load(), 16);

    for (size_t i = 0; i < map.entries.size(); ++i)
        EXPECT_EQ (other.midiCC.entries[i]->cc.load(), map.entries[i]->cc.load()) << map.entries[i]->id;
}
