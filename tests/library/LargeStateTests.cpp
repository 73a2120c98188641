// States and patch files built to be slow: a huge stored report, millions of entities in
// one attribute, thousands of children; and floods of elements, attributes and text
// beyond what a state may hold (common/XmlLimits.h), which are refused. Each restore and
// each patch load ends with the usual result within a bound that only a blow-up
// (quadratic work) exceeds, and a flood's refusal takes little more memory than the
// input itself; the times and memory in Release are printed by bench/LargeInputBench.cpp.

#include "LibraryFixtures.h"
#include "common/JsonLimits.h"
#include "common/XmlLimits.h"
#include "library/FactoryBank.h"
#include "library/SafeParsing.h"
#include "prologue/ProloguePatch.h"
#include "support/LargeStates.h"
#include "support/PeakMemory.h"

#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>

using namespace libtest;
using namespace largestates;

namespace
{
// Generous: every case takes about a second in Release and a few seconds in Debug; the
// quadratic versions took a minute or more in Debug (the removal of 800,000 children, whose
// quadratic part is a memory move, about 60 s). The bound is on the CPU time of the thread
// that does the work: tests run many at once, and a machine busy with five times as many
// processes as cores stretched the 8 s of the 800,000 children to 40 s of wall time. A
// blow-up is work, and a wait that never ends meets CTest's timeout.
constexpr double boundSeconds = 30.0;

// The sanitizer builds take some 20 times longer for each element; they get a quarter of
// the size (the Release benchmark takes the full sizes).
// Their memory is not measured: the sanitizers keep freed memory aside and shadow it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t scale = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr size_t scale = 4;
#else
constexpr size_t scale = 1;
#endif
#else
constexpr size_t scale = 1;
#endif
constexpr bool measuresMemory = scale == 1;

// A flood is refused with at most this many times its size in memory at its peak: the
// reader's copies of the bytes and text, and the part of the document it read before it
// passed a limit.
constexpr size_t memoryPerByte = 10;

// Whether the peak can be measured here; where it cannot (a kernel without a writable
// /proc/self/clear_refs) the memory bounds go unchecked, which on CI is a failure.
bool memoryMeasured (const testsupport::PeakMemory& memory)
{
    if (!measuresMemory)
        return false;
    if (!memory.isMeasurable() && std::getenv ("CI") != nullptr)
        ADD_FAILURE() << "the peak memory cannot be measured on this machine";
    return memory.isMeasurable();
}

// The XML text of a fresh instance's saved state, on one line.
std::string freshStateXml()
{
    Processor fresh;
    return savedState (fresh).createXml()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).toStdString();
}

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

// The CPU time the calling thread spends on the work.
double secondsFor (const std::function<void()>& work)
{
    const auto start = threadCpuSeconds();
    work();
    return threadCpuSeconds() - start;
}

struct LargeCase
{
    const char* what;
    std::function<std::string()> xml;
    std::function<void (Processor&)> check;
    // As a patch file: false where a second element naming one parameter makes it
    // invalid, and for a flood.
    bool patchIsValid = true;
    // Beyond what a state may hold: refused, within memoryPerByte times its size.
    bool flood = false;
};

juce::String savedXml (Processor& processor)
{
    return savedState (processor).createXml()->toString();
}

// The restore changed nothing: the processor, fresh before it, still saves what a fresh
// one saves, and shows no message.
void refused (Processor& p)
{
    Processor fresh;
    EXPECT_EQ (savedXml (p), savedXml (fresh));
    EXPECT_EQ (status (p), status (fresh));
}

void taken (Processor& p)
{
    EXPECT_EQ (property (p, "patchAuthor"), "Big");
}

