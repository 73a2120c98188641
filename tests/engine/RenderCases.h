#pragma once

#include "engine/Processor.h"

#include <functional>
#include <ostream>
#include <utility>
#include <vector>

// Fixed sounds rendered through the processor, deterministically, for the render-equivalence
// test and for the tool that writes its reference renders.
namespace rendercases
{
constexpr double sampleRate = 48000.0;
// A case's block size and length unless it gives its own.
constexpr int blockSize = 200;
constexpr int length = 9600; // 0.2 s

struct Event
{
    enum class Kind
    {
        noteOn,
        noteOff,
        controller,
        pitchWheel,
        parameter // applied before the block that starts at `sample` (a multiple of the case's block size)
    };

    int sample = 0;
    Kind kind = Kind::noteOn;
    int channel = 1;
    int number = 0;     // note, controller number or pitch-wheel position
    float value = 1.0f; // velocity, controller value or the parameter's value in its own units
    const char* parameter = nullptr;
};

enum class Wav
{
    none,
    tone,     // half a second of a decaying tone at 44.1 kHz
    frames,   // eight 256-sample frames of growing brightness
    highTones // two seconds at 96 kHz of high partials, played as one wavetable cycle
};

struct Case
{
    const char* name;
    std::vector<std::pair<const char*, float>> parameters; // written before the first block
    Wav wav = Wav::none;
    std::vector<Event> events;
    int blockSize = rendercases::blockSize;
    int length = rendercases::length;
};

const std::vector<Case>& cases();

// Test output names the case.
inline void PrintTo (const Case& renderCase, std::ostream* os)
{
    *os << renderCase.name;
}

// Called for every block; the test wraps processBlock in the allocation counter.
using BlockRunner = std::function<void (Processor&, juce::AudioBuffer<float>&, juce::MidiBuffer&)>;

// Renders the case's length from a fresh processor whose voices are seeded alike
// every time, so that two renders of one case are identical.
juce::AudioBuffer<float> render (const Case& renderCase, const BlockRunner& run);

// The committed references: one 32-bit float WAV per case, with one channel when both
// channels of the render are equal.
juce::File referenceFolder();
juce::File referenceFile (const Case& renderCase);
bool writeReference (const juce::AudioBuffer<float>& audio, const juce::File& file);
// Two channels on success (a one-channel file is duplicated); none when the file is missing or unreadable.
juce::AudioBuffer<float> readReference (const juce::File& file);

// Error energy relative to the reference's, in dB, over the whole render and, at worst, over
// any 25 ms window (a window quieter than 40 dB below the average window is judged against
// that level instead of its own).
struct Difference
{
    double wholeDb = 0.0;
    double worstWindowDb = 0.0;
    int worstWindowStart = 0;
};

Difference compare (const juce::AudioBuffer<float>& rendered, const juce::AudioBuffer<float>& reference);
} // namespace rendercases
