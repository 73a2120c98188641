/*
 * Checks a 336-byte prologue program record and turns one of its two timbre blocks into parameter
 * values and a text report. decode first rejects a wrong size or timbre, then checks the signature
 * at both ends, the high byte of every 10-bit word and each selector byte, and only then reads
 * values through Record. Values go into patch.values under parameter IDs, while notes gather into
 * the report's "Differences" list. The finished patch is moved into out only on success, so out is
 * left as it was on any error.
 */
#include "common/Utf8.h"
#include "prologue/ProloguePatch.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr size_t recordSize = 336;
constexpr int mainTimbreBase = 80;
// Timbre offsets are added to one of these bases; the largest byte a timbre touches is 206 + 114 =
// 320, below the "PRED" signature at 332.
constexpr int subTimbreBase = 206;

// High bytes of the program-wide 10-bit words at 42, 44, 63 and 65.
constexpr int globalWordHighBytes[] = {43, 45, 64, 66};

// Offsets, within a timbre block, of every 10-bit word the record must keep in range.
constexpr int timbreWordOffsets[] = {4,  12, 14, 17, 21, 23, 26, 34, 38, 40, 42,  44,  46,  48,
                                     54, 56, 58, 60, 62, 64, 66, 68, 72, 74, 107, 109, 111, 113};

// Selector bytes (offset within the timbre block, largest valid value), checked in this order.
struct Selector
{
    int offset;
    int maximum;
};

// Wave selectors 0..2 are later mapped by 2 - byte to 2..0, and octave selectors 0..3 by byte - 1
// to -1..2.
constexpr Selector selectors[] = {
    {10, 2}, // VCO 1 wave
    {19, 2}, // VCO 2 wave
    {11, 3}, // VCO 1 octave
    {20, 3}, // VCO 2 octave
    {29, 2}, // USER source
    {30, 3}, // USER octave
    {6, 3},  // voice mode
};

// Read-only view of a record that is known to hold 336 bytes.
struct Record
{
    // Nothing here checks bounds; decode makes the view only after confirming the size.
    const juce::uint8* bytes;

    int byte (int offset) const { return bytes[offset]; }
    // Little-endian, low byte first: bytes 0xFF then 0x03 give 255 + 3 * 256 = 1023, the largest
    // value the range checks allow.
    int word (int offset) const { return bytes[offset] + 256 * bytes[offset + 1]; }
    // Maps 0..1023 onto 0..1, so 1023 gives exactly 1.0.
    float unit (int offset) const { return (float) word (offset) / 1023.0f; }
};

float cubicTime (float unit, float span, float minimum)
{
    // The cube keeps short times fine-grained: unit 0.5 with span 4.999 and minimum 0.001 gives
    // 0.125 * 4.999 + 0.001, about 0.626, while unit 1 gives 5.0.
    return unit * unit * unit * span + minimum;
}

// The name field holds up to 12 bytes of UTF-8, ending at the first zero byte; a name of
// full length has none. Bytes that do not form a valid UTF-8 sequence are left out, since
// JUCE's text functions step over them without looking for the end of the text.
juce::String programName (const Record& record)
{
    int length = 0;
    // The field is bytes 4 to 15; length stops at the first zero or after 12 bytes.
    while (length < 12 && record.byte (4 + length) != 0)
        ++length;

    const auto* field = reinterpret_cast<const char*> (record.bytes + 4);
    juce::MemoryOutputStream valid;

    for (int i = 0; i < length;)
    {
        const int lead = record.byte (4 + i);
        // The lead byte gives the sequence length, for example 0xC3 gives 2; a continuation byte
        // (0x80 to 0xBF) as lead gives 0 and is dropped.
        const int sequence = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;

        // A sequence that would run past the counted length is dropped byte by byte, so a name cut
        // mid-character loses only that character.
        if (sequence > 0 && i + sequence <= length && validUtf8 (field + i, (size_t) sequence))
        {
            valid.write (field + i, (size_t) sequence);
            i += sequence;
        }
        else
        {
            ++i;
        }
    }

    return valid.toUTF8();
}

// The French phrase that englishReport maps to this exact text has to be kept in step with it.
const char* const mappedLine =
    "Mapped: waveforms, octaves, pitch, mixer, filter, two ADSRs, LFO, Poly/Mono, portamento and supported effects.";
} // namespace

