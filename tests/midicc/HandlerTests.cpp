#include "MidiCCFixture.h"
#include "support/AllocationCounter.h"

#include <cmath>

namespace
{
struct CurveCase
{
    int cc;
    int value;
    const char* id;
    double expected; // in the parameter's own units
    double tolerance;
};

double cube (double x)
{
    return x * x * x;
}

const double x64 = 64.0 / 127.0;

// Each parameter on its default CC, from a fresh map on receive channel 1.
const CurveCase curveCases[] = {
    // Three-way wave switch: Pulse, Triangle, Saw.
    {50, 0, "wave1", 2, 0},
    {50, 42, "wave1", 2, 0},
    {50, 43, "wave1", 1, 0},
    {50, 64, "wave1", 1, 0},
    {50, 85, "wave1", 1, 0},
    {50, 86, "wave1", 0, 0},
    {50, 127, "wave1", 0, 0},
    {51, 0, "wave2", 2, 0},
    {51, 127, "wave2", 0, 0},
    // Octave switches: 16', 8', 4', 2'.
    {48, 0, "oct1", -1, 0},
    {48, 31, "oct1", -1, 0},
    {48, 32, "oct1", 0, 0},
    {48, 63, "oct1", 0, 0},
    {48, 64, "oct1", 1, 0},
    {48, 95, "oct1", 1, 0},
    {48, 96, "oct1", 2, 0},
    {48, 127, "oct1", 2, 0},
    {49, 0, "oct2", -1, 0},
    {49, 127, "oct2", 2, 0},
    // Pitch curve, in semitones at the parameter's 0.01 steps.
    {34, 0, "tune1", -12, 1e-4},
    {34, 64, "tune1", 0, 1e-4},
    {34, 62, "tune1", 0, 1e-4},     // q = 499: the flat centre
    {34, 60, "tune1", -0.09, 1e-4}, // q = 483: -9 cents
    {34, 32, "tune1", -5.19, 1e-4}, // q = 258: -1200 + 254 * 944 / 352 cents
    {34, 70, "tune1", 0.48, 1e-4},  // q = 564: 48 cents
    {34, 127, "tune1", 12, 1e-4},
    {35, 0, "tune2", -12, 1e-4},
    {35, 127, "tune2", 12, 1e-4},
    // Pulse width 0.5 to 0.95, at 0.01 steps.
    {36, 0, "shape1", 0.5, 1e-4},
    {36, 64, "shape1", 0.73, 1e-4},
    {36, 127, "shape1", 0.95, 1e-4},
    {37, 127, "shape2", 0.95, 1e-4},
    // LFO destination: Cutoff, Pulse width, Pitch.
    {56, 0, "lfodest", 2, 0},
    {56, 64, "lfodest", 1, 0},
    {56, 127, "lfodest", 0, 0},
    // LFO wave: Pulse, Triangle, Saw; never Sine.
    {57, 0, "lfowave", 3, 0},
    {57, 64, "lfowave", 1, 0},
    {57, 127, "lfowave", 2, 0},
    // USER engine: the upper two positions.
    {53, 43, "userengine", 0, 0},
    {53, 100, "userengine", 1, 0},
    // VPM type through the prologue's type table.
    {103, 0, "usertype", 0, 0},
    {103, 7, "usertype", 0, 0},
    {103, 80, "usertype", 6, 0},
    {103, 88, "usertype", 7, 0},
    {103, 96, "usertype", 0, 0},
    {103, 127, "usertype", 5, 0},
    // Depth in Poly (the default mode).
    {27, 0, "depth", 0, 0},
    {27, 31, "depth", 0, 0},
    {27, 32, "depth", 0.011, 1e-6},
    {27, 33, "depth", 0.011, 1e-6}, // 1/95 is below the floor
    {27, 34, "depth", 2.0 / 95.0, 1e-6},
    {27, 79, "depth", 47.0 / 95.0, 1e-6},
    {27, 127, "depth", 1, 1e-6},
    // Key tracking: 0, half, full.
    {83, 42, "keytrack", 0, 0},
    {83, 43, "keytrack", 0.5, 0},
    {83, 127, "keytrack", 1, 0},
    // Filter EG amount, octaves through the bipolar curve.
    {45, 0, "egfilter", -6, 1e-5},
    {45, 64, "egfilter", 0, 0},
    {45, 96, "egfilter", 6.0 * 241 * 241 * 4641 / 1073741824.0, 1e-5}, // q = 773
    {45, 127, "egfilter", 6, 1e-5},
    // Pitch EG amount: 0.04 semitone per cent, limited to two octaves.
    {42, 0, "egpitch", -24, 1e-5},
    {42, 64, "egpitch", 0, 0},
    {42, 70, "egpitch", 1.92, 1e-5},
    {42, 127, "egpitch", 24, 1e-5},
    // Exponential cutoff, 20 Hz to 18 kHz.
    {43, 0, "cutoff", 20, 1e-3},
    {43, 64, "cutoff", 20 * std::pow (900.0, x64), 0.05},
    {43, 127, "cutoff", 18000, 0.05},
    // Glide 2x squared.
    {5, 0, "glide", 0, 0},
    {5, 64, "glide", 2 * x64* x64, 1e-5},
    {5, 127, "glide", 2, 1e-5},
    // Cubic envelope times.
    {16, 0, "attack", 0.001, 1e-6},
    {16, 64, "attack", 4.999 * cube (x64) + 0.001, 1e-5},
    {16, 127, "attack", 5, 1e-5},
    {20, 127, "mattack", 5, 1e-5},
    {17, 0, "decay", 0.005, 1e-6},
    {17, 64, "decay", 4.995 * cube (x64) + 0.005, 1e-5},
    {21, 127, "mdecay", 5, 1e-5},
    {19, 0, "release", 0.005, 1e-6},
    {19, 64, "release", 9.995 * cube (x64) + 0.005, 1e-5},
    {23, 127, "mrelease", 10, 1e-5},
    // Exponential LFO rate, 0.05 Hz to 20 Hz.
    {24, 0, "lforate", 0.05, 1e-5},
    {24, 64, "lforate", 0.05 * std::pow (400.0, x64), 1e-4},
    {24, 127, "lforate", 20, 1e-4},
    // Delay time 0.02 s to 2 s.
    {30, 0, "time", 0.02, 1e-6},
    {30, 64, "time", 1.98 * x64 + 0.02, 1e-5},
    {30, 127, "time", 2, 1e-5},
    // Everything else is linear over the normalised range, as JUCE reads it.
    {95, 63, "mode", 0, 0},
    {95, 64, "mode", 1, 0},
    {92, 63, "chorusenabled", 0, 0},
    {92, 64, "chorusenabled", 1, 0},
    {79, 64, "loop", 1, 0},
    {75, 0, "root", 0, 0},
    {75, 61, "root", 61, 0},
    {75, 127, "root", 127, 0},
    {44, 64, "resonance", x64, 1e-6},
    {70, 0, "detune", -30, 1e-5},
    {70, 127, "detune", 30, 1e-5},
    {72, 127, "feedback", 0.85, 1e-6},
    {90, 64, "cycle", 2, 0},
    {73, 0, "usertune", -24, 1e-5},
    {73, 127, "usertune", 24, 1e-5},
    {7, 0, "master", 0, 0},
};
} // namespace

