// States and patch files built to be slow: a huge stored report, millions of entities in
// one attribute, hundreds of thousands of children. Each restore and each patch load ends
// with the usual result within a bound that only a blow-up (quadratic work) exceeds; the
// times in Release are printed by bench/LargeInputBench.cpp.

#include "LibraryFixtures.h"
#include "common/JsonLimits.h"
#include "common/XmlLimits.h"
#include "library/SafeParsing.h"
#include "prologue/ProloguePatch.h"
#include "support/LargeStates.h"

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
    // As a patch file: false where a second element naming one parameter makes it invalid.
    bool patchIsValid = true;
};

void refused (Processor& p)
{
    EXPECT_EQ (property (p, "patchAuthor"), "");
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
        {"800,000 duplicate PARAM children", [] { return duplicateChildState (freshStateXml(), 800000 / scale); },
         [] (Processor& p)
         {
             EXPECT_NEAR (value (p, "cutoff"), 1000.0f, 0.01f);
             EXPECT_EQ (p.apvts.state.getNumChildren(), 53);
         },
         false},
        {"800,000 other elements naming a parameter", [] { return otherElementState (freshStateXml(), 800000 / scale); },
         [] (Processor& p)
         {
             EXPECT_NEAR (value (p, "resonance"), defaultOf (p, "resonance"), 1e-6f);
             EXPECT_EQ (p.apvts.state.getNumChildren(), 53);
         },
         false},
        {"800,000 children naming no parameter", [] { return foreignChildState (freshStateXml(), 800000 / scale); },
         [] (Processor& p) { EXPECT_EQ (p.apvts.state.getNumChildren(), 53 + 800000 / (int) scale); }},
        // Every name becomes an Identifier of JUCE's pool, which once moved all its names
        // for each new one; the root's attributes become properties of a ValueTree,
        // searched one by one as each is added: too many of those are refused (the
        // previous state stays), states within the limit still load.
        {"200,000 distinct attribute names", [] { return distinctAttributeState (freshStateXml(), 200000); }, taken},
        {"200,000 distinct element names", [] { return distinctElementState (freshStateXml(), 200000); }, taken},
        {"200,000 attributes on the root", [] { return wideRootState (freshStateXml(), 200000); }, refused, false},
        {"3,000 distinct attribute names", [] { return distinctAttributeState (freshStateXml(), 3000); }, taken},
        {"3,000 distinct element names", [] { return distinctElementState (freshStateXml(), 3000); }, taken},
        {"900 attributes on the root", [] { return wideRootState (freshStateXml(), 900); }, taken},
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
        const auto seconds = secondsFor ([&] { processor.setStateInformation (bytes.getData(), (int) bytes.getSize()); });
        EXPECT_LT (seconds, boundSeconds);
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
        const auto seconds = secondsFor ([&] { applied = processor.openTavuSource (file); });
        EXPECT_LT (seconds, boundSeconds);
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

TEST (LargeState, BanksWithManyKeysOpenOrAreRefusedWithinTheBound)
{
    struct BankCase
    {
        const char* what;
        std::string text;
        bool opens;
    };
    const auto program = programJson ("A", "").toStdString();
    const BankCase cases[] = {
        {"200,000 distinct keys", bankWithDistinctKeys (program, 200000), true},
        {"200,000 distinct keys in one object", bankWithKeysInOneObject (program, 200000, 200000), false},
        {"1,000,000 keys in one object, 4,000 distinct", bankWithKeysInOneObject (program, 1000000, 4000), false},
        {"3,000 distinct keys", bankWithDistinctKeys (program, 3000), true},
        {"900 distinct keys in one object", bankWithKeysInOneObject (program, 900, 900), true},
    };

    TempFolder temp;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = temp.file ("keys.tavubank");
        ASSERT_TRUE (file.replaceWithData (c.text.data(), c.text.size()));

        Processor processor;
        bool opened = false;
        const auto seconds = secondsFor ([&] { opened = processor.openTavuSource (file); });
        EXPECT_LT (seconds, boundSeconds);
        EXPECT_EQ (opened, c.opens) << status (processor);
        if (!c.opens)
        {
            EXPECT_EQ (status (processor), "Invalid TAVU bank");
        }
    }
}
