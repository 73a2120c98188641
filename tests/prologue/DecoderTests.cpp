/*
 * Drives ProloguePatch::decode directly on program records from the fixtures, checking the decoded
 * name, the values map, the report text and the order in which bad records are rejected. Records
 * are edited with setByte and setWord at offsets relative to mainBase or subBase, or at fixed
 * offsets for record-wide effects, then decoded as timbre 0 (Main) or 1 (Sub). The report ends
 * with a Differences list whose last four lines are always fixedNotes, and each case states
 * exactly the notes that must come before them. decode must leave the patch untouched on failure;
 * on success it replaces every field and leaves the error string alone.
 */
#include "PrologueFixtures.h"
#include "prologue/ProloguePatch.h"

#include <functional>
#include <gtest/gtest.h>

using namespace PrologueFixtures;

namespace
{
// Offsets in the tables are written T + n, where n is the offset inside the Main timbre's block.
constexpr int T = mainBase;

ProloguePatch decoded (const juce::MemoryBlock& record, int timbre = 0)
{
    ProloguePatch patch;
    juce::String error;
    EXPECT_TRUE (ProloguePatch::decode (record, timbre, patch, error)) << error;
    return patch;
}

juce::String rejection (const juce::MemoryBlock& record, int timbre = 0)
{
    // Mirrors readError for decode: the seeded fields must survive a failed decode.
    ProloguePatch patch;
    patch.name = "kept";
    patch.report = "kept report";
    patch.values["cutoff"] = 123.0f;

    juce::String error;
    EXPECT_FALSE (ProloguePatch::decode (record, timbre, patch, error));
    EXPECT_EQ (patch.name, "kept");
    EXPECT_EQ (patch.report, "kept report");
    EXPECT_EQ (patch.values.size(), 1u);
    return error;
}

// The report notes: the lines after "Differences:", without their "- " prefix.
juce::StringArray notesOf (const ProloguePatch& patch)
{
    // Every line after the header must carry the "- " prefix, so a missing header or a stray line
    // fails the test.
    auto lines = juce::StringArray::fromLines (patch.report);
    const int header = lines.indexOf ("Differences:");
    EXPECT_GE (header, 0);
    juce::StringArray notes;
    for (int i = header + 1; i < lines.size(); ++i)
    {
        EXPECT_TRUE (lines[i].startsWith ("- ")) << lines[i];
        notes.add (lines[i].substring (2));
    }
    return notes;
}

// The four notes every decode appends after its own, in this order; withFixedNotes builds the full
// expected list from a case's own notes.
const juce::StringArray fixedNotes{
    "One timbre imported: layers, splits and Main/Sub balance are not reproduced.",
    "Cutoff, envelope, LFO and level curves are approximate; adjust by ear.",
    "Program level, sensitivities, assignments, special tuning and advanced settings are not preserved.",
    "CC1 modulation wheel opens the filter using the TAVU WHEEL > VCF depth; original wheel assignments are not imported.",
};

juce::StringArray withFixedNotes (juce::StringArray notes)
{
    notes.addArray (fixedNotes);
    return notes;
}

float valueOf (const ProloguePatch& patch, const char* id)
{
    const auto found = patch.values.find (id);
    EXPECT_NE (found, patch.values.end()) << id;
    // An id not in the map yields NaN, so a following EXPECT_NEAR fails as well as the EXPECT_NE
    // above.
    return found != patch.values.end() ? found->second : std::nanf ("");
}
} // namespace