using MidiCCHandler = MidiCCTest;

TEST_F (MidiCCHandler, DefaultCCsFollowThePrologueCurves)
{
    for (const auto& c : curveCases)
    {
        Processor fresh;
        EXPECT_NO_ALLOCATION (fresh.midiCC.handle (1, c.cc, c.value));
        EXPECT_NEAR (fresh.apvts.getRawParameterValue (c.id)->load(), c.expected, c.tolerance)
            << c.id << " on CC " << c.cc << " value " << c.value;
    }
}

TEST_F (MidiCCHandler, UserEngineLowPositionLeavesTheEngineAlone)
{
    set ("userengine", 1);
    EXPECT_NO_ALLOCATION (send (53, 0));
    EXPECT_EQ (valueOf ("userengine"), 1.0f);
    send (53, 42);
    EXPECT_EQ (valueOf ("userengine"), 1.0f);

    set ("userengine", 0);
    send (53, 42);
    EXPECT_EQ (valueOf ("userengine"), 0.0f);
}

TEST_F (MidiCCHandler, DepthInMonoIsLinear)
{
    set ("mode", 1);
    EXPECT_NO_ALLOCATION (send (27, 64));
    EXPECT_NEAR (valueOf ("depth"), 64.0 / 127.0, 1e-6);
    send (27, 10);
    EXPECT_NEAR (valueOf ("depth"), 10.0 / 127.0, 1e-6);

    // The mode is read from the parameter itself, so a CC that just switched it counts.
    send (95, 0);
    send (27, 10);
    EXPECT_EQ (valueOf ("depth"), 0.0f);
}