const std::vector<LargeCase>& largeCases()
{
    static const std::vector<LargeCase> cases{
        {"French report, 822 KB", [] { return reportState (freshStateXml(), 15000); },
         [] (Processor& p)
         {
             // Cut to its first maxReportLength characters, then translated.
             const auto cut = juce::String (repeated (frenchNotes, 15000)).substring (0, maxReportLength);
             EXPECT_EQ (property (p, "importReport"), englishReport (cut));
             EXPECT_TRUE (property (p, "importReport").startsWith (englishNotes + englishNotes));
         }},
        {"French report, 20 MB", [] { return reportState (freshStateXml(), 370000 / scale); },
         [] (Processor& p) { EXPECT_TRUE (property (p, "importReport").startsWith (englishNotes)); }},
        {"3,000,000 &amp; in one attribute", [] { return entityState (freshStateXml(), 3000000 / scale); },
         [] (Processor& p) { EXPECT_EQ (property (p, "patchAuthor"), juce::String::repeatedString ("&", (int) (3000000 / scale))); }},
        {"1,000,000 &lt; and text runs in the report",
         [] { return editedXml (freshStateXml(), "importReport=\"" + repeated ("a&lt;", 1000000 / scale) + "\"", {}); },
         [] (Processor& p) { EXPECT_EQ (property (p, "importReport"), juce::String::repeatedString ("a<", maxReportLength / 2)); }},
        // Children within what a state may hold: only the first "PARAM" child of a
        // parameter sets it, and children that name no parameter are kept.
        {"4,000 duplicate PARAM children", [] { return duplicateChildState (freshStateXml(), 4000); },
         [] (Processor& p)
         {
             EXPECT_NEAR (value (p, "cutoff"), 1000.0f, 0.01f);
             EXPECT_EQ (p.apvts.state.getNumChildren(), 53);
         },
         false},
        {"4,000 other elements naming a parameter", [] { return otherElementState (freshStateXml(), 4000); },
         [] (Processor& p)
         {
             EXPECT_NEAR (value (p, "resonance"), defaultOf (p, "resonance"), 1e-6f);
             EXPECT_EQ (p.apvts.state.getNumChildren(), 53);
         },
         false},
        {"4,000 children naming no parameter", [] { return foreignChildState (freshStateXml(), 4000); },
         [] (Processor& p) { EXPECT_EQ (p.apvts.state.getNumChildren(), 53 + 4000); }},
        // Every name becomes an Identifier of JUCE's pool, which once moved all its names
        // for each new one; the root's attributes become properties of a ValueTree,
        // searched one by one as each is added: states within the limits load.
        {"3,000 distinct attribute names", [] { return distinctAttributeState (freshStateXml(), 3000); }, taken},
        {"3,000 distinct element names", [] { return distinctElementState (freshStateXml(), 3000); }, taken},
        {"900 attributes on the root", [] { return wideRootState (freshStateXml(), 900); }, taken},
        // Floods: more elements, attributes or text than a state may hold. JUCE's parser
        // stops at the first one too many, and the previous state stays.
        {"800,000 duplicate PARAM children", [] { return duplicateChildState (freshStateXml(), 800000 / scale); }, refused, false, true},
        {"800,000 children naming no parameter", [] { return foreignChildState (freshStateXml(), 800000 / scale); }, refused, false, true},
        {"200,000 distinct element names", [] { return distinctElementState (freshStateXml(), 200000 / scale); }, refused, false, true},
        {"200,000 attributes on the root", [] { return wideRootState (freshStateXml(), 200000); }, refused, false, true},
        {"2,500,000 empty elements, 10 MB", [] { return elementFloodState (freshStateXml(), 2500000 / scale); }, refused, false, true},
        {"1,000,000 distinct attribute names", [] { return distinctAttributeState (freshStateXml(), 1000000 / scale); }, refused, false,
         true},
        {"1,000,000 text elements", [] { return editedXml (freshStateXml(), "patchAuthor=\"Big\"", repeated ("x<A/>", 1000000 / scale)); },
         refused, false, true},
        {"one text element of 40 MB", [] { return textState (freshStateXml(), 40000000 / scale); }, refused, false, true},
    };
    return cases;
}
} // namespace

TEST (LargeState, RestoresFinishWithinTheBound)
{
    for (const auto& c : largeCases())
    {
        SCOPED_TRACE (c.what);
        const auto bytes = bytesOfXml (c.xml());
        Processor processor;
        const testsupport::PeakMemory memory;
        const auto seconds = secondsFor ([&] { processor.setStateInformation (bytes.getData(), (int) bytes.getSize()); });
        EXPECT_LT (seconds, boundSeconds);
        if (c.flood && memoryMeasured (memory))
        {
            EXPECT_LT (memory.grownBytes(), (double) (memoryPerByte * bytes.getSize()));
        }
        c.check (processor);
    }
}

TEST (LargeState, PatchFilesLoadWithinTheBound)
{
    TempFolder temp;
    for (const auto& c : largeCases())
    {
        SCOPED_TRACE (c.what);
        const auto bytes = bytesOfXml (c.xml());
        const auto file = temp.file ("large.tavupatch");
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        Processor processor;
        bool applied = false;
        const testsupport::PeakMemory memory;
        const auto seconds = secondsFor ([&] { applied = processor.openTavuSource (file); });
        EXPECT_LT (seconds, boundSeconds);
        if (c.flood && memoryMeasured (memory))
        {
            EXPECT_LT (memory.grownBytes(), (double) (memoryPerByte * bytes.getSize()));
        }
        EXPECT_EQ (applied, c.patchIsValid) << status (processor);
        EXPECT_EQ (status (processor), c.patchIsValid ? "TAVU patch: large" : "No individual TAVU DUVE patches found in this folder");
    }
}

