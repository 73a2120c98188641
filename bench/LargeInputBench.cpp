// Restores, patch loads, folder scans and WAV imports of inputs built to be slow, at
// the sizes that took seconds to minutes when some step was quadratic. Each case
// reports the time of one operation and "of_budget", that time as a fraction of the one
// second that any such input may take on one core (below 1 is within the budget).
//
//   restore_*       setStateInformation of a state holding the input
//   patch_*         the same bytes as an individual patch file, opened as the browser source
//   bank_*          a bank file with hundreds of thousands of keys, opened as the browser source
//   folder_scan     a folder of 500 patches and 500 files whose names are not UTF-8
//   wav_12_bit      a 29-second 12-bit WAV, refused before any sample is read
//   prologue_*      a 16 MiB library whose metadata is the largest read (1 MiB, deflated),
//                   opened as the browser source: 0 valid, 1 metadata and 2 program with
//                   a CRC-32 that does not match, refused
//   flood_*         floods of elements, attributes, text, keys and array items: restored
//                   (state), opened (patch, bank) or refused; each row's label names its
//                   input, "peak_per_byte" is the peak memory taken over the input's size
//                   and "taken" is 1 when the input was restored or opened, 0 when refused
//   folder_100k_*   a patch folder of 100,000 entries, all valid or 10 of them, opened
//                   by the user (open) and listed by a restore (restore)

#include "BenchSupport.h"
#include "common/XmlLimits.h"
#include "engine/Processor.h"
#include "library/FactoryBank.h"
#include "prologue/PrologueFixtures.h"
#include "support/HandWrittenWav.h"
#include "support/LargeStates.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>

namespace
{
using namespace largestates;
using benchsupport::ScratchFolder;

std::string freshStateXml()
{
    Processor fresh;
    juce::MemoryBlock block;
    fresh.getStateInformation (block);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    return xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).toStdString();
}

const std::function<std::string (const std::string&)> inputs[] = {
    [] (const std::string& xml) { return reportState (xml, 15000); },             // a French report of 822 KB
    [] (const std::string& xml) { return reportState (xml, 370000); },            // and of 20 MB
    [] (const std::string& xml) { return entityState (xml, 2000000); },           // 2,000,000 "&amp;" in one attribute
    [] (const std::string& xml) { return duplicateChildState (xml, 400000); },    // 400,000 duplicate "PARAM" children
    [] (const std::string& xml) { return otherElementState (xml, 400000); },      // 400,000 other elements naming a parameter
    [] (const std::string& xml) { return foreignChildState (xml, 400000); },      // 400,000 children naming no parameter
    [] (const std::string& xml) { return distinctAttributeState (xml, 200000); }, // 200,000 distinct attribute names
    [] (const std::string& xml) { return distinctElementState (xml, 200000); },   // 200,000 distinct element names
    [] (const std::string& xml) { return wideRootState (xml, 200000); },          // 200,000 attributes on the root
    [] (const std::string& xml) { return longNumberState (xml, 10000000); },      // a value of 10,000,000 digits
    [] (const std::string& xml) { return spacedNumberState (xml, 2000000); },     // a value after 2,000,000 EM SPACEs
};

const char* const bankProgram = "{ \"name\": \"A\", \"author\": \"Ann\", \"category\": \"Pad\", \"parameters\": { } }";

const std::function<std::string()> banks[] = {
    [] { return bankWithDistinctKeys (bankProgram, 200000); },           // 200,000 distinct keys
    [] { return bankWithKeysInOneObject (bankProgram, 1000000, 4000); }, // 1,000,000 keys in one object
};