TEST_F (MidiCCHandler, ReceiveChannelFilters)
{
    send (43, 0, 2);
    EXPECT_FLOAT_EQ (valueOf ("cutoff"), 3500.0f);

    send (43, 0, 1);
    EXPECT_NEAR (valueOf ("cutoff"), 20.0f, 1e-3);

    map.channel = 0;
    for (int midiChannel : {2, 16})
    {
        send (43, 127, midiChannel);
        EXPECT_NEAR (valueOf ("cutoff"), 18000.0f, 0.05f) << midiChannel;
        send (43, 0, midiChannel);
    }

    map.channel = 16;
    send (43, 127, 1);
    EXPECT_NEAR (valueOf ("cutoff"), 20.0f, 1e-3);
    send (43, 127, 16);
    EXPECT_NEAR (valueOf ("cutoff"), 18000.0f, 0.05f);
}

TEST_F (MidiCCHandler, InvalidCCsAreIgnoredEvenWhenAssigned)
{
    // A CC outside the valid set can only sit in an entry by direct writing.
    map.entries[(size_t) index ("resonance")]->cc = 64;
    send (64, 127);
    EXPECT_FLOAT_EQ (valueOf ("resonance"), 0.15f);
}

TEST_F (MidiCCHandler, MovedCCIsLinearOverTheNormalisedRange)
{
    map.assign (index ("cutoff"), 80);

    EXPECT_NO_ALLOCATION (send (80, 64));
    EXPECT_NEAR (normalisedOf ("cutoff"), 64.0f / 127.0f, 1e-6f);

    const float before = valueOf ("cutoff");
    send (43, 0);
    EXPECT_EQ (valueOf ("cutoff"), before);

    // Moved onto another parameter's default CC it is still linear: the curve belongs to the default.
    map.assign (index ("glide"), 43);
    send (43, 127);
    EXPECT_NEAR (normalisedOf ("glide"), 1.0f, 1e-6f);
    send (43, 64);
    EXPECT_NEAR (normalisedOf ("glide"), 64.0f / 127.0f, 1e-6f);
}

TEST_F (MidiCCHandler, EarlierEntryWinsADuplicatedCC)
{
    juce::ValueTree state ("RIZURIRE");
    state.setProperty ("cc_cutoff", 74, nullptr);
    map.restore (state);

    send (74, 127);
    EXPECT_NEAR (normalisedOf ("cutoff"), 1.0f, 1e-6f);
    EXPECT_EQ (valueOf ("scan"), 0.0f);
}

TEST_F (MidiCCHandler, LearnAssignsTakesAwayAndMovesAtOnce)
{
    map.learnIndex = index ("resonance");

    EXPECT_NO_ALLOCATION (send (74, 100));

    EXPECT_EQ (ccOf ("resonance"), 74);
    EXPECT_EQ (ccOf ("scan"), -1);
    EXPECT_EQ (map.learnIndex.load(), -1);
    EXPECT_NEAR (valueOf ("resonance"), 100.0 / 127.0, 1e-6);
    EXPECT_EQ (valueOf ("scan"), 0.0f);

    // Only one message completes a learn; the next one just plays.
    send (44, 127);
    EXPECT_NEAR (valueOf ("resonance"), 100.0 / 127.0, 1e-6);
    EXPECT_EQ (ccOf ("resonance"), 74);
}

