/*
 * Maps incoming MIDI control changes onto the plugin's parameters. The constructor builds one
 * Entry per chart row, holding the parameter found under its ID (or null), its default CC and its
 * current CC. handle runs for each control change: it first completes any pending learn through
 * assign, then drives the first entry whose CC matches. On a parameter's default CC the value
 * passes through a prologue-style curve or switch zoning, while any other CC sets the normalised
 * value linearly. store and restore keep the receive channel and every entry's CC as properties of
 * the state tree.
 */
#include "midicc/MidiCC.h"

#include "prologue/ProloguePatch.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
// One chart row: a parameter ID and the CC it answers to until learn, the menu or a restored state
// changes it.
struct DefaultCC
{
    const char* id;
    int cc;
};

// The prologue's own CC chart. The row order is the entry order, which decides
// which entry a CC drives when a restored state gives two entries the same CC.
constexpr DefaultCC ccDefaults[] = {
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

// Pins the row count, so adding or dropping a row fails to compile until this count changes with
// it.
static_assert (std::size (ccDefaults) == 53, "one row per parameter");

// CC 52 has no row: it drives the USER oscillator's octave switch while "usertune" is on its default CC.
constexpr int userOctaveCC = 52;

// The prologue's four-position octave switches send 0-31 for the lowest footage
// up to 96-127 for the highest: -1, 0, +1 or +2 octaves around 8'.
int octaveSwitch (int value) noexcept
{
    // Example: 70 / 32 = 2 gives +1, and 127 / 32 = 3 gives +2; min keeps anything from 128 up at
    // +2.
    return std::min (value / 32, 3) - 1;
}

// A three-position switch: 0-42, 43-85, 86-127.
int threeWaySwitch (int value) noexcept
{
    // Example: 85 / 43 = 1 and 127 / 43 = 2; min keeps larger inputs at the top position.
    return std::min (value / 43, 2);
}
} // namespace

MidiCC::MidiCC (juce::AudioProcessorValueTreeState& apvts)
{
    entries.reserve (std::size (ccDefaults));

    for (const auto& row : ccDefaults)
    {
        auto entry = std::make_unique<Entry>();
        // getParameter gives null for an ID the value tree lacks; the entry then keeps a null
        // param, which handle checks before driving it.
        entry->param = apvts.getParameter (row.id);
        entry->id = row.id;
        entry->defaultCC = row.cc;
        entry->cc = row.cc;
        entries.push_back (std::move (entry));
    }

    learnIndex = -1;
    channel = 1;
}

MidiCC::~MidiCC() = default;

bool MidiCC::isValidCC (int cc) noexcept
{
    // Anything outside this range fails, including -1 for an unassigned entry; handle ignores such
    // controllers and restore keeps the default instead.
    return cc >= 2 && cc <= 119 && cc != 32 && cc != 64;
}

void MidiCC::assign (int index, int cc) noexcept
{
    if (index < 0 || index >= (int) entries.size())
        return;

    // Leaves cc on this entry alone: every other holder becomes -1, unassigned, so a learn takes
    // the CC away from wherever it was.
    for (int i = 0; i < (int) entries.size(); ++i)
        if (i != index && entries[(size_t) i]->cc.load() == cc)
            entries[(size_t) i]->cc = -1;

    entries[(size_t) index]->cc = cc;
}

int MidiCC::find (const juce::String& parameterId) const
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i]->id == parameterId)
            return (int) i;

    return -1;
}

int MidiCC::findLiteral (const char* parameterId) const noexcept
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i]->id == parameterId)
            return (int) i;

    return -1;
}

juce::String MidiCC::description (const juce::String& parameterId) const
{
    const int index = find (parameterId);

    if (index >= 0)
    {
        const int cc = entries[(size_t) index]->cc.load();

        // A negative CC means the entry is unassigned.
        if (cc >= 0)
            return "MIDI CC " + juce::String (cc);
    }

    return "MIDI CC: unassigned";
}

void MidiCC::store (juce::ValueTree& state) const
{
    state.setProperty ("ccVersion", 1, nullptr);
    state.setProperty ("ccChannel", channel.load(), nullptr);

    for (const auto& entry : entries)
        state.setProperty ("cc_" + entry->id, entry->cc.load(), nullptr);
}

void MidiCC::restore (const juce::ValueTree& state)
{
    // A learn pending when a state arrives is dropped.
    learnIndex = -1;

    // Reset first, so an entry whose stored CC is out of range falls back to its default rather
    // than keeping the previous assignment.
    for (auto& entry : entries)
        entry->cc = entry->defaultCC;

    // 0 means every channel, as handle reads it; a state without the property listens on channel
    // 1.
    channel = juce::jlimit (0, 16, (int) state.getProperty ("ccChannel", 1));

    for (auto& entry : entries)
    {
        const int cc = (int) state.getProperty ("cc_" + entry->id, entry->defaultCC);

        if (cc == -1 || isValidCC (cc))
            entry->cc = cc;
    }
}