void reportBudget (benchmark::State& state)
{
    state.counters["of_budget"] =
        benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void restore (benchmark::State& state)
{
    const auto bytes = bytesOfXml (inputs[state.range (0)](freshStateXml()));
    Processor processor;
    for (auto _ : state)
        processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
    reportBudget (state);
}

// Opens a file holding size bytes of data, as a patch, a bank or a prologue library by its
// name, once an iteration.
void openFile (benchmark::State& state, const char* fileName, const void* data, size_t size)
{
    ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile (fileName);
    file.replaceWithData (data, size);
    const bool library = file.hasFileExtension ("prlglib");
    Processor processor;
    for (auto _ : state)
        benchmark::DoNotOptimize (library ? processor.openPrologueSource (file) : processor.openTavuSource (file));
    reportBudget (state);
}

void patch (benchmark::State& state)
{
    const auto bytes = bytesOfXml (inputs[state.range (0)](freshStateXml()));
    openFile (state, "large.tavupatch", bytes.getData(), bytes.getSize());
}

void bank (benchmark::State& state)
{
    const auto text = banks[state.range (0)]();
    openFile (state, "large.tavubank", text.data(), text.size());
}

void folderScan (benchmark::State& state)
{
    ScratchFolder scratch;
    const auto bytes = bytesOfXml (freshStateXml());
    for (int i = 0; i < 500; ++i)
    {
        scratch.folder.getChildFile ("p" + juce::String (i) + ".tavupatch").replaceWithData (bytes.getData(), bytes.getSize());
        const auto raw = scratch.folder.getFullPathName().toStdString() + "/m" + std::to_string (i) + "\xc0\x80.tavupatch";
        const int fd = ::open (raw.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0)
        {
            benchmark::DoNotOptimize (::write (fd, bytes.getData(), bytes.getSize()));
            ::close (fd);
        }
    }

    Processor processor;
    for (auto _ : state)
        benchmark::DoNotOptimize (processor.openTavuSource (scratch.folder));
    reportBudget (state);
}

// Floods of what a state, a patch or a bank may hold, at the sizes that took seconds and
// hundreds of times their size in memory before the limits of common/XmlLimits.h and
// common/JsonLimits.h bounded them.
struct Flood
{
    const char* what;
    std::function<std::string (const std::string& stateXml)> make;
};

const Flood stateFloods[] = {
    {"2,500,000 empty elements, 10 MB", [] (const std::string& xml) { return elementFloodState (xml, 2500000); }},
    {"10,000,000 empty elements, 40 MB", [] (const std::string& xml) { return elementFloodState (xml, 10000000); }},
    {"1,000,000 distinct attribute names, 15 MB", [] (const std::string& xml) { return distinctAttributeState (xml, 1000000); }},
    {"2,000,000 text and empty elements, 5 MB",
     [] (const std::string& xml) { return editedXml (xml, "patchAuthor=\"Big\"", repeated ("x<A/>", 1000000)); }},
    {"one text element of 40 MB", [] (const std::string& xml) { return textState (xml, 40000000); }},
    // Within the limits of common/XmlLimits.h: taken.
    {"4,096 elements", [] (const std::string& xml) { return elementFloodState (xml, (size_t) XmlLimits::stateSize.elements - 54); }},
    {"16,000 attributes", [] (const std::string& xml)
     { return editedXml (xml, "patchAuthor=\"Big\"", repeated ("<A" + numbered (" a", 1000, "=\"\"") + "/>", 16)); }},
};

const Flood bankFloods[] = {
    {"8,000,000 array items, 16 MB", [] (const std::string&) { return bankWithExtra (bankProgram, jsonArray ("0", 8000000)); }},
    {"5,000,000 empty objects, 15 MB", [] (const std::string&) { return bankWithExtra (bankProgram, jsonArray ("{}", 5000000)); }},
    {"900,000 distinct keys, 16 MB", [] (const std::string&) { return bankWithDistinctKeys (bankProgram, 900000); }},
    {"one string of 16 MB", [] (const std::string&) { return bankWithExtra (bankProgram, "\"" + std::string (16000000, 'x') + "\""); }},
    // Within the limits of common/JsonLimits.h: taken.
    {"524,000 array items", [] (const std::string&) { return bankWithExtra (bankProgram, jsonArray ("0", 524000)); }},
    {"524,000 empty objects", [] (const std::string&) { return bankWithExtra (bankProgram, jsonArray ("{}", 524000)); }},
    {"2,000 programs that set every parameter",
     [] (const std::string&)
     {
         const auto factory = juce::JSON::parse (juce::String::fromUTF8 (FactoryBank::text, FactoryBank::size));
         const auto program = juce::JSON::toString (factory["programs"][0], true).toStdString();
         return "{ \"format\": \"TAVU DUVE Bank\", \"programs\": " + jsonArray (program, 2000) + " }";
     }},
};

// Runs the operation once an iteration and reports its budget, its peak memory over the
// input's size and whether it took the input.
void floodCounters (benchmark::State& state, const Flood& flood, size_t size, const std::function<bool()>& operation)
{
    double peak = 0.0;
    bool taken = false;
    for (auto _ : state)
    {
        const benchsupport::PeakMemory memory;
        taken = operation();
        peak = std::max (peak, memory.grownBytes());
    }
    reportBudget (state);
    state.counters["peak_per_byte"] = peak / (double) size;
    state.counters["taken"] = taken ? 1.0 : 0.0;
    state.SetLabel (flood.what);
}

void floodState (benchmark::State& state)
{
    const auto& flood = stateFloods[state.range (0)];
    const auto bytes = bytesOfXml (flood.make (freshStateXml()));
    Processor processor;
    floodCounters (state, flood, bytes.getSize(),
                   [&]
                   {
                       processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
                       const bool taken = processor.apvts.state.getProperty ("patchAuthor").toString() == "Big";
                       processor.apvts.state.removeProperty ("patchAuthor", nullptr);
                       return taken;
                   });
}

void floodFile (benchmark::State& state, const Flood& flood, const char* fileName, const std::string& data)
{
    ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile (fileName);
    file.replaceWithData (data.data(), data.size());
    Processor processor;
    floodCounters (state, flood, data.size(), [&] { return processor.openTavuSource (file); });
}

void floodPatch (benchmark::State& state)
{
    const auto& flood = stateFloods[state.range (0)];
    const auto bytes = bytesOfXml (flood.make (freshStateXml()));
    floodFile (state, flood, "flood.tavupatch", std::string (static_cast<const char*> (bytes.getData()), bytes.getSize()));
}

void floodBank (benchmark::State& state)
{
    const auto& flood = bankFloods[state.range (0)];
    floodFile (state, flood, "flood.tavubank", flood.make ({}));
}

// A folder of 100,000 entries: valid patches (a fresh instance's state), or text files
// but for 10 valid patches among them.
struct LargeFolder
{
    explicit LargeFolder (bool allValid)
    {
        const auto patch = bytesOfXml (freshStateXml());
        const std::string text = "not a patch, a note";
        for (int i = 0; i < 100000; ++i)
        {
            const bool valid = allValid || i % 10000 == 5000;
            const auto file = scratch.folder.getChildFile ("entry " + juce::String (i) + ".tavupatch");
            if (valid)
                file.replaceWithData (patch.getData(), patch.getSize());
            else
                file.replaceWithData (text.data(), text.size());
        }
    }

    ScratchFolder scratch;
};

void largeFolder (benchmark::State& state, bool allValid, bool apply)
{
    const LargeFolder folder (allValid);
    Processor processor;
    for (auto _ : state)
        benchmark::DoNotOptimize (processor.openSoloFolder (folder.scratch.folder, apply));
    reportBudget (state);
    state.counters["items"] = (double) processor.browserItems.size();
}

void wavTwelveBit (benchmark::State& state)
{
    const auto bytes = testsupport::handWrittenWav (1, 1, 12, 2, 44100 * 29);
    Processor processor;
    for (auto _ : state)
        benchmark::DoNotOptimize (processor.loadBytes (bytes, "twelve.wav"));
    reportBudget (state);
}

// A library of 16 MiB: metadata of exactly 1 MiB (the document with a comment of random
// letters inside its root, which deflate cannot shrink much), the program and a stored
// padding entry.
juce::MemoryBlock largestLibrary (juce::uint32 metadataCrcFlips, juce::uint32 programCrcFlips)
{
    using namespace PrologueFixtures;
    const auto xml = metadata (1, 1);
    juce::Random random (1);
    juce::String comment;
    const int letters = 1048576 - (int) xml.getNumBytesAsUTF8() - 7;
    comment.preallocateBytes ((size_t) letters + 8);
    for (int i = 0; i < letters; ++i)
        comment += (juce::juce_wchar) ('a' + random.nextInt (26));
    const auto document = xml.replace ("</KorgMSLibrarian_Data>", "<!--" + comment + "--></KorgMSLibrarian_Data>");

    std::vector<Entry> entries{{"FileInformation.xml", textBlock (document), -1, true, -1, metadataCrcFlips},
                               {programEntryName (0), initRecord(), -1, true, -1, programCrcFlips},
                               {"padding.bin", juce::MemoryBlock()}};
    const auto unpadded = rawZip (entries).getSize();
    entries.back().data.setSize (16777216 - unpadded, true);
    return rawZip (entries);
}

void prologue (benchmark::State& state)
{
    const juce::uint32 flips[][2] = {{0, 0}, {1, 0}, {0, 1}};
    const auto bytes = largestLibrary (flips[state.range (0)][0], flips[state.range (0)][1]);
    openFile (state, "large.prlglib", bytes.getData(), bytes.getSize());
}
} // namespace

