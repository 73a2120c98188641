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

#include "BenchSupport.h"
#include "engine/Processor.h"
#include "prologue/PrologueFixtures.h"
#include "support/HandWrittenWav.h"
#include "support/LargeStates.h"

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