TEST_F (MidiCCHandler, LearningTheDefaultCCBringsTheCurveBack)
{
    map.assign (index ("cutoff"), 80);
    map.learnIndex = index ("cutoff");

    send (43, 0);
    EXPECT_EQ (ccOf ("cutoff"), 43);
    EXPECT_NEAR (valueOf ("cutoff"), 20.0f, 1e-3);
}

TEST_F (MidiCCHandler, LearnOnAnUnheldCCThatNobodyDrives)
{
    map.learnIndex = index ("master");
    send (102, 127);
    EXPECT_EQ (ccOf ("master"), 102);
    EXPECT_NEAR (valueOf ("master"), 1.0f, 1e-6f);
}

TEST_F (MidiCCHandler, DroppedMessagesDoNotCompleteALearn)
{
    const int resonance = index ("resonance");
    map.learnIndex = resonance;

    for (int controller : {0, 1, 32, 64, 120, 121, 123, 127})
        send (controller, 100);

    send (74, 100, 2); // another channel than the receive channel

    EXPECT_EQ (map.learnIndex.load(), resonance);
    EXPECT_EQ (ccOf ("resonance"), 44);
    EXPECT_EQ (ccOf ("scan"), 74);
    EXPECT_FLOAT_EQ (valueOf ("resonance"), 0.15f);
}

TEST_F (MidiCCHandler, CC52SwitchesTheUserOctave)
{
    const struct
    {
        int value;
        float semitones;
    } cases[] = {{0, -12}, {31, -12}, {32, 0}, {63, 0}, {64, 12}, {95, 12}, {96, 24}, {127, 24}};

    for (const auto& c : cases)
    {
        EXPECT_NO_ALLOCATION (send (52, c.value));
        EXPECT_NEAR (valueOf ("usertune"), c.semitones, 1e-5f) << c.value;
    }
}

TEST_F (MidiCCHandler, CC52NeedsUserTuneOnItsDefaultCC)
{
    map.entries[(size_t) index ("usertune")]->cc = -1;
    send (52, 127);
    EXPECT_EQ (valueOf ("usertune"), 0.0f);

    map.assign (index ("usertune"), 80);
    send (52, 127);
    EXPECT_EQ (valueOf ("usertune"), 0.0f);

    map.assign (index ("usertune"), 73);
    send (52, 127);
    EXPECT_NEAR (valueOf ("usertune"), 24.0f, 1e-5f);
}

TEST_F (MidiCCHandler, LearntCC52DrivesItsParameterLinearly)
{
    map.learnIndex = index ("cutoff");
    send (52, 64);

    EXPECT_EQ (ccOf ("cutoff"), 52);
    EXPECT_NEAR (normalisedOf ("cutoff"), 64.0f / 127.0f, 1e-6f);
    EXPECT_EQ (valueOf ("usertune"), 0.0f);
}

TEST_F (MidiCCHandler, UnheldCCChangesNothing)
{
    const auto values = [this]
    {
        std::vector<float> v;
        for (auto* p : processor.getParameters())
            v.push_back (p->getValue());
        return v;
    };
    const auto initial = values();

    EXPECT_NO_ALLOCATION (send (102, 127));
    EXPECT_EQ (values(), initial);
}

TEST_F (MidiCCHandler, ValuesBeyondSevenBitsAreLimited)
{
    send (103, 255);
    EXPECT_EQ (valueOf ("usertype"), 5.0f);
    send (103, -8);
    EXPECT_EQ (valueOf ("usertype"), 0.0f);
    send (92, 200);
    EXPECT_EQ (normalisedOf ("chorusenabled"), 1.0f);
}

TEST_F (MidiCCHandler, EngineHandsControlChangesToTheMap)
{
    processor.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 43, 0), 0);

    EXPECT_NO_ALLOCATION (processor.processBlock (buffer, midi));
    EXPECT_NEAR (valueOf ("cutoff"), 20.0f, 1e-3);
}