BENCHMARK (restore)->DenseRange (0, 10)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (patch)->DenseRange (0, 10)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (bank)->DenseRange (0, 1)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (folderScan)->Name ("folder_scan")->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (wavTwelveBit)->Name ("wav_12_bit")->Unit (benchmark::kMillisecond);
BENCHMARK (prologue)->DenseRange (0, 2)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (floodState)
    ->Name ("flood_state")
    ->DenseRange (0, (int) std::size (stateFloods) - 1)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (2);
BENCHMARK (floodPatch)
    ->Name ("flood_patch")
    ->DenseRange (0, (int) std::size (stateFloods) - 1)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (2);
BENCHMARK (floodBank)
    ->Name ("flood_bank")
    ->DenseRange (0, (int) std::size (bankFloods) - 1)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (2);
BENCHMARK_CAPTURE (largeFolder, open, true, true)->Name ("folder_100k_open")->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (largeFolder, restore, true, false)->Name ("folder_100k_restore")->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (largeFolder, few_valid_open, false, true)
    ->Name ("folder_100k_few_valid_open")
    ->Unit (benchmark::kMillisecond)
    ->Iterations (3);
BENCHMARK_CAPTURE (largeFolder, few_valid_restore, false, false)
    ->Name ("folder_100k_few_valid_restore")
    ->Unit (benchmark::kMillisecond)
    ->Iterations (3);
