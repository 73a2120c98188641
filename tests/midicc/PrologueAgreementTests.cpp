// The CC handler and the prologue program decoder read the same panel positions through
// the same curves: a control moved on a prologue-chart CC lands where an imported program
// with that position lands.

#include "MidiCCFixture.h"
#include "prologue/PrologueFixtures.h"
#include "prologue/ProloguePatch.h"

#include <cmath>

using namespace PrologueFixtures;

namespace
{
constexpr int T = mainBase;

// A stored 10-bit word, the CC that drives the same control and the parameter both write.
struct WordControl
{
    const char* id;
    int offset; // within the timbre block
    int cc;
};

const WordControl wordControls[] = {
    {"tune1", 12, 34},
    {"tune2", 21, 35},
    {"egpitch", 17, 42},
    {"egfilter", 48, 45},
};

// A stored switch position and the CC whose value range the prologue divides into the
// same positions (three or four equal bands of the 7-bit range, as its CC chart sends them).
struct SwitchControl
{
    const char* id;
    int offset;
    int cc;
    int positions;
};

const SwitchControl switchControls[] = {
    {"wave1", 10, 50, 3},   {"wave2", 19, 51, 3},   {"oct1", 11, 48, 4},     {"oct2", 20, 49, 4},
    {"lfodest", 76, 56, 3}, {"lfowave", 70, 57, 3}, {"keytrack", 52, 83, 3},
};

ProloguePatch decodedWith (const std::function<void (juce::MemoryBlock&)>& change)
{
    auto record = zeroRecord();
    setByte (record, T + 25, 1); // a plain program: sync off
    change (record);

    ProloguePatch patch;
    juce::String error;
    EXPECT_TRUE (ProloguePatch::decode (record, 0, patch, error)) << error;
    return patch;
}

float decodedValue (const ProloguePatch& patch, const char* id)
{
    const auto found = patch.values.find (id);
    return found != patch.values.end() ? found->second : std::nanf ("");
}

// The position of the 1,024 that a 7-bit CC value stands for.
int positionOf (int value)
{
    return (int) std::lround (value * 1023.0 / 127.0);
}
} // namespace

class PrologueAgreement : public MidiCCTest
{
protected:
    // What the parameter holds after an import writes `units` into it.
    float imported (const char* id, float units)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, p.convertTo0to1 (units)));
        return valueOf (id);
    }

    // What the parameter holds after the CC handler receives `value` on `cc`.
    float received (const char* id, int cc, int value)
    {
        send (cc, value);
        return valueOf (id);
    }
};

TEST_F (PrologueAgreement, DecoderAndHandlerAgreeAtEveryPosition)
{
    std::vector<int> valuesAt (1024, -1);
    for (int value = 0; value <= 127; ++value)
        valuesAt[(size_t) positionOf (value)] = value;

    for (int position = 0; position < 1024; ++position)
    {
        const auto patch = decodedWith (
            [position] (juce::MemoryBlock& record)
            {
                for (const auto& control : wordControls)
                    setWord (record, T + control.offset, position);
            });

        // Every position goes through the shared curves, scaled as each parameter wants them.
        const float cents = ProloguePatch::pitchCents (position);
        EXPECT_EQ (decodedValue (patch, "tune1"), cents / 100.0f) << position;
        EXPECT_EQ (decodedValue (patch, "tune2"), cents / 100.0f) << position;
        EXPECT_EQ (decodedValue (patch, "egpitch"), juce::jlimit (-24.0f, 24.0f, 0.04f * cents)) << position;
        EXPECT_EQ (decodedValue (patch, "egfilter"), 6.0f * ProloguePatch::bipolar (position)) << position;

        // The positions a CC value reaches land on the same parameter value both ways.
        const int value = valuesAt[(size_t) position];
        if (value < 0)
            continue;

        for (const auto& control : wordControls)
            EXPECT_EQ (received (control.id, control.cc, value), imported (control.id, decodedValue (patch, control.id)))
                << control.id << " at position " << position << " (CC value " << value << ")";
    }
}

TEST_F (PrologueAgreement, SwitchesAndVpmTypesAgree)
{
    for (const auto& control : switchControls)
    {
        const int bandWidth = control.positions == 4 ? 32 : 43;

        for (int value = 0; value <= 127; ++value)
        {
            const int stored = std::min (value / bandWidth, control.positions - 1);
            const auto patch = decodedWith ([&] (juce::MemoryBlock& record) { setByte (record, T + control.offset, stored); });

            EXPECT_EQ (received (control.id, control.cc, value), imported (control.id, decodedValue (patch, control.id)))
                << control.id << " CC value " << value << ", stored position " << stored;
        }
    }

    // The VPM type table: eight CC values per prologue type, the last type past the table's end.
    for (int value = 0; value <= 127; ++value)
    {
        const int type = value / 8;
        const auto patch = decodedWith (
            [type] (juce::MemoryBlock& record)
            {
                setByte (record, T + 29, 1); // USER source: the VPM engine
                setByte (record, T + 32, type);
            });

        EXPECT_EQ (decodedValue (patch, "usertype"), (float) vpmTypeMap[type]) << "type " << type;
        EXPECT_EQ (received ("usertype", 103, value), imported ("usertype", decodedValue (patch, "usertype")))
            << "CC value " << value << ", type " << type;
    }
}