TEST (PrologueDecoder, AllZeroRecordDecodes)
{
    const auto patch = decoded (zeroRecord());

    EXPECT_EQ (patch.name, "Prologue");

    // These are the low ends of the mappings. Octave byte 0 gives -1, and tune word 0 gives
    // pitchCents(0) / 100 = -12 semitones. Cutoff starts at 20 Hz, envelope times at 1 or 5 ms,
    // and the LFO rate at 0.05 Hz. Delay time and feedback sit at 0.35 and 0.3 even though the
    // delay depth is 0.
    const std::pair<const char*, float> expected[] = {
        {"mode", 0.0f},     {"depth", 0.0f},      {"glide", 0.0f},     {"detune", 0.0f},     {"wave1", 2.0f},     {"wave2", 2.0f},
        {"oct1", -1.0f},    {"oct2", -1.0f},      {"tune1", -12.0f},   {"tune2", -12.0f},    {"shape1", 0.5f},    {"shape2", 0.5f},
        {"osc1", 0.0f},     {"osc2", 0.0f},       {"cutoff", 20.0f},   {"resonance", 0.0f},  {"egfilter", -6.0f}, {"keytrack", 0.0f},
        {"attack", 0.001f}, {"decay", 0.005f},    {"sustain", 0.0f},   {"release", 0.005f},  {"mattack", 0.001f}, {"mdecay", 0.005f},
        {"msustain", 0.0f}, {"mrelease", 0.005f}, {"egpitch", -24.0f}, {"lfodest", 2.0f},    {"lfoamount", 1.0f}, {"lfowave", 3.0f},
        {"lforate", 0.05f}, {"userengine", 0.0f}, {"userlevel", 0.0f}, {"usertune", -12.0f}, {"chorus", 0.0f},    {"delay", 0.0f},
        {"time", 0.35f},    {"feedback", 0.3f},
    };

    // Exactly 38 ids: usertype and usershape are added only when the VPM source is chosen, which
    // is why SuccessReplacesTheWholeRecord expects 40.
    EXPECT_EQ (patch.values.size(), 38u);
    for (const auto& [id, value] : expected)
        EXPECT_NEAR (valueOf (patch, id), value, 1.0e-5f) << id;

    EXPECT_EQ (patch.values.count ("usertype"), 0u);
    EXPECT_EQ (patch.values.count ("usershape"), 0u);

    EXPECT_EQ (notesOf (patch), withFixedNotes ({"Pitch EG affects all sources; the original target is not preserved.",
                                                 "Tempo-synced LFO converted to an approximate free-running rate.",
                                                 "VCO sync/ring modulation is not supported."}));
}