bool ProloguePatch::decode (const juce::MemoryBlock& data, int timbre, ProloguePatch& out, juce::String& error)
{
    // Only timbre 0 (Main) and 1 (Sub) exist; either check failing gives the same message.
    if ((timbre != 0 && timbre != 1) || data.getSize() != recordSize)
    {
        error = "Invalid Prologue program (336 bytes expected)";
        return false;
    }

    const Record record{static_cast<const juce::uint8*> (data.getData())};
    const int t = timbre == 0 ? mainTimbreBase : subTimbreBase;

    // "PROG" must fill bytes 0 to 3 and "PRED" bytes 332 to 335.
    if (std::memcmp (record.bytes, "PROG", 4) != 0 || std::memcmp (record.bytes + 332, "PRED", 4) != 0)
    {
        error = "Invalid Prologue program signature";
        return false;
    }

    // A high byte above 3 would make the 10-bit word at least 4 * 256 = 1024.
    for (const int offset : globalWordHighBytes)
    {
        if (record.byte (offset) > 3)
        {
            error = "Global parameter out of range";
            return false;
        }
    }

    // t + offset + 1 is the high byte of each little-endian word in the chosen timbre.
    for (const int offset : timbreWordOffsets)
    {
        if (record.byte (t + offset + 1) > 3)
        {
            error = "Prologue parameter out of range";
            return false;
        }
    }

    for (const auto& selector : selectors)
    {
        if (record.byte (t + selector.offset) > selector.maximum)
        {
            error = "Invalid Prologue selector";
            return false;
        }
    }

    ProloguePatch patch;

    // A name that is empty or only whitespace after trimming becomes "Prologue".
    patch.name = programName (record).trim();
    if (patch.name.isEmpty())
        patch.name = "Prologue";

    auto& values = patch.values;
    const int voiceMode = record.byte (t + 6);
    const int depthWord = record.word (t + 4);

    // Only voice mode 1 gives mode 1; modes 0, 2 and 3 give 0.
    values["mode"] = voiceMode == 1 ? 1.0f : 0.0f;

    if (voiceMode == 0)
        values["depth"] = depthWord <= 255 ? 0.0f : juce::jmax ((float) (depthWord - 256) / 767.0f, 0.011f);
    else if (voiceMode == 1)
        values["depth"] = record.unit (t + 4);
    else
        values["depth"] = 0.0f;

    // The byte is not range-checked: 127 gives glide 2.0, 64 about 0.51, 255 about 8.06.
    const float portamento = (float) record.byte (t + 0) / 127.0f;
    values["glide"] = 2.0f * portamento * portamento;
    values["detune"] = 0.0f;

    // The prologue counts octaves from the lowest footage: 0 = 16', 1 = 8', 2 = 4', 3 = 2'.
    values["wave1"] = (float) (2 - record.byte (t + 10));
    values["oct1"] = (float) (record.byte (t + 11) - 1);
    // Cents become semitones: word 512 lies in the flat centre 492..532 and gives 0, word 1023
    // gives 1200 cents, that is 12.
    values["tune1"] = pitchCents (record.word (t + 12)) / 100.0f;
    // Shape spans 0.5 (unit 0) to 0.95 (unit 1).
    values["shape1"] = record.unit (t + 14) * 0.45f + 0.5f;
    values["wave2"] = (float) (2 - record.byte (t + 19));
    values["oct2"] = (float) (record.byte (t + 20) - 1);
    values["tune2"] = pitchCents (record.word (t + 21)) / 100.0f;
    values["shape2"] = record.unit (t + 23) * 0.45f + 0.5f;

    values["osc1"] = record.unit (t + 38);
    values["osc2"] = record.unit (t + 40);
    // Exponential cutoff: unit 0 gives 20, 0.5 gives 600, 1 gives 18000.
    values["cutoff"] = 20.0f * std::pow (900.0f, record.unit (t + 44));
    values["resonance"] = record.unit (t + 46);
    // bipolar gives -1..1 with a dead zone from 492 to 532, scaled here to -6..6.
    values["egfilter"] = bipolar (record.word (t + 48)) * 6.0f;
    // Bytes above 2 are capped, giving 0, 0.5 or 1.
    values["keytrack"] = (float) juce::jmin (record.byte (t + 52), 2) * 0.5f;

    values["attack"] = cubicTime (record.unit (t + 54), 4.999f, 0.001f);
    values["decay"] = cubicTime (record.unit (t + 56), 4.995f, 0.005f);
    values["sustain"] = record.unit (t + 58);
    values["release"] = cubicTime (record.unit (t + 60), 9.995f, 0.005f);
    values["mattack"] = cubicTime (record.unit (t + 62), 4.999f, 0.001f);
    values["mdecay"] = cubicTime (record.unit (t + 64), 4.995f, 0.005f);
    values["msustain"] = record.unit (t + 66);
    values["mrelease"] = cubicTime (record.unit (t + 68), 9.995f, 0.005f);

    // The full ±1200 cents times 0.04 would be ±48, so the result is clamped to ±24; word 668
    // gives 256 cents, that is 10.24.
    const float pitchEnvelope = pitchCents (record.word (t + 17)) * 0.04f;
    values["egpitch"] = juce::jlimit (-24.0f, 24.0f, pitchEnvelope);

    const int lfoTarget = juce::jmin (record.byte (t + 76), 2);
    // Target bytes 0, 1 and 2 or more become lfodest 2, 1 and 0.
    values["lfodest"] = (float) (2 - lfoTarget);
    // The intensity is stored bipolar, 512 being no modulation; its distance from the
    // centre is the depth (the sign, an inverted LFO, has no counterpart here).
    const float lfoIntensity = juce::jlimit (0.0f, 1.0f, (float) std::abs (record.word (t + 74) - 512) / 511.0f);
    // Word 1023 gives 511 / 511 = 1 and word 0 gives 512 / 511, clamped to 1; target 2 keeps a
    // quarter of it.
    values["lfoamount"] = lfoIntensity * (lfoTarget == 2 ? 0.25f : 1.0f);

    const int lfoWave = juce::jmin (record.byte (t + 70), 2);
    // Wave byte 0 gives 3, 1 gives 1, 2 or more gives 2.
    values["lfowave"] = lfoWave == 0 ? 3.0f : (lfoWave == 1 ? 1.0f : 2.0f);

    const int lfoMode = record.byte (t + 71);
    // Unit 0 gives 0.05 Hz and unit 1 gives 20 Hz; mode 2 multiplies by ten, so the cap at 20
    // applies.
    float lfoRate = 0.05f * std::pow (400.0f, record.unit (t + 72));
    if (lfoMode == 2)
        lfoRate *= 10.0f;
    values["lforate"] = juce::jmin (lfoRate, 20.0f);

    values["userengine"] = 0.0f;
    values["userlevel"] = 0.0f;
    // Octave byte 0..3 becomes -12, 0, 12 or 24 semitones.
    values["usertune"] = (float) ((record.byte (t + 30) - 1) * 12);

    const int userSource = record.byte (t + 29);
    const int vpmType = record.byte (t + 32);
    if (userSource == 1)
    {
        // Capping at 15 keeps the index inside the 16 entries of vpmTypeMap.
        values["usertype"] = (float) vpmTypeMap[juce::jmin (vpmType, 15)];
        values["usershape"] = record.unit (t + 107);
        values["userlevel"] = record.unit (t + 42);
    }

    // An effect routed to the other timbre only does not belong to this one.
    const int routing = timbre == 0 ? 2 : 1;
    // The effect enable and routing bytes are program-wide (no t); an effect is ignored when it is
    // off or routed to the other timbre only.
    const bool modulationTaken = record.byte (71) != 0 && record.byte (69) != routing;
    const bool delayTaken = record.byte (72) != 0 && record.byte (70) != routing;
    const int modulationType = record.byte (41);
    const int delayType = record.byte (62);

    values["chorus"] = 0.0f;
    if (modulationTaken && modulationType <= 1)
        values["chorus"] = record.unit (44);

    values["delay"] = 0.0f;
    values["time"] = 0.35f;
    values["feedback"] = 0.3f;
    if (delayTaken && delayType == 1)
    {
        // Word 0 gives 0.02 and 1023 gives 2.0; the level spans 0 to 0.6 and feedback keeps 0.3.
        values["time"] = (float) record.word (63) * 1.98f / 1023.0f + 0.02f;
        values["delay"] = (float) record.word (65) * 0.6f / 1023.0f;
    }

    juce::StringArray notes;

    if (voiceMode >= 2)
        notes.add ("Unison/Chord replaced with Poly.");

    // Wave byte 0 never gets this note, whatever its shape word holds.
    if (record.byte (t + 10) != 0 && record.word (t + 14) != 0)
        notes.add ("VCO 1 non-pulse Shape is not reproduced.");

    if (record.byte (t + 19) != 0 && record.word (t + 23) != 0)
        notes.add ("VCO 2 non-pulse Shape is not reproduced.");

    // The test uses the value before clamping, so any nonzero pitch EG is noted.
    if (pitchEnvelope != 0.0f)
        notes.add ("Pitch EG affects all sources; the original target is not preserved.");

    if (lfoMode == 2)
        notes.add ("Fast LFO limited to 20 Hz.");

    if (lfoMode == 0)
        notes.add ("Tempo-synced LFO converted to an approximate free-running rate.");

    // The raw level word is tested even for sources whose level was left at zero above.
    const bool userLevelSet = record.word (t + 42) != 0;
    if (userSource == 1)
    {
        // These are the types whose vpmTypeMap entry repeats that of a lower type: 4 to 7 give 0
        // to 3, and 12 to 15 give 0, 1, 4, 5.
        if ((vpmType >= 4 && vpmType <= 7) || vpmType >= 12)
            notes.add ("VPM type replaced with an approximate TAVU algorithm.");
        notes.add ("VPM engine and advanced parameters are approximations.");
    }
    else if (userSource == 0 && userLevelSet)
    {
        notes.add ("Noise source is not supported: USER level set to zero.");
    }
    else if (userSource == 2 && userLevelSet)
    {
        notes.add ("Korg user oscillator is unavailable: USER level set to zero.");
    }

    if (modulationTaken)
    {
        if (modulationType > 1)
        {
            notes.add ("Unsupported modulation effect disabled.");
        }
        else
        {
            if (modulationType == 1)
                notes.add ("Ensemble mapped to the TAVU symphonic effect.");
            notes.add ("Chorus/Ensemble mapped to the symphonic effect; original rate and subtype are not preserved.");
        }
    }

    if (delayTaken)
    {
        if (delayType == 2)
            notes.add ("Reverb is not supported (TAVU DUVE has no reverb).");
        else if (delayType == 1)
            notes.add ("TAVU ping-pong delay: approximate time, feedback set to 0.3; original subtype and tempo sync are not preserved.");
    }

    // Only byte value 1 passes without a note.
    if (record.byte (t + 25) != 1)
        notes.add ("VCO sync/ring modulation is not supported.");

    if (record.word (t + 26) != 0)
        notes.add ("Cross modulation is not supported.");

    if (record.byte (t + 50) != 0)
        notes.add ("Filter drive is not supported.");

    if (record.byte (t + 51) != 0)
        notes.add ("Low Cut is not supported.");

    if (record.byte (t + 28) != 0)
        notes.add ("Post-filter USER routing is not supported.");

    if (record.byte (73) != 0)
        notes.add ("Arpeggiator is not supported.");

    // These four notes are added to every report.
    notes.add ("One timbre imported: layers, splits and Main/Sub balance are not reproduced.");
    notes.add ("Cutoff, envelope, LFO and level curves are approximate; adjust by ear.");
    notes.add ("Program level, sensitivities, assignments, special tuning and advanced settings are not preserved.");
    notes.add ("CC1 modulation wheel opens the filter using the TAVU WHEEL > VCF depth; original wheel assignments are not imported.");

    juce::String report;
    // Header: the name, a dash, then which timbre was imported.
    report << patch.name << juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x94 ")) << (timbre == 0 ? "Main" : "Sub");
    report << "\n\n" << mappedLine;
    report << "\n\nDifferences:";
    for (const auto& note : notes)
        report << "\n- " << note;
    patch.report = report;

    // out is written only here, after every check has passed.
    out = std::move (patch);
    return true;
}
