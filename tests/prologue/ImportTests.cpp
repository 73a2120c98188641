/*
 * Tests for importing Prologue programs into the processor and for turning French import reports
 * into English. The fixture moves several parameters away from their defaults, publishes a WAV,
 * holds two notes and then attaches a listener that records what the host is told. Failed imports
 * must leave all of that untouched and stay silent toward the host. A successful import sets each
 * parameter, except master, to the program's value or to its default, drops the WAV, stops the
 * voices and sets resetPending. The report tests check the phrase table, the layout, agreement
 * with replacing each phrase in turn, and that text is cut to maxReportLength before it is
 * translated.
 */
#include "PrologueFixtures.h"
#include "engine/Processor.h"
#include "prologue/ProloguePatch.h"

#include <gtest/gtest.h>
#include <set>

using namespace PrologueFixtures;

namespace
{
// Records what the host would see of an import.
struct HostSpy : juce::AudioProcessorListener
{
    // Plain value changes are ignored; only gestures and change notifications are recorded.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override { changes.push_back (details); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begun.push_back (index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ended.push_back (index); }

    // Parameter indices in the order the host was told that gestures began and ended; the gesture
    // test compares both lists whole, so order counts.
    std::vector<int> begun, ended;
    // One entry per audioProcessorChanged call, holding the flags that say what changed.
    std::vector<ChangeDetails> changes;
};

// Reads the atomic value in the parameter's own range, not 0..1, so tests compare against plain
// numbers such as the 500 set for cutoff.
float raw (Processor& processor, const char* id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

// Converts the plain value to 0..1 first, because setValueNotifyingHost takes normalised values.
void set (Processor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    // This also notifies listeners, which is why the fixture attaches the spy only after its own
    // set calls.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Normalised values of every parameter in processor order, so two snapshots compare element by
// element.
std::vector<float> allValues (Processor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

// Counts the voices still sounding; the fixture's two held notes give 2 before any import.
int activeVoices (Processor& processor)
{
    int active = 0;
    for (int i = 0; i < processor.engine.getNumVoices(); ++i)
        active += processor.engine.getVoice (i)->isVoiceActive() ? 1 : 0;
    return active;
}

// A processor with a sound that differs from the defaults, a WAV and two held notes.
struct ImportFixture : ::testing::Test
{
    // Prepares at 48 kHz with 256-sample blocks, then moves parameters off their defaults, so a
    // successful import has something to reset and a failed one has something to preserve.
    ImportFixture()
    {
        processor.prepareToPlay (48000.0, 256);
        set (processor, "master", 0.25f);
        set (processor, "wheelcutoff", 5.0f);
        set (processor, "drift", 7.0f);
        set (processor, "chorusenabled", 0.0f);
        set (processor, "delayenabled", 0.0f);
        set (processor, "usertype", 6.0f);
        set (processor, "usershape", 0.9f);
        set (processor, "cutoff", 500.0f);
        // Properties outside the parameters, so the tests can see whether an import clears or
        // replaces them.
        processor.apvts.state.setProperty ("patchAuthor", "Someone", nullptr);
        processor.apvts.state.setProperty ("importedName", "Old sound", nullptr);

        // A silent one-channel, 64-sample buffer published as the current asset; failed imports
        // must keep it and successful ones must drop it.
        auto asset = std::make_shared<UserAsset>();
        asset->buffer.setSize (1, 64);
        asset->buffer.clear();
        asset->name = "old.wav";
        processor.mediaStore.publish (asset);

        // The qualified call goes straight to juce::Synthesiser::noteOn and starts voices without
        // passing through the engine type's own noteOn.
        processor.engine.juce::Synthesiser::noteOn (1, 60, 0.8f);
        processor.engine.juce::Synthesiser::noteOn (1, 64, 0.8f);
        // Cleared so that a true value after an import can only have come from that import.
        processor.resetPending = false;
        // Attached last, so the set calls above leave the spy empty.
        processor.addListener (&spy);
    }

    // The body runs before any member is destroyed, so the spy is removed while both objects still
    // exist.
    ~ImportFixture() override { processor.removeListener (&spy); }

    TempFolder temp;
    Processor processor;
    HostSpy spy;
};
} // namespace

TEST_F (ImportFixture, FailedImportChangesNothing)
{
    // Three ways to fail: no file, a record whose byte 0 is zeroed so its signature check fails,
    // and an archive whose second entry carries one CRC flip.
    auto unsignedRecord = initRecord();
    setByte (unsignedRecord, 0, 0);
    auto damaged = archiveEntries ({initRecord()});
    damaged[1].crcFlips = 1;

    const std::pair<juce::File, const char*> failures[] = {
        {temp.folder.getChildFile ("missing.prlgprog"), "File missing or too large (16 MB maximum)"},
        {temp.program ("unsigned.prlgprog", unsignedRecord), "Invalid Prologue program signature"},
        {temp.write ("damaged.prlgprog", rawZip (damaged)), "Invalid archive. If this is an alias, select the original file."},
    };

    // The snapshots are taken once and every failure in the loop is compared with them, so
    // failures must not build up changes either.
    ASSERT_EQ (activeVoices (processor), 2);
    const auto valuesBefore = allValues (processor);
    const auto stateBefore = processor.apvts.state.createCopy();
    const auto assetBefore = processor.mediaStore.currentAsset();

    for (const auto& [file, message] : failures)
    {
        SCOPED_TRACE (message);
        // Each failure returns false and leaves its exact text as the media store's message.
        EXPECT_FALSE (processor.importPrologue (file, 0, 0));
        EXPECT_EQ (processor.mediaStore.messageCopy(), message);
        EXPECT_EQ (allValues (processor), valuesBefore);
        EXPECT_TRUE (processor.apvts.state.isEquivalentTo (stateBefore));
        EXPECT_EQ (processor.mediaStore.currentAsset(), assetBefore);
        EXPECT_EQ (activeVoices (processor), 2);
        EXPECT_FALSE (processor.resetPending.load());
        // Neither a gesture nor a change notification reaches the host.
        EXPECT_TRUE (spy.begun.empty());
        EXPECT_TRUE (spy.changes.empty());
    }
}

TEST_F (ImportFixture, SuccessfulImportReplacesTheSound)
{
    auto record = initRecord ("Lead");
    setWord (record, mainBase + 44, 0); // cutoff fully closed

    // The same file is also decoded by ProloguePatch::read, which serves as an independent
    // reference for values and report.
    const auto file = temp.program ("Lead.prlgprog", record);
    ProloguePatch expected;
    juce::String error;
    ASSERT_TRUE (ProloguePatch::read (file, 0, expected, error, 0));

    ASSERT_TRUE (processor.importPrologue (file, 0, 0));

    // Every parameter the program sets, and every other one back at its default.
    EXPECT_FLOAT_EQ (raw (processor, "cutoff"), 20.0f);
    EXPECT_FLOAT_EQ (raw (processor, "oct1"), 0.0f);
    EXPECT_FLOAT_EQ (raw (processor, "wave1"), 0.0f);
    EXPECT_FLOAT_EQ (raw (processor, "osc1"), 1.0f);
    // These end up different from the fixture's settings, so values from the previous sound do not
    // survive the import.
    EXPECT_FLOAT_EQ (raw (processor, "wheelcutoff"), 3.0f);
    EXPECT_FLOAT_EQ (raw (processor, "drift"), 2.0f);
    EXPECT_FLOAT_EQ (raw (processor, "chorusenabled"), 1.0f);
    EXPECT_FLOAT_EQ (raw (processor, "delayenabled"), 1.0f);
    EXPECT_FLOAT_EQ (raw (processor, "usertype"), 0.0f);
    EXPECT_FLOAT_EQ (raw (processor, "usershape"), 0.3f);
    // Master keeps the fixture's 0.25; the import leaves it alone.
    EXPECT_FLOAT_EQ (raw (processor, "master"), 0.25f);

    // Full sweep: a parameter that the decoded patch lists must hold that value converted to 0..1
    // by its own range, and every other one must hold getDefaultValue().
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        const auto id = ranged->getParameterID();
        if (id == "master")
            continue;

        const auto found = expected.values.find (id);
        const float target = found != expected.values.end() ? ranged->convertTo0to1 (found->second) : ranged->getDefaultValue();
        EXPECT_FLOAT_EQ (ranged->getValue(), target) << id;
    }

    // The WAV is gone, the notes are stopped and the audio side will reset.
    EXPECT_EQ (processor.mediaStore.currentAsset(), nullptr);
    EXPECT_EQ (activeVoices (processor), 0);
    EXPECT_TRUE (processor.resetPending.load());

    const auto& state = processor.apvts.state;
    // Author and category are kept as properties but set to empty strings, while importedName
    // takes the program's name.
    EXPECT_TRUE (state.hasProperty ("patchAuthor"));
    EXPECT_TRUE (state.hasProperty ("patchCategory"));
    EXPECT_EQ (state.getProperty ("patchAuthor").toString(), "");
    EXPECT_EQ (state.getProperty ("patchCategory").toString(), "");
    EXPECT_EQ (state.getProperty ("importedName").toString(), "Lead");
    // The stored report and importReport both match what read produced for the same file.
    EXPECT_EQ (state.getProperty ("importReport").toString(), expected.report);
    EXPECT_EQ (processor.importReport(), expected.report);
    // The message has the form "<name> imported (Main) - see REPORT".
    EXPECT_EQ (processor.mediaStore.messageCopy(), "Lead imported (Main) - see REPORT");
    EXPECT_EQ (processor.getProgramName (0), "Lead");
}

TEST_F (ImportFixture, InitProgramPlaysWithoutLfoModulation)
{
    // A non-zero amount is set first, so a zero after the import shows that the init program
    // clears it.
    set (processor, "lfoamount", 0.7f);
    ASSERT_TRUE (processor.importPrologue (temp.program ("Init.prlgprog", initRecord()), 0, 0));
    EXPECT_EQ (raw (processor, "lfodest"), 0.0f);
    EXPECT_EQ (raw (processor, "lfoamount"), 0.0f);
}

TEST_F (ImportFixture, HostSeesOneGesturePerParameterButMaster)
{
    ASSERT_TRUE (processor.importPrologue (temp.program ("Init.prlgprog", initRecord()), 0, 0));

    // Finds master's index so the test can confirm that master got no gesture.
    int masterIndex = -1;
    for (auto* parameter : processor.getParameters())
        if (dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID() == "master")
            masterIndex = parameter->getParameterIndex();

    // 52 gestures, all for distinct parameters, ended in the same order they began, and none for
    // master.
    EXPECT_EQ (spy.begun.size(), 52u);
    EXPECT_EQ (spy.ended, spy.begun);
    EXPECT_EQ (std::set<int> (spy.begun.begin(), spy.begun.end()).size(), 52u);
    EXPECT_EQ (std::count (spy.begun.begin(), spy.begun.end(), masterIndex), 0);

    // The whole import produces exactly one change notification, which flags latency, parameter
    // info and program but not non-parameter state.
    ASSERT_EQ (spy.changes.size(), 1u);
    EXPECT_TRUE (spy.changes[0].latencyChanged);
    EXPECT_TRUE (spy.changes[0].parameterInfoChanged);
    EXPECT_TRUE (spy.changes[0].programChanged);
    EXPECT_FALSE (spy.changes[0].nonParameterStateChanged);
}

TEST_F (ImportFixture, LibraryProgramsAndVpmSources)
{
    // A name of three spaces, plus the bytes and word written at these offsets, makes up the
    // second program of the library.
    auto vpm = initRecord ("   ");
    setByte (vpm, mainBase + 29, 1);
    setByte (vpm, mainBase + 32, 10);
    setWord (vpm, mainBase + 107, 0);

    const auto library = temp.library ("Bank.prlglib", {initRecord ("First"), vpm});
    // Index 1 selects the second program, and its blank name falls back to "Prologue" in both the
    // state and the message.
    ASSERT_TRUE (processor.importPrologue (library, 0, 1));

    EXPECT_EQ (processor.apvts.state.getProperty ("importedName").toString(), "Prologue");
    EXPECT_EQ (processor.mediaStore.messageCopy(), "Prologue imported (Main) - see REPORT");
    EXPECT_FLOAT_EQ (raw (processor, "usertype"), 6.0f);
    EXPECT_FLOAT_EQ (raw (processor, "usershape"), 0.0f);

    // Index 2 is past the two programs, so the import fails with the generic message and keeps the
    // previous importedName.
    EXPECT_FALSE (processor.importPrologue (library, 0, 2));
    EXPECT_EQ (processor.mediaStore.messageCopy(), "A valid Prologue program or library is required");
    EXPECT_EQ (processor.apvts.state.getProperty ("importedName").toString(), "Prologue");
}

TEST (PrologueReport, ImportReportBeforeAnyImport)
{
    Processor processor;
    // With no importReport property yet, a fresh processor gives the placeholder text.
    EXPECT_EQ (processor.importReport(), "No Prologue program has been imported.");

    processor.apvts.state.setProperty (
        "importReport",
        "Pad\n\nRepris : formes, octaves, pitch, mixer, filtre, deux ADSR, LFO, Poly/Mono, portamento et effets compatibles.", nullptr);
    // A French report stored in state comes back in English, so the state may hold either
    // language.
    EXPECT_EQ (processor.importReport(),
               "Pad\n\nMapped: waveforms, octaves, pitch, mixer, filter, two ADSRs, LFO, Poly/Mono, portamento and supported effects.");
}

TEST (PrologueReport, EveryFrenchPhraseBecomesEnglish)
{
    // Some entries are fragments, such as "Shape du VCO " and " non pulse non reproduit.", which
    // enclose a VCO number in a real report.
    const std::pair<const char*, const char*> phrases[] = {
        {"Unison/Chord remplace par Poly.", "Unison/Chord replaced with Poly."},
        {"Shape du VCO ", "VCO "},
        {" non pulse non reproduit.", " non-pulse Shape is not reproduced."},
        {"Pitch EG applique a toutes les sources ; cible d'origine non conservee.",
         "Pitch EG affects all sources; the original target is not preserved."},
        {"LFO rapide limite a 20 Hz.", "Fast LFO limited to 20 Hz."},
        {"LFO BPM traduit en vitesse libre approximative.", "Tempo-synced LFO converted to an approximate free-running rate."},
        {"Type VPM remplace par un algorithme TAVU approchant.", "VPM type replaced with an approximate TAVU algorithm."},
        {"Moteur VPM et parametres avances approches.", "VPM engine and advanced parameters are approximations."},
        {"Source Noise non reprise : niveau USER mis a zero.", "Noise source is not supported: USER level set to zero."},
        {"Oscillateur utilisateur Korg absent : niveau USER mis a zero.", "Korg user oscillator is unavailable: USER level set to zero."},
        {"Ensemble traduit vers le symphonique TAVU.", "Ensemble mapped to the TAVU symphonic effect."},
        {"Chorus/Ensemble traduits vers le symphonique ; vitesse et sous-type non repris.",
         "Chorus/Ensemble mapped to the symphonic effect; original rate and subtype are not preserved."},
        {"Effet de modulation non pris en charge, desactive.", "Unsupported modulation effect disabled."},
        {"Delay ping-pong TAVU : temps approche, feedback fixe a 0,3, sous-type/BPM non repris.",
         "TAVU ping-pong delay: approximate time, feedback set to 0.3; original subtype and tempo sync are not preserved."},
        {"Reverberation non reprise (aucune reverb dans TAVU DUVE).", "Reverb is not supported (TAVU DUVE has no reverb)."},
        {"Synchronisation/Ring des VCO non reprise.", "VCO sync/ring modulation is not supported."},
        {"Cross modulation non reprise.", "Cross modulation is not supported."},
        {"Drive du filtre non repris.", "Filter drive is not supported."},
        {"Low Cut non repris.", "Low Cut is not supported."},
        {"Routage USER post-filtre non repris.", "Post-filter USER routing is not supported."},
        {"Arpegiateur non repris.", "Arpeggiator is not supported."},
        {"Un seul timbre importe : couches, splits et balance Main/Sub non reproduits.",
         "One timbre imported: layers, splits and Main/Sub balance are not reproduced."},
        {"Courbes de cutoff, enveloppes, LFO et niveaux approximatives ; ajuster a l'oreille.",
         "Cutoff, envelope, LFO and level curves are approximate; adjust by ear."},
        {"Niveau global, sensibilites, assignations, accordages speciaux et reglages avances non repris.",
         "Program level, sensitivities, assignments, special tuning and advanced settings are not preserved."},
        {"Repris : formes, octaves, pitch, mixer, filtre, deux ADSR, LFO, Poly/Mono, portamento et effets compatibles.",
         "Mapped: waveforms, octaves, pitch, mixer, filter, two ADSRs, LFO, Poly/Mono, portamento and supported effects."},
        {"Ecarts :", "Differences:"},
        {"Repris :", "Mapped:"},
    };

    // Each phrase is checked on its own behind a "- " bullet, so it must also be found when it
    // does not start the text.
    for (const auto& [french, english] : phrases)
        EXPECT_EQ (englishReport (juce::String ("- ") + french), juce::String ("- ") + english) << french;
}

TEST (PrologueReport, FrenchReportKeepsItsLayout)
{
    // A multi-byte separator built from UTF-8 between the name and the timbre; it must come
    // through unchanged.
    const auto dash = juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x94 "));
    const juce::String french =
        "Pad" + dash +
        "Main\n\n"
        "Repris : formes, octaves, pitch, mixer, filtre, deux ADSR, LFO, Poly/Mono, portamento et effets compatibles.\n\n"
        "Ecarts :\n"
        "- Shape du VCO 2 non pulse non reproduit.\n"
        "- Arpegiateur non repris.";
    const juce::String english =
        "Pad" + dash +
        "Main\n\n"
        "Mapped: waveforms, octaves, pitch, mixer, filter, two ADSRs, LFO, Poly/Mono, portamento and supported effects.\n\n"
        "Differences:\n"
        "- VCO 2 non-pulse Shape is not reproduced.\n"
        "- Arpeggiator is not supported.";
    // Line breaks, the name line and the bullets survive and only the phrases change, so the two
    // fragments around "2" become "VCO 2 non-pulse Shape is not reproduced.".
    EXPECT_EQ (englishReport (french), english);

    // Case matters; English and other texts pass unchanged.
    EXPECT_EQ (englishReport ("ecarts :\n- arpegiateur non repris."), "ecarts :\n- arpegiateur non repris.");
    ProloguePatch patch;
    juce::String error;
    ASSERT_TRUE (ProloguePatch::decode (initRecord(), 0, patch, error));
    EXPECT_EQ (englishReport (patch.report), patch.report);
    // Empty text gives empty text.
    EXPECT_EQ (englishReport (""), "");
}

// juce::String::replace of each phrase in turn, as englishReport is specified: the
// reference for the one-pass replacement.
static juce::String replacedInTurn (juce::String text)
{
    // "Repris : formes..." comes before "Repris :", which it contains, so the full sentence gets
    // its full translation rather than having only its prefix replaced.
    const std::pair<const char*, const char*> someOfThePhrases[] = {
        {"Shape du VCO ", "VCO "},
        {" non pulse non reproduit.", " non-pulse Shape is not reproduced."},
        {"Arpegiateur non repris.", "Arpeggiator is not supported."},
        {"Repris : formes, octaves, pitch, mixer, filtre, deux ADSR, LFO, Poly/Mono, portamento et effets compatibles.",
         "Mapped: waveforms, octaves, pitch, mixer, filter, two ADSRs, LFO, Poly/Mono, portamento and supported effects."},
        {"Ecarts :", "Differences:"},
        {"Repris :", "Mapped:"},
    };
    for (const auto& [french, english] : someOfThePhrases)
        text = text.replace (french, english);
    return text;
}

// Texts pieced together at random from these phrases, parts of them, accented letters
// and line breaks come out as the replacements in turn would leave them.
TEST (PrologueReport, OnePassMatchesReplacingEachPhraseInTurn)
{
    // Whole phrases, fragments that form a phrase only when neighbouring pieces join, lone
    // separators, multi-byte characters, and a lowercase variant that must not match.
    const char* const pieces[] = {
        "Shape du VCO ",
        " non pulse non reproduit.",
        "Shape du ",
        "VCO ",
        " non pulse",
        "Arpegiateur non repris.",
        "Arpegiateur ",
        "Repris : formes, octaves, pitch, mixer, filtre, deux ADSR, LFO, Poly/Mono, portamento et effets compatibles.",
        "Repris :",
        "Repris",
        " : ",
        "Ecarts :",
        "Ecarts",
        ":",
        "\n",
        "- ",
        "2",
        "\xc3\xa9",
        "\xe2\x80\x94",
        "\xf0\x9f\x8e\xb9",
        "ecarts :",
    };
    // The fixed seed gives the same 2000 texts on every run, so a failure can be reproduced;
    // nextInt (12) allows 0 to 11 pieces, including the empty text.
    juce::Random random (20);
    for (int trial = 0; trial < 2000; ++trial)
    {
        juce::String text;
        const int count = random.nextInt (12);
        for (int i = 0; i < count; ++i)
            text += juce::String (juce::CharPointer_UTF8 (pieces[random.nextInt ((int) std::size (pieces))]));
        // ASSERT stops at the first mismatch and prints the text that caused it.
        ASSERT_EQ (englishReport (text), replacedInTurn (text)) << text;
    }
}

TEST (PrologueReport, TextOverTheLimitIsCutBeforeItIsTranslated)
{
    // Multi-byte characters: the limit counts characters, not bytes.
    const auto filler = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), maxReportLength - 4);
    // Adding the 8 characters of "Ecarts :" goes 4 past the limit; the cut leaves "Ecar", which no
    // longer matches, so it stays as it is.
    EXPECT_EQ (englishReport (filler + "Ecarts :"), filler + "Ecar");
    // The same holds with a bullet: "- Ecarts :" is cut to "- Ec".
    EXPECT_EQ (englishReport (filler + "- Ecarts :"), filler + "- Ec");
    // Four fewer filler characters make the input exactly maxReportLength long, so nothing is cut
    // and the phrase is translated.
    EXPECT_EQ (englishReport (filler.substring (4) + "Ecarts :"), filler.substring (4) + "Differences:");
    // maxReportLength - 8 filler characters plus the 12 of "Differences:" gives a result 4 over
    // the limit, so the limit applies to the input and not to the output.
    EXPECT_EQ (englishReport (filler.substring (4) + "Ecarts :").length(), maxReportLength - 8 + 12);
}