// The limits themselves, on the guards alone: one past each is refused, each is taken.
TEST (LargeState, NameLimitsAreExact)
{
    const auto root = [] (size_t attributes) { return "<R" + numbered (" a", attributes, "=\"1\"") + "/>"; };
    const size_t perElement = XmlLimits::maxAttributesPerElement;
    EXPECT_NE (XmlLimits::parse (root (perElement)), nullptr);
    EXPECT_EQ (XmlLimits::parse (root (perElement + 1)), nullptr);
    // An inner element is held to the limit too.
    EXPECT_EQ (XmlLimits::parse ("<R><S/><S>" + root (perElement + 1) + "</S></R>"), nullptr);

    const auto program = programJson ("A", "").toStdString();
    const size_t perObject = JsonLimits::maxKeysPerObject;
    const auto parses = [] (const std::string& text) { return library::parseBankText (text).isObject(); };
    EXPECT_TRUE (parses (bankWithKeysInOneObject (program, perObject, perObject)));
    EXPECT_FALSE (parses (bankWithKeysInOneObject (program, perObject + 1, 10)));
}

// A state just within what it may hold restores (its unknown children kept); one element
// or one attribute more is refused and changes nothing.
TEST (LargeState, StateLimitsAreExact)
{
    const auto fresh = freshStateXml();
    const auto document = XmlLimits::parse (fresh);
    ASSERT_NE (document, nullptr);
    int elements = 1;
    int attributes = document->getNumAttributes();
    for (const auto* child : document->getChildIterator())
    {
        ++elements;
        attributes += child->getNumAttributes();
    }

    const auto wide = [] (size_t count) { return "<A" + numbered (" a", count, "=\"1\"") + "/>"; };
    const auto restored = [] (const std::string& xml)
    {
        const auto bytes = bytesOfXml (xml);
        Processor processor;
        processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
        return processor.apvts.state.getNumChildren();
    };

    const auto extraElements = (size_t) (XmlLimits::stateSize.elements - elements);
    EXPECT_EQ (restored (editedXml (fresh, {}, repeated ("<A/>", extraElements))), 53 + (int) extraElements);
    EXPECT_EQ (restored (editedXml (fresh, {}, repeated ("<A/>", extraElements + 1))), 53);

    // Attributes on a few wide children, each within its own limit per element.
    const auto extraAttributes = (size_t) (XmlLimits::stateSize.attributes - attributes);
    const auto perChild = (size_t) XmlLimits::maxAttributesPerElement;
    const auto wideChildren = [&] (size_t count) { return repeated (wide (perChild), count / perChild) + wide (count % perChild); };
    const auto children = 53 + (int) (extraAttributes / perChild) + 1;
    EXPECT_EQ (restored (editedXml (fresh, {}, wideChildren (extraAttributes))), children);
    EXPECT_EQ (restored (editedXml (fresh, {}, wideChildren (extraAttributes + 1))), 53);
}

TEST (LargeState, BanksWithManyKeysOpenOrAreRefusedWithinTheBound)
{
    struct BankCase
    {
        const char* what;
        std::string text;
        bool opens;
        // Megabytes of text: held to memoryPerByte times its size.
        bool large = false;
    };
    const auto program = programJson ("A", "").toStdString();

    // The largest bank of full programs: 2,000 copies of a factory program, which sets
    // every parameter but "master".
    const auto factory = juce::JSON::parse (juce::String::fromUTF8 (FactoryBank::text, FactoryBank::size));
    juce::StringArray copies;
    for (int i = 0; i < 2000; ++i)
        copies.add (juce::JSON::toString (factory["programs"][0], true));

    const BankCase cases[] = {
        {"200,000 distinct keys", bankWithDistinctKeys (program, 200000), true},
        {"200,000 distinct keys in one object", bankWithKeysInOneObject (program, 200000, 200000), false},
        {"1,000,000 keys in one object, 4,000 distinct", bankWithKeysInOneObject (program, 1000000, 4000), false},
        {"3,000 distinct keys", bankWithDistinctKeys (program, 3000), true},
        {"900 distinct keys in one object", bankWithKeysInOneObject (program, 900, 900), true},
        {"2,000 programs that set every parameter", bankJson (copies).toStdString(), true},
        // Floods of values: refused before JUCE's reader starts, at full size in every build.
        {"8,000,000 array items, 16 MB", bankWithExtra (program, jsonArray ("0", 8000000)), false, true},
        {"5,000,000 empty objects, 15 MB", bankWithExtra (program, jsonArray ("{}", 5000000)), false, true},
        {"900,000 distinct keys, 16 MB", bankWithDistinctKeys (program, 900000), false, true},
        {"one string of 16 MB", bankWithExtra (program, "\"" + std::string (16000000 / scale, 'x') + "\""), true, true},
    };

    TempFolder temp;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = temp.file ("keys.tavubank");
        ASSERT_TRUE (file.replaceWithData (c.text.data(), c.text.size()));

        Processor processor;
        bool opened = false;
        const testsupport::PeakMemory memory;
        const auto seconds = secondsFor ([&] { opened = processor.openTavuSource (file); });
        EXPECT_LT (seconds, boundSeconds);
        if (c.large && memoryMeasured (memory))
        {
            EXPECT_LT (memory.grownBytes(), (double) (memoryPerByte * c.text.size()));
        }
        EXPECT_EQ (opened, c.opens) << status (processor);
        if (!c.opens)
        {
            EXPECT_EQ (status (processor), "Invalid TAVU bank");
        }
    }
}