void MidiCC::handle (int midiChannel, int controller, int value)
{
    const int receiveChannel = channel.load();

    // A receive channel of 0 accepts control changes on any channel.
    if (!isValidCC (controller) || (receiveChannel != 0 && receiveChannel != midiChannel))
        return;

    // One exchange, so a learn is completed by exactly one control change.
    const int learning = learnIndex.exchange (-1);

    // After assign, the learned entry holds this controller and no other entry does, so the lookup
    // below finds it and the same message already moves the parameter. A learn index past the
    // entries is consumed without effect.
    if (learning >= 0 && learning < (int) entries.size())
        assign (learning, controller);

    const Entry* entry = nullptr;

    for (const auto& candidate : entries)
    {
        if (candidate->cc.load() == controller)
        {
            entry = candidate.get();
            break;
        }
    }

    // A data byte is 7 bits; keep anything wider off the tables below.
    value = juce::jlimit (0, 127, value);

    if (entry == nullptr)
    {
        // Example: value 100 gives octave switch +2 and sets usertune to 24; value 10 gives -1 and
        // sets it to -12.
        if (controller == userOctaveCC)
        {
            const int userTune = findLiteral ("usertune");

            if (userTune >= 0)
            {
                const auto& tuneEntry = *entries[(size_t) userTune];

                if (tuneEntry.cc.load() == tuneEntry.defaultCC && tuneEntry.param != nullptr)
                    tuneEntry.param->setValueNotifyingHost (tuneEntry.param->convertTo0to1 (12.0f * (float) octaveSwitch (value)));
            }
        }

        return;
    }

    auto* param = entry->param;

    if (param == nullptr)
        return;

    const float x = (float) value / 127.0f;

    // A CC that learn or the menu chose travels the normalised range linearly.
    if (entry->defaultCC != controller)
    {
        param->setValueNotifyingHost (x);
        return;
    }

    // On its default CC a parameter follows the prologue's own response; q is the
    // 10-bit panel position the prologue curves take.
    const auto& id = entry->id;
    // Example: value 64 gives x of about 0.504 and q = 516.
    const int q = (int) std::nearbyint (x * 1023.0f);
    float r = 0.0f;

    if (id == "wave1" || id == "wave2")
    {
        // The lowest zone gives 2 and the highest 0, so the switch runs opposite to the
        // parameter's order.
        r = (float) (2 - threeWaySwitch (value));
    }
    else if (id == "oct1" || id == "oct2")
    {
        r = (float) octaveSwitch (value);
    }
    else if (id == "tune1" || id == "tune2")
    {
        r = ProloguePatch::pitchCents (q) / 100.0f;
    }
    else if (id == "shape1" || id == "shape2")
    {
        r = std::fma (0.45f, x, 0.5f);
    }
    else if (id == "lfodest")
    {
        r = (float) (2 - threeWaySwitch (value));
    }
    else if (id == "lfowave")
    {
        constexpr int waves[] = {3, 1, 2}; // Pulse, Triangle, Saw; the prologue has no sine
        r = (float) waves[threeWaySwitch (value)];
    }
    else if (id == "userengine")
    {
        const int k = threeWaySwitch (value);

        if (k == 0) // the prologue's third position has no counterpart here
            return;

        r = (float) (k - 1);
    }
    else if (id == "usertype")
    {
        // value / 8 splits 0-127 into 16 zones, one per table slot.
        r = (float) vpmTypeMap[std::min (value / 8, 15)];
    }
    else if (id == "depth")
    {
        const int mode = findLiteral ("mode");
        const auto* modeParam = mode >= 0 ? entries[(size_t) mode]->param : nullptr;
        // A mode above 0.5 in its own units counts as Mono; without a mode parameter, depth
        // follows the Poly response.
        const bool mono = modeParam != nullptr && modeParam->convertFrom0to1 (modeParam->getValue()) > 0.5f;

        // On Poly, value 32 gives 0.011 rather than 0, and value 127 gives 1.
        if (mono)
            r = x;
        else if (value < 32)
            r = 0.0f;
        else // just above the unison threshold, so every Poly position past 31 detunes
            r = std::max ((float) (value - 32) / 95.0f, 0.011f);
    }
    else if (id == "keytrack")
    {
        r = 0.5f * (float) threeWaySwitch (value);
    }
    else if (id == "egfilter")
    {
        r = 6.0f * ProloguePatch::bipolar (q);
    }
    else if (id == "egpitch")
    {
        r = juce::jlimit (-24.0f, 24.0f, 0.04f * ProloguePatch::pitchCents (q));
    }
    else if (id == "cutoff")
    {
        // Exponential: x = 0 gives 20, x = 0.5 gives 600 and x = 1 gives 18000.
        r = 20.0f * std::pow (900.0f, x);
    }
    else if (id == "glide")
    {
        // Rises with the square, from 0 to 2.
        r = x * (x + x);
    }
    else if (id == "attack" || id == "mattack")
    {
        // A cubic curve from 0.001 up to 5.0; decay below starts at 0.005, and release reaches
        // 10.0.
        r = std::fma (x * (x * 4.999f), x, 0.001f);
    }
    else if (id == "decay" || id == "mdecay")
    {
        r = std::fma (x * (x * 4.995f), x, 0.005f);
    }
    else if (id == "release" || id == "mrelease")
    {
        r = std::fma (x * (x * 9.995f), x, 0.005f);
    }
    else if (id == "lforate")
    {
        // x = 0 gives 0.05, x = 0.5 gives 1 and the top gives 20, where min caps it.
        r = std::min (0.05f * std::pow (400.0f, x), 20.0f);
    }
    else if (id == "time")
    {
        // Linear, from 0.02 to 2.0.
        r = std::fma (1.98f, x, 0.02f);
    }
    else
    {
        // Any other parameter on its default CC also follows the normalised range linearly.
        param->setValueNotifyingHost (x);
        return;
    }

    // The curve's result is in the parameter's own units and goes back to the normalised range
    // here; jlimit keeps a result outside the parameter's range between 0 and 1.
    param->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, param->convertTo0to1 (r)));
}
