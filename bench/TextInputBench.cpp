// Bank files and UTF-8 text at the largest sizes the library reads, built to be slow or
// to need much memory. Each case reports the time of one operation, "of_budget" (that
// time as a fraction of the one second that any such input may take on one core) and
// "peak_per_byte", the growth of the process's peak resident memory during the
// operation divided by the input's size (within the bound below 10).
//
//   text_bank/0    a 16 MiB bank, one program whose description is 1.4 million escaped
//                  UTF-16 pairs; opens
//   text_bank/1    the same with 2.8 million lone high surrogates (U+FFFD each); opens
//   text_bank/2    a 16 MiB bank followed by " x"; refused
//   text_bank/3    two 8 MiB banks in one file; refused
//   text_bank/4    a 16 MiB bank followed by a zero byte; refused
//   text_bank/5    a 16 MiB bank with an overlong pair near its end; refused
//   text_string/0  a String of 16 MiB of overlong pairs (48 MiB of U+FFFD)
//   text_string/1  a String of 16 MiB of accented text
//
// And the cost of making small Strings from well-formed UTF-8, the conversion every
// String construction goes through (nanoseconds each): string_small/<bytes> of ASCII,
// string_accented/<bytes> with an accented letter in every four bytes, and two copies
// of a String's own text, which skip that scan (the text is well-formed already):
// string_substring/<bytes> (half of a String of that size) and string_append/<bytes> (a
// String of that size added to a short one).

#include "BenchSupport.h"
#include "engine/Processor.h"
#include "support/LargeStates.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>
#include <string>

namespace
{
using largestates::repeated;

constexpr size_t largestBank = 16777216;

// A bank of one program whose description is the given JSON string content.
std::string bankWithDescription (const std::string& description)
{
    return "{ \"format\": \"TAVU DUVE Bank\", \"programs\": [ { \"name\": \"A\", \"author\": \"Ann\", \"category\": \"Pad\", "
           "\"description\": \"" +
           description + "\", \"parameters\": { } } ] }";
}

// The description that fills a bank up to size bytes with the unit repeated.
std::string filling (const std::string& unit, size_t size)
{
    return repeated (unit, (size - bankWithDescription ({}).size()) / unit.size());
}

const std::function<std::string()> banks[] = {
    [] { return bankWithDescription (filling ("\\ud83d\\ude00", largestBank)); },
    [] { return bankWithDescription (filling ("\\ud83d", largestBank)); },
    [] { return bankWithDescription (filling ("x", largestBank - 2)) + " x"; },
    []
    {
        const auto half = bankWithDescription (filling ("x", largestBank / 2));
        return half + half;
    },
    [] { return bankWithDescription (filling ("x", largestBank - 1)) + std::string (1, '\0'); },
    [] { return bankWithDescription (filling ("x", largestBank - 2) + "\xc1\x81"); },
};

const std::function<std::string()> texts[] = {
    [] { return repeated ("\xc1\x81", largestBank / 2); },
    [] { return repeated ("Caf\xc3\xa9 \xe2\x82\xac ", largestBank / 10); },
};

void report (benchmark::State& state, double peakBytes, size_t inputSize)
{
    state.counters["of_budget"] =
        benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["peak_per_byte"] = peakBytes / (double) inputSize;
}

void bank (benchmark::State& state)
{
    const auto text = banks[state.range (0)]();
    benchsupport::ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("large.tavubank");
    file.replaceWithData (text.data(), text.size());

    Processor processor;
    double peak = 0.0;
    for (auto _ : state)
    {
        const benchsupport::PeakMemory memory;
        benchmark::DoNotOptimize (processor.openTavuSource (file));
        peak = std::max (peak, memory.grownBytes());
    }
    report (state, peak, text.size());
}

void text (benchmark::State& state)
{
    const auto bytes = texts[state.range (0)]();
    double peak = 0.0;
    for (auto _ : state)
    {
        const benchsupport::PeakMemory memory;
        const juce::String made (juce::CharPointer_UTF8 (bytes.c_str()));
        benchmark::DoNotOptimize (made.getCharPointer().getAddress());
        peak = std::max (peak, memory.grownBytes());
    }
    report (state, peak, bytes.size());
}

void smallString (benchmark::State& state, const std::string& unit)
{
    const auto bytes = repeated (unit, (size_t) state.range (0) / unit.size());
    for (auto _ : state)
    {
        const juce::String made (juce::CharPointer_UTF8 (bytes.c_str()));
        benchmark::DoNotOptimize (made.getCharPointer().getAddress());
    }
}

// Copies of a String's own text, which skip the scan.
void substring (benchmark::State& state)
{
    const juce::String whole (juce::CharPointer_UTF8 (repeated ("ab\xc3\xa9", (size_t) state.range (0) / 2).c_str()));
    const int half = whole.length() / 2;
    for (auto _ : state)
    {
        const auto part = whole.substring (1, 1 + half);
        benchmark::DoNotOptimize (part.getCharPointer().getAddress());
    }
}

void append (benchmark::State& state)
{
    const juce::String piece (juce::CharPointer_UTF8 (repeated ("ab\xc3\xa9", (size_t) state.range (0) / 4).c_str()));
    for (auto _ : state)
    {
        juce::String text ("start ");
        text += piece;
        benchmark::DoNotOptimize (text.getCharPointer().getAddress());
    }
}

void smallAscii (benchmark::State& state)
{
    smallString (state, "abcd");
}

void smallAccented (benchmark::State& state)
{
    smallString (state, "ab\xc3\xa9");
}
} // namespace

BENCHMARK (bank)->Name ("text_bank")->DenseRange (0, 5)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (text)->Name ("text_string")->DenseRange (0, 1)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (smallAscii)->Name ("string_small")->Arg (16)->Arg (64)->Arg (1024);
BENCHMARK (smallAccented)->Name ("string_accented")->Arg (16)->Arg (64)->Arg (1024);
BENCHMARK (substring)->Name ("string_substring")->Arg (16)->Arg (64)->Arg (1024);
BENCHMARK (append)->Name ("string_append")->Arg (16)->Arg (64)->Arg (1024);