TEST (PrologueDecoder, ReportLayout)
{
    // Leading and trailing spaces are trimmed from the name. The report is the name, a separator
    // and the timbre label, then the Mapped line, then the Differences list, with a blank line
    // between blocks.
    const auto patch = decoded (initRecord ("  Brass 1 "), 0);

    const juce::String expected =
        juce::String ("Brass 1") + juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x94 ")) + "Main\n\n" +
        "Mapped: waveforms, octaves, pitch, mixer, filter, two ADSRs, LFO, Poly/Mono, portamento and supported effects.\n\n" +
        "Differences:\n- " + fixedNotes.joinIntoString ("\n- ");
    EXPECT_EQ (patch.name, "Brass 1");
    EXPECT_EQ (patch.report, expected);

    const auto sub = decoded (initRecord ("Brass 1"), 1);
    EXPECT_TRUE (sub.report.startsWith ("Brass 1" + juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x94 ")) + "Sub\n\n"));
}

TEST (PrologueDecoder, OctaveBytesCountFromTheLowestFootage)
{
    // A stored 1 is 8': no transposition.
    const auto init = decoded (initRecord());
    EXPECT_EQ (valueOf (init, "oct1"), 0.0f);
    EXPECT_EQ (valueOf (init, "oct2"), 0.0f);
    EXPECT_EQ (valueOf (init, "usertune"), 0.0f);

    // Stored octave bytes count from 16', so the value is byte - 1: 0 gives -1, 1 gives 0 and 3
    // gives 2. The USER octave at T + 30 becomes usertune in semitones, 12 per octave, so byte 3
    // gives 24.
    auto record = initRecord();
    setByte (record, T + 11, 0); // 16'
    setByte (record, T + 20, 3); // 2'
    setByte (record, T + 30, 3); // 2'
    const auto patch = decoded (record);
    EXPECT_EQ (valueOf (patch, "oct1"), -1.0f);
    EXPECT_EQ (valueOf (patch, "oct2"), 2.0f);
    EXPECT_EQ (valueOf (patch, "usertune"), 24.0f);
}

TEST (PrologueDecoder, NameTakesUpToTwelveBytes)
{
    auto record = initRecord();
    // copyFrom writes 12 letters at offset 4, the name field; byte 16 lies just past it and must
    // not appear in the name.
    record.copyFrom ("ABCDEFGHIJKL", 4, 12);
    setByte (record, 16, 'X'); // not part of the name
    EXPECT_EQ (decoded (record).name, "ABCDEFGHIJKL");

    setName (record, "      ");
    // A name of only spaces falls back to Prologue, as does a name whose bytes are all dropped
    // further down.
    EXPECT_EQ (decoded (record).name, "Prologue");

    setName (record, "Pad\0Hidden");
    EXPECT_EQ (decoded (record).name, "Pad");

    // Valid UTF-8 is kept; bytes that form no valid sequence are left out.
    setName (record, "Caf\xc3\xa9");
    EXPECT_EQ (decoded (record).name, juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")));
    // The four-byte lead without continuation and the trailing two-byte lead are both dropped,
    // leaving ab.
    setName (record, "\xf0"
                     "ab\xc3");
    EXPECT_EQ (decoded (record).name, "ab");
    setName (record, "\xff\xfe");
    EXPECT_EQ (decoded (record).name, "Prologue");
}

namespace
{
// One conversion case: change edits an init record, values lists ids checked within a relative
// tolerance, absent lists ids that must not be in the map, and timbre picks Main (0) or Sub (1).
struct DecodeCase
{
    const char* what;
    std::function<void (juce::MemoryBlock&)> change;
    std::vector<std::pair<const char*, float>> values;
    juce::StringArray notes; // the notes before the four fixed ones
    std::vector<const char*> absent = {};
    int timbre = 0;
};
} // namespace

TEST (PrologueDecoder, ConversionTable)
{
    // Maps a timbre to its block base; the Sub case uses it to write into Sub's block.
    const auto t = [] (int timbre) { return timbre == 0 ? mainBase : subBase; };
    // Depth counts in Poly only from word 256 upward, and in Mono it is word / 1023. The
    // voice-mode byte picks Poly (0), Mono (1), or Unison and Chord (2, 3), which fall back to
    // Poly with a note.
    const DecodeCase cases[] = {
        {"poly depth 255", [] (auto& r) { setWord (r, T + 4, 255); }, {{"mode", 0.0f}, {"depth", 0.0f}}, {}},
        {"poly depth 256", [] (auto& r) { setWord (r, T + 4, 256); }, {{"mode", 0.0f}, {"depth", 0.011f}}, {}},
        {"poly depth 1023", [] (auto& r) { setWord (r, T + 4, 1023); }, {{"depth", 1.0f}}, {}},
        {"mono depth",
         [] (auto& r)
         {
             setByte (r, T + 6, 1);
             setWord (r, T + 4, 512);
         },
         {{"mode", 1.0f}, {"depth", 512.0f / 1023.0f}},
         {}},
        {"unison",
         [] (auto& r)
         {
             setByte (r, T + 6, 2);
             setWord (r, T + 4, 700);
         },
         {{"mode", 0.0f}, {"depth", 0.0f}},
         {"Unison/Chord replaced with Poly."}},
        {"chord", [] (auto& r) { setByte (r, T + 6, 3); }, {{"mode", 0.0f}, {"depth", 0.0f}}, {"Unison/Chord replaced with Poly."}},
        {"glide", [] (auto& r) { setByte (r, T + 0, 127); }, {{"glide", 2.0f}}, {}},
        {"waves and shapes",
         [] (auto& r)
         {
             setByte (r, T + 10, 0);
             setWord (r, T + 14, 1023);
             setByte (r, T + 19, 1);
             setWord (r, T + 23, 1023);
         },
         {{"wave1", 2.0f}, {"shape1", 0.95f}, {"wave2", 1.0f}, {"shape2", 0.95f}},
         {"VCO 2 non-pulse Shape is not reproduced."}},
        {"VCO 1 saw shape", [] (auto& r) { setWord (r, T + 14, 1); }, {{"wave1", 0.0f}}, {"VCO 1 non-pulse Shape is not reproduced."}},
        {"pitch",
         [] (auto& r)
         {
             // pitchCents(800) is 610 cents and pitchCents(100) is -942.545; dividing by 100 gives
             // the semitones expected.
             setWord (r, T + 12, 800);
             setWord (r, T + 21, 100);
         },
         {{"tune1", 6.1f}, {"tune2", -9.42545f}},
         {}},
        {"levels and filter",
         [] (auto& r)
         {
             // Cutoff word 0 stays at 20 Hz even with the EG and keytrack at full. egfilter runs
             // from -6 at word 0 to 6 at 1023, and keytrack byte 9 gives 1 while byte 1 gives 0.5
             // in the next case.
             setWord (r, T + 40, 1023);
             setWord (r, T + 44, 0);
             setWord (r, T + 46, 1023);
             setWord (r, T + 48, 1023);
             setByte (r, T + 52, 9);
         },
         {{"osc1", 1.0f}, {"osc2", 1.0f}, {"cutoff", 20.0f}, {"resonance", 1.0f}, {"egfilter", 6.0f}, {"keytrack", 1.0f}},
         {}},
        {"open cutoff",
         [] (auto& r)
         {
             setWord (r, T + 44, 1023);
             setByte (r, T + 52, 1);
         },
         {{"cutoff", 18000.0f}, {"keytrack", 0.5f}},
         {}},
        {"envelopes",
         [] (auto& r)
         {
             // Envelope time words at their maximum give 5 s attack and decay and 10 s release for
             // both envelopes.
             for (int o : {54, 56, 60, 62, 64, 68})
                 setWord (r, T + o, 1023);
             setWord (r, T + 66, 1023);
         },
         {{"attack", 5.0f},
          {"decay", 5.0f},
          {"release", 10.0f},
          {"mattack", 5.0f},
          {"mdecay", 5.0f},
          {"mrelease", 10.0f},
          {"msustain", 1.0f}},
         {}},
        {"pitch EG up",
         [] (auto& r) { setWord (r, T + 17, 800); },
         {{"egpitch", 24.0f}},
         {"Pitch EG affects all sources; the original target is not preserved."}},
        {"pitch EG small",
         [] (auto& r) { setWord (r, T + 17, 540); },
         {{"egpitch", 0.32f}},
         {"Pitch EG affects all sources; the original target is not preserved."}},
        {"LFO to cutoff",
         [] (auto& r)
         {
             // LFO target byte 0 gives lfodest 2 and byte 1 gives 1; target 7 gives 0 with a
             // quarter of the depth. Wave byte 0 gives lfowave 3, and bytes 2 and 9 both give 2.
             setByte (r, T + 76, 0);
             setWord (r, T + 74, 1023);
             setByte (r, T + 70, 0);
         },
         {{"lfodest", 2.0f}, {"lfoamount", 1.0f}, {"lfowave", 3.0f}},
         {}},
        {"LFO to shape",
         [] (auto& r)
         {
             setByte (r, T + 76, 1);
             setWord (r, T + 74, 1023);
             setByte (r, T + 70, 2);
         },
         {{"lfodest", 1.0f}, {"lfoamount", 1.0f}, {"lfowave", 2.0f}},
         {}},
        {"LFO to pitch",
         [] (auto& r)
         {
             setByte (r, T + 76, 7);
             setWord (r, T + 74, 1023);
             setByte (r, T + 70, 9);
         },
         {{"lfodest", 0.0f}, {"lfoamount", 0.25f}, {"lfowave", 2.0f}},
         {}},
        {"LFO normal fastest", [] (auto& r) { setWord (r, T + 72, 1023); }, {{"lforate", 20.0f}}, {}},
        {"LFO fast mode",
         [] (auto& r)
         {
             // The LFO rate is 0.05 × 400^(word / 1023) in normal mode, from 0.05 Hz at word 0 to
             // 20 Hz at 1023. Fast mode is capped at 20 Hz at the top word and gives 0.5 Hz at
             // word 0, with the limit note in both cases.
             setByte (r, T + 71, 2);
             setWord (r, T + 72, 1023);
         },
         {{"lforate", 20.0f}},
         {"Fast LFO limited to 20 Hz."}},
        {"LFO fast mode slow",
         [] (auto& r)
         {
             setByte (r, T + 71, 2);
             setWord (r, T + 72, 0);
         },
         {{"lforate", 0.5f}},
         {"Fast LFO limited to 20 Hz."}},
        {"LFO tempo-synced",
         [] (auto& r) { setByte (r, T + 71, 0); },
         {{"lforate", 0.05f * std::pow (400.0f, 512.0f / 1023.0f)}},
         {"Tempo-synced LFO converted to an approximate free-running rate."}},
        {"VPM type 9",
         [] (auto& r)
         {
             // Source byte 1 selects VPM. Type 9 maps through vpmTypeMap to user type 5 and type
             // 11 to 7 with no replacement note, while types 4 and 20 each get one.
             setByte (r, T + 29, 1);
             setByte (r, T + 32, 9);
             setWord (r, T + 107, 1023);
             setWord (r, T + 42, 512);
         },
         {{"usertype", 5.0f}, {"usershape", 1.0f}, {"userlevel", 512.0f / 1023.0f}, {"userengine", 0.0f}},
         {"VPM engine and advanced parameters are approximations."}},
        {"VPM type 20",
         [] (auto& r)
         {
             setByte (r, T + 29, 1);
             setByte (r, T + 32, 20);
         },
         {{"usertype", 5.0f}, {"usershape", 0.0f}, {"userlevel", 0.0f}},
         {"VPM type replaced with an approximate TAVU algorithm.", "VPM engine and advanced parameters are approximations."}},
        {"VPM type 4",
         [] (auto& r)
         {
             setByte (r, T + 29, 1);
             setByte (r, T + 32, 4);
         },
         {{"usertype", 0.0f}},
         {"VPM type replaced with an approximate TAVU algorithm.", "VPM engine and advanced parameters are approximations."}},
        {"VPM type 11",
         [] (auto& r)
         {
             setByte (r, T + 29, 1);
             setByte (r, T + 32, 11);
         },
         {{"usertype", 7.0f}},
         {"VPM engine and advanced parameters are approximations."}},
        {"noise silent", [] (auto& r) { setByte (r, T + 29, 0); }, {{"userlevel", 0.0f}}, {}, {"usertype", "usershape"}},
        {"noise with level",
         [] (auto& r)
         {
             // A noise or Korg user source keeps usertype and usershape out of the map and forces
             // userlevel to 0; the note appears only when the stored level is above zero.
             setByte (r, T + 29, 0);
             setWord (r, T + 42, 1);
         },
         {{"userlevel", 0.0f}},
         {"Noise source is not supported: USER level set to zero."},
         {"usertype", "usershape"}},
        {"user oscillator with level",
         [] (auto& r)
         {
             setByte (r, T + 29, 2);
             setWord (r, T + 42, 1023);
         },
         {{"userlevel", 0.0f}},
         {"Korg user oscillator is unavailable: USER level set to zero."},
         {"usertype", "usershape"}},
        {"chorus on all timbres",
         [] (auto& r)
         {
             // Effect bytes sit at fixed record offsets shared by both timbres, so they are
             // written without T.
             setByte (r, 71, 1);
             setByte (r, 41, 0);
             setWord (r, 44, 1023);
         },
         {{"chorus", 1.0f}},
         {"Chorus/Ensemble mapped to the symphonic effect; original rate and subtype are not preserved."}},
        {"ensemble routed to Main",
         [] (auto& r)
         {
             setByte (r, 71, 1);
             setByte (r, 41, 1);
             setByte (r, 69, 1);
             setWord (r, 44, 512);
         },
         {{"chorus", 512.0f / 1023.0f}},
         {"Ensemble mapped to the TAVU symphonic effect.",
          "Chorus/Ensemble mapped to the symphonic effect; original rate and subtype are not preserved."}},
        {"ensemble routed to Sub",
         [] (auto& r)
         {
             // Routing byte 2 sends the effect to Sub only, so a Main decode gives chorus 0 and
             // adds no note.
             setByte (r, 71, 1);
             setByte (r, 41, 1);
             setByte (r, 69, 2);
             setWord (r, 44, 512);
         },
         {{"chorus", 0.0f}},
         {}},
        {"other modulation effect",
         [] (auto& r)
         {
             setByte (r, 71, 1);
             setByte (r, 41, 3);
             setWord (r, 44, 512);
         },
         {{"chorus", 0.0f}},
         {"Unsupported modulation effect disabled."}},
        {"modulation effect off",
         [] (auto& r)
         {
             setByte (r, 71, 0);
             setByte (r, 41, 0);
             setWord (r, 44, 512);
         },
         {{"chorus", 0.0f}},
         {}},
        {"longest delay",
         [] (auto& r)
         {
             // Delay words at 1023 give the longest time, 2 s, and depth 0.6; feedback stays 0.3
             // whatever the record holds.
             setByte (r, 72, 1);
             setByte (r, 62, 1);
             setWord (r, 63, 1023);
             setWord (r, 65, 1023);
         },
         {{"time", 2.0f}, {"delay", 0.6f}, {"feedback", 0.3f}},
         {"TAVU ping-pong delay: approximate time, feedback set to 0.3; original subtype and tempo sync are not preserved."}},
        {"shortest delay",
         [] (auto& r)
         {
             setByte (r, 72, 1);
             setByte (r, 62, 1);
         },
         {{"time", 0.02f}, {"delay", 0.0f}},
         {"TAVU ping-pong delay: approximate time, feedback set to 0.3; original subtype and tempo sync are not preserved."}},
        {"delay routed to Sub",
         [] (auto& r)
         {
             setByte (r, 72, 1);
             setByte (r, 62, 1);
             // A delay routed to Sub leaves the 0.35 s and depth 0 defaults and adds no note;
             // reverb adds its own note, while delay type 3 adds none.
             setByte (r, 70, 2);
             setWord (r, 65, 1023);
         },
         {{"time", 0.35f}, {"delay", 0.0f}},
         {}},
        {"reverb",
         [] (auto& r)
         {
             setByte (r, 72, 1);
             setByte (r, 62, 2);
             setWord (r, 65, 1023);
         },
         {{"time", 0.35f}, {"delay", 0.0f}},
         {"Reverb is not supported (TAVU DUVE has no reverb)."}},
        {"delay type 3",
         [] (auto& r)
         {
             setByte (r, 72, 1);
             setByte (r, 62, 3);
             setWord (r, 65, 1023);
         },
         {{"time", 0.35f}, {"delay", 0.0f}},
         {}},
        {"unsupported panel",
         [] (auto& r)
         {
             // Each of these bytes triggers one unsupported-feature note, and the expected list is
             // compared in order, so it also pins the order decode emits them in.
             setByte (r, T + 25, 0);
             setWord (r, T + 26, 5);
             setByte (r, T + 50, 1);
             setByte (r, T + 51, 2);
             setByte (r, T + 28, 1);
             setByte (r, 73, 1);
         },
         {},
         {"VCO sync/ring modulation is not supported.", "Cross modulation is not supported.", "Filter drive is not supported.",
          "Low Cut is not supported.", "Post-filter USER routing is not supported.", "Arpeggiator is not supported."}},
        {"Sub timbre",
         [t] (auto& r)
         {
             // Written at Sub's base through t(1) and decoded as timbre 1. Sub's mode, depth and
             // octave byte 2 (oct1 1) are read, and the effect routed to Sub applies.
             setByte (r, t (1) + 6, 1);
             setWord (r, t (1) + 4, 1023);
             setByte (r, t (1) + 11, 2);
             setByte (r, 71, 1);
             setByte (r, 69, 2);
             setWord (r, 44, 1023);
         },
         {{"mode", 1.0f}, {"depth", 1.0f}, {"oct1", 1.0f}, {"chorus", 1.0f}},
         {"Chorus/Ensemble mapped to the symphonic effect; original rate and subtype are not preserved."},
         {},
         1},
        {"Sub ignores an effect routed to Main",
         [] (auto& r)
         {
             // Routing byte 1 sends the effect to Main only, so the Sub decode gets chorus 0.
             setByte (r, 71, 1);
             setByte (r, 69, 1);
             setWord (r, 44, 1023);
         },
         {{"chorus", 0.0f}},
         {},
         {},
         1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Every case starts from a fresh init record, so only the bytes it sets differ from the
        // defaults.
        auto record = initRecord();
        c.change (record);
        const auto patch = decoded (record, c.timbre);

        for (const auto& [id, value] : c.values)
            EXPECT_NEAR (valueOf (patch, id), value, std::abs (value) * 1.0e-4f + 1.0e-5f) << id;

        for (const auto* id : c.absent)
            EXPECT_EQ (patch.values.count (id), 0u) << id;

        EXPECT_EQ (notesOf (patch), withFixedNotes (c.notes));
    }
}

TEST (PrologueDecoder, RejectionsAndTheirOrder)
{
    struct Rejection
    {
        const char* what;
        std::function<void (juce::MemoryBlock&)> change;
        int timbre;
        const char* error;
    };

    // The checks run in a fixed order: size and timbre index, then the signature, global words,
    // the requested timbre's words and finally its selectors. A case that breaks two things
    // expects the earlier message.
    const char* const sizeError = "Invalid Prologue program (336 bytes expected)";
    const char* const globalError = "Global parameter out of range";
    const char* const wordError = "Prologue parameter out of range";
    const char* const selectorError = "Invalid Prologue selector";

    // A timbre other than 0 or 1 gets the size message even though the record is intact.
    const Rejection cases[] = {
        {"timbre 2", [] (auto&) {}, 2, sizeError},
        {"timbre -1", [] (auto&) {}, -1, sizeError},
        {"335 bytes", [] (auto& r) { r.setSize (335); }, 0, sizeError},
        {"337 bytes", [] (auto& r) { r.setSize (337, true); }, 0, sizeError},
        {"empty", [] (auto& r) { r.reset(); }, 0, sizeError},
        {"short and unsigned",
         [] (auto& r)
         {
             // A short zero-filled record must report its size, not its signature, because the
             // size is checked first.
             r.fillWith (0);
             r.setSize (100);
         },
         0, sizeError},
        {"PROG", [] (auto& r) { setByte (r, 3, 'g'); }, 0, "Invalid Prologue program signature"},
        {"PRED", [] (auto& r) { setByte (r, 335, 0); }, 0, "Invalid Prologue program signature"},
        {"signature before global",
         [] (auto& r)
         {
             setByte (r, 0, 0);
             // Breaking byte 0 together with a global word reports the signature, so the signature
             // is checked before the global words.
             setByte (r, 43, 4);
         },
         0, "Invalid Prologue program signature"},
        {"global 42", [] (auto& r) { setByte (r, 43, 4); }, 0, globalError},
        {"global 44", [] (auto& r) { setByte (r, 45, 255); }, 0, globalError},
        {"global 63", [] (auto& r) { setByte (r, 64, 4); }, 0, globalError},
        {"global 65", [] (auto& r) { setByte (r, 66, 4); }, 0, globalError},
        {"global before timbre word",
         [] (auto& r)
         {
             setByte (r, 66, 4);
             setByte (r, T + 35, 4);
         },
         0, globalError},
        {"validated-only word", [] (auto& r) { setByte (r, T + 35, 4); }, 0, wordError},
        {"last word", [] (auto& r) { setByte (r, T + 114, 4); }, 0, wordError},
        {"first word", [] (auto& r) { setByte (r, T + 5, 4); }, 0, wordError},
        {"word before selector",
         [] (auto& r)
         {
             // An invalid wave selector alongside an out-of-range word reports the word, so words
             // are checked before selectors.
             setByte (r, T + 10, 3);
             setByte (r, T + 75, 4);
         },
         0, wordError},
        {"Sub word checked for Sub", [] (auto& r) { setByte (r, subBase + 45, 4); }, 1, wordError},
        {"VCO 1 wave", [] (auto& r) { setByte (r, T + 10, 3); }, 0, selectorError},
        {"VCO 2 wave", [] (auto& r) { setByte (r, T + 19, 3); }, 0, selectorError},
        {"VCO 1 octave", [] (auto& r) { setByte (r, T + 11, 4); }, 0, selectorError},
        {"VCO 2 octave", [] (auto& r) { setByte (r, T + 20, 4); }, 0, selectorError},
        {"USER source", [] (auto& r) { setByte (r, T + 29, 3); }, 0, selectorError},
        {"USER octave", [] (auto& r) { setByte (r, T + 30, 4); }, 0, selectorError},
        {"voice mode", [] (auto& r) { setByte (r, T + 6, 4); }, 0, selectorError},
        {"Sub selector checked for Sub", [] (auto& r) { setByte (r, subBase + 6, 4); }, 1, selectorError},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto record = initRecord();
        c.change (record);
        EXPECT_EQ (rejection (record, c.timbre), c.error);
    }
}

TEST (PrologueDecoder, OtherTimbreIsNotValidated)
{
    auto record = initRecord();
    // Bytes that would be rejected in Sub's block do not stop a Main decode, and the reverse holds
    // below: only the requested timbre is validated.
    setByte (record, subBase + 35, 4);
    setByte (record, subBase + 6, 4);
    EXPECT_EQ (decoded (record, 0).name, "Init Program");

    record = initRecord();
    setByte (record, mainBase + 10, 3);
    EXPECT_EQ (decoded (record, 1).name, "Init Program");
}

TEST (PrologueDecoder, SuccessReplacesTheWholeRecord)
{
    ProloguePatch patch;
    // Seeds an id that decode never produces and an old report; success must drop both.
    patch.values["drift"] = 5.0f;
    patch.report = "old";
    juce::String error = "untouched";

    auto record = initRecord();
    setByte (record, T + 29, 1);
    ASSERT_TRUE (ProloguePatch::decode (record, 0, patch, error));
    EXPECT_EQ (error, "untouched");
    EXPECT_EQ (patch.values.count ("drift"), 0u);
    // 40 ids: the 38 of a plain decode plus usertype and usershape, present because byte T + 29
    // selects VPM.
    EXPECT_EQ (patch.values.size(), 40u);
    EXPECT_EQ (patch.name, "Init Program");
}

TEST (PrologueDecoder, LfoIntensityIsBipolarAroundTheCentre)
{
    // The stored intensity is centred on 512; its distance from there, in either
    // direction, is the depth. The pitch target takes a quarter of it.
    const std::pair<int, float> words[] = {
        {0, 1.0f},    {1, 1.0f}, {256, 256.0f / 511.0f}, {511, 1.0f / 511.0f}, {512, 0.0f}, {513, 1.0f / 511.0f}, {768, 256.0f / 511.0f},
        {1023, 1.0f},
    };
    const std::pair<int, float> targets[] = {{0, 1.0f}, {1, 1.0f}, {2, 0.25f}, {9, 0.25f}};

    for (const auto& [target, scale] : targets)
        for (const auto& [word, depth] : words)
        {
            auto record = initRecord();
            setByte (record, T + 76, target);
            setWord (record, T + 74, word);
            EXPECT_NEAR (valueOf (decoded (record), "lfoamount"), depth * scale, 1.0e-6f) << "target " << target << ", word " << word;
        }
}
