/*
 * Tests how Processor opens TAVU DUVE banks. The bank frame must be checked before anything
 * changes: the format string, a programs array of 1 to 2000 entries, the file size, JSON nesting
 * and oversized numbers. Each program's parameters are validated before the sound changes, and the
 * status message names the failing program. Further tests cover applied values, metadata and the
 * import report, stepping through banks that hold invalid programs, clamping of the wanted index,
 * the built-in factory bank, and restoring a factory source from saved state. The helpers set,
 * value, status, property, simpleBank, bankJson and programJson come from the shared library
 * fixtures.
 */
#include "LibraryFixtures.h"
#include "library/FactoryBank.h"

using namespace libtest;

namespace
{
// Every bank opened here reports the source path "/banks/test.tavubank" and wanted index 0, so
// tests can read that path back as browserSource.
bool openBankText (Processor& processor, const juce::String& text, bool apply = true)
{
    return processor.openNativeBank (juce::JSON::parse (text), "/banks/test.tavubank", 0, apply);
}

// The text field is a function pointer, so each case builds its JSON only when its test runs. The
// name field becomes the gtest case name.
struct FrameCase
{
    const char* name;
    juce::String (*text)();
    bool opens;
};

// The format must equal "TAVU DUVE Bank" exactly, including case. Programs must be a non-empty
// array of at most 2000 entries, so 2001 is refused. A bank holding only the format and programs
// keys opens.
const FrameCase frameCases[] = {
    {"Valid", [] { return simpleBank (3); }, true},
    {"FormatCaseDiffers", [] { return bankJson ({programJson ("A", "")}, "TAVU DUVE bank"); }, false},
    {"FormatMissing", [] { return juce::String ("{ \"programs\": [ ") + programJson ("A", "") + " ] }"; }, false},
    {"NotJson", [] { return juce::String ("{ this is not json"); }, false},
    {"TopLevelArray", [] { return juce::String ("[ 1, 2 ]"); }, false},
    {"ProgramsNotArray", [] { return juce::String ("{ \"format\": \"TAVU DUVE Bank\", \"programs\": {} }"); }, false},
    {"NoPrograms", [] { return bankJson ({}); }, false},
    {"TwoThousand", [] { return simpleBank (2000); }, true},
    {"TwoThousandOne", [] { return simpleBank (2001); }, false},
    {"OnlyFormatAndPrograms", [] { return "{ \"format\": \"TAVU DUVE Bank\", \"programs\": [ " + programJson ("A", "") + " ] }"; }, true},
};

class BankFrame : public testing::TestWithParam<FrameCase>
{
};
} // namespace

TEST_P (BankFrame, IsCheckedBeforeAnythingChanges)
{
    Processor processor;
    // Cutoff is set to 900 first, so a refused bank can be shown to leave the sound untouched.
    set (processor, "cutoff", 900.0f);
    const bool opened = openBankText (processor, GetParam().text());
    EXPECT_EQ (opened, GetParam().opens);
    if (opened)
    {
        // A bank that opens starts at its first item, so for 3 programs the label reads "1 / 3".
        EXPECT_EQ (processor.browserLabel(), "1 / " + juce::String (processor.browserItems.size()));
        EXPECT_EQ (property (processor, "browserKind"), "tavuBank");
        EXPECT_EQ (property (processor, "browserSource"), "/banks/test.tavubank");
    }
    else
    {
        EXPECT_EQ (status (processor), "Invalid TAVU bank");
        EXPECT_TRUE (processor.browserItems.empty());
        EXPECT_TRUE (processor.bankPrograms.isVoid());
        EXPECT_NEAR (value (processor, "cutoff"), 900.0f, 0.01f);
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, BankFrame, testing::ValuesIn (frameCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

namespace
{
// The parameters field is raw JSON text placed inside the program's parameters object. The message
// field is the expected status prefix.
struct ParameterCase
{
    const char* name;
    const char* parameters;
    const char* message; // nullptr: applies
};

// Range ends are inclusive: cutoff 18000 applies and 18000.01 is refused. Strings, null, arrays
// and integers beyond int32 are invalid types. 1e300 parses as a number, so it is reported as out
// of range. Unknown keys are refused, and when two keys fail the first one decides.
const ParameterCase parameterCases[] = {
    {"CutoffAtRangeEnd", "\"cutoff\": 18000", nullptr},
    {"CutoffPastRangeEnd", "\"cutoff\": 18000.01", "TAVU parameter out of range"},
    {"ModeTwo", "\"mode\": 2", "TAVU parameter out of range"},
    {"ModeOne", "\"mode\": 1", nullptr},
    {"ChoiceAsString", "\"wave1\": \"1\"", "Invalid TAVU parameter"},
    {"Null", "\"wave1\": null", "Invalid TAVU parameter"},
    {"Array", "\"cutoff\": [ 1 ]", "Invalid TAVU parameter"},
    {"BeyondInt32", "\"root\": 3000000000", "Invalid TAVU parameter"},
    {"DoubleBeyondFloat", "\"cutoff\": 1e300", "TAVU parameter out of range"},
    {"LoopTrue", "\"loop\": true", nullptr},
    {"MasterInRange", "\"master\": 0.5", nullptr},
    {"MasterOutOfRange", "\"master\": 2", "TAVU parameter out of range"},
    {"UnknownKey", "\"cutoff\": 500, \"volume\": 1", "Invalid TAVU parameter"},
    {"FirstFailureDecides", "\"cutoff\": 99999, \"wave1\": \"x\"", "TAVU parameter out of range"},
};

class BankParameter : public testing::TestWithParam<ParameterCase>
{
};
} // namespace

TEST_P (BankParameter, IsValidatedBeforeTheSoundChanges)
{
    const auto& c = GetParam();
    Processor processor;
    // These three values are set before the open so that either outcome can be checked. Master
    // must survive both.
    set (processor, "master", 0.3f);
    set (processor, "resonance", 0.9f);
    publishAsset (processor, "kept.wav");

    const bool applied = openBankText (processor, bankJson ({programJson ("Test", c.parameters)}));
    EXPECT_EQ (applied, c.message == nullptr);
    EXPECT_FLOAT_EQ (value (processor, "master"), 0.3f);

    if (c.message == nullptr)
    {
        // The status reads category, then " - ", then author; programJson's defaults give "Pad -
        // Ann".
        EXPECT_EQ (status (processor), "Pad - Ann");
        // Resonance is absent from the program, so it moves from 0.9 to 0.15 rather than keeping
        // its earlier value.
        EXPECT_NEAR (value (processor, "resonance"), 0.15f, 1e-6f);
        // Applying a program drops the loaded WAV and flags a voice reset.
        EXPECT_EQ (processor.mediaStore.currentAsset(), nullptr);
        EXPECT_TRUE (processor.resetPending.load());
    }
    else
    {
        // The message names the program, counted from 1, and its name.
        EXPECT_EQ (status (processor), juce::String (c.message) + ": program 1 (Test)");
        // A refused program changes nothing: resonance, the WAV, the empty browser and the reset
        // flag are all kept.
        EXPECT_NEAR (value (processor, "resonance"), 0.9f, 1e-6f);
        EXPECT_NE (processor.mediaStore.currentAsset(), nullptr);
        EXPECT_TRUE (processor.browserItems.empty());
        EXPECT_FALSE (processor.resetPending.load());
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, BankParameter, testing::ValuesIn (parameterCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (Bank, AppliedProgramSetsValuesDefaultsMetadataAndReport)
{
    Processor processor;
    set (processor, "master", 0.2f);
    set (processor, "attack", 3.0f);
    // The unknown "extra" key is ignored. Attack, which this program omits, goes from 3.0 to 0.02,
    // while master keeps 0.2.
    const auto program = "{ \"name\": \"Glass\", \"author\": \"Ann\", \"category\": \"Lead\", \"style\": \"Bright\", "
                         "\"description\": \"A clear lead.\", \"extra\": 5, "
                         "\"parameters\": { \"cutoff\": 1000, \"loop\": true, \"wave1\": 2 } }";
    ASSERT_TRUE (openBankText (processor, bankJson ({program})));

    EXPECT_NEAR (value (processor, "cutoff"), 1000.0f, 0.01f);
    EXPECT_FLOAT_EQ (value (processor, "loop"), 1.0f);
    EXPECT_FLOAT_EQ (value (processor, "wave1"), 2.0f);
    EXPECT_NEAR (value (processor, "attack"), 0.02f, 1e-6f);
    EXPECT_FLOAT_EQ (value (processor, "master"), 0.2f);
    EXPECT_EQ (processor.getProgramName (0), "Glass");
    EXPECT_EQ (property (processor, "patchAuthor"), "Ann");
    EXPECT_EQ (property (processor, "patchCategory"), "Lead");
    // The report shows style as Family, then a blank line, then the description.
    EXPECT_EQ (property (processor, "importReport"),
               "Original TAVU DUVE patch\nAuthor: Ann\nCategory: Lead\nFamily: Bright\n\nA clear lead.");
    EXPECT_EQ (status (processor), "Lead - Ann");
}

TEST (Bank, ProgramWithoutAuthorAndCategory)
{
    Processor processor;
    // With empty author and category, the status and the report keep their separators and leave
    // the fields blank.
    ASSERT_TRUE (openBankText (processor, bankJson ({programJson ("Bare", "", "")})));
    EXPECT_EQ (status (processor), " - ");
    EXPECT_EQ (property (processor, "importReport"), "Original TAVU DUVE patch\nAuthor: \nCategory: \nFamily: \n\n");
}

TEST (Bank, ProgramWithoutNameOrParametersObject)
{
    // Each second program lacks a non-empty name, lacks a parameters object, or is not an object
    // at all. The name appears in parentheses only when it is non-empty.
    const std::pair<const char*, const char*> cases[] = {
        {"{ \"name\": \"\", \"parameters\": {} }", "Invalid TAVU patch: program 2"},
        {"{ \"parameters\": {} }", "Invalid TAVU patch: program 2"},
        {"{ \"name\": \"A\", \"parameters\": [] }", "Invalid TAVU patch: program 2 (A)"},
        {"{ \"name\": \"A\" }", "Invalid TAVU patch: program 2 (A)"},
        {"7", "Invalid TAVU patch: program 2"},
    };
    for (const auto& [program, message] : cases)
    {
        Processor processor;
        // The first program is valid, so the open succeeds; the failure shows only when browsing
        // steps onto program 2.
        ASSERT_TRUE (processor.openNativeBank (juce::JSON::parse (bankJson ({programJson ("Good", ""), program})), "/b.tavubank", 0, true));
        EXPECT_FALSE (processor.browse (+1));
        EXPECT_EQ (status (processor), message) << program;
    }
}

TEST (Bank, InvalidFirstProgramKeepsThePreviousBank)
{
    Processor processor;
    ASSERT_TRUE (openBankText (processor, simpleBank (3)));
    // Stepping moves the old bank to index 1, shown as "2 / 3", which the failed open below must
    // keep.
    ASSERT_TRUE (processor.browse (+1));
    const auto previousPrograms = processor.bankPrograms;

    EXPECT_FALSE (
        processor.openNativeBank (juce::JSON::parse (bankJson ({programJson ("Bad", "\"cutoff\": -1")})), "/other.tavubank", 0, true));
    EXPECT_EQ (status (processor), "TAVU parameter out of range: program 1 (Bad)");
    EXPECT_EQ (processor.bankPrograms.getArray(), previousPrograms.getArray());
    EXPECT_EQ (processor.browserLabel(), "2 / 3");
    EXPECT_EQ (property (processor, "browserSource"), "/banks/test.tavubank");
    EXPECT_EQ (property (processor, "browserIndex"), "1");

    // The kept bank still steps.
    ASSERT_TRUE (processor.browse (+1));
    EXPECT_EQ (processor.getProgramName (0), "P3");
}

TEST (Bank, NonApplyingOpenListsInvalidProgramsAndSteppingOntoOneStays)
{
    Processor processor;
    const auto text = bankJson (
        {programJson ("Good", "\"cutoff\": 500"), programJson ("Bad", "\"cutoff\": \"x\""), programJson ("Also good", "\"cutoff\": 700")});
    // With apply false the bank is listed, but the sound stays at Init.
    ASSERT_TRUE (processor.openNativeBank (juce::JSON::parse (text), "/b.tavubank", 0, false));
    EXPECT_EQ (processor.browserLabel(), "1 / 3");
    EXPECT_EQ (processor.getProgramName (0), "Init");

    // Stepping onto the invalid second program fails and leaves the index at 0.
    EXPECT_FALSE (processor.browse (+1));
    EXPECT_EQ (status (processor), "Invalid TAVU parameter: program 2 (Bad)");
    EXPECT_EQ (processor.browserLabel(), "1 / 3");
    EXPECT_EQ (property (processor, "browserIndex"), "0");

    // Stepping back from the first item wraps to the last, so the label reads "3 / 3".
    EXPECT_TRUE (processor.browse (-1));
    EXPECT_EQ (processor.getProgramName (0), "Also good");
    EXPECT_EQ (processor.browserLabel(), "3 / 3");
}

TEST (Bank, WantedIndexIsClamped)
{
    // For 4 programs, -3 clamps to index 0 and 9 clamps to index 3, while 2 stays 2. browserIndex
    // is the label's first number minus one.
    for (const auto& [wanted, label] : {std::pair<int, const char*>{-3, "1 / 4"}, {9, "4 / 4"}, {2, "3 / 4"}})
    {
        Processor processor;
        ASSERT_TRUE (processor.openNativeBank (juce::JSON::parse (simpleBank (4)), "/b.tavubank", wanted, true));
        EXPECT_EQ (processor.browserLabel(), label);
        EXPECT_EQ (property (processor, "browserIndex"), juce::String (juce::String (label).getIntValue() - 1));
    }
}

TEST (Bank, ApplyNativeWithoutBankOrOutsideIt)
{
    Processor processor;
    processor.mediaStore.message ("Before");
    // applyNative fails without a bank and outside 0..size-1, and it leaves the status message
    // alone in those cases.
    EXPECT_FALSE (processor.applyNative (0));
    ASSERT_TRUE (openBankText (processor, simpleBank (2), false));
    EXPECT_FALSE (processor.applyNative (2));
    EXPECT_FALSE (processor.applyNative (-1));
    EXPECT_EQ (status (processor), "Before");
}

TEST (Bank, FileSizeLimit)
{
    TempFolder temp;
    const auto text = simpleBank (2);
    // 16,777,216 bytes opens and one byte more is refused.
    for (const auto& [size, opens] : {std::pair<juce::int64, bool>{16777216, true}, {16777217, false}})
    {
        const auto file = temp.file ("big.tavubank");
        juce::MemoryBlock block (text.toRawUTF8(), text.getNumBytesAsUTF8());
        // The JSON is padded with spaces up to the exact size. setSize with false leaves the new
        // bytes uninitialised, so the memset fills them.
        const auto padding = (size_t) size - block.getSize();
        block.setSize ((size_t) size, false);
        std::memset (static_cast<char*> (block.getData()) + text.getNumBytesAsUTF8(), ' ', padding);
        file.replaceWithData (block.getData(), block.getSize());
        ASSERT_EQ (file.getSize(), size);

        Processor processor;
        EXPECT_EQ (processor.openTavuSource (file), opens);
        if (!opens)
        {
            EXPECT_EQ (status (processor), "TAVU bank missing or too large");
        }
    }
}

TEST (Bank, FileThatIsNotJsonIsAnInvalidBank)
{
    TempFolder temp;
    Processor processor;
    // The upper-case extension is still taken as a bank, so the non-JSON text reports as an
    // invalid bank.
    EXPECT_FALSE (processor.openTavuSource (writeText (temp.file ("x.TAVUBANK"), "garbage")));
    EXPECT_EQ (status (processor), "Invalid TAVU bank");
}

TEST (FactoryBank, IsAValidBankOfValidPrograms)
{
    const auto text = juce::String::fromUTF8 (FactoryBank::text, FactoryBank::size);
    // The embedded text must hold no NUL before its stated size.
    EXPECT_EQ ((int) std::strlen (FactoryBank::text), FactoryBank::size);
    const auto bank = juce::JSON::parse (text);
    ASSERT_EQ (bank["format"].toString(), "TAVU DUVE Bank");
    const auto* programs = bank["programs"].getArray();
    ASSERT_NE (programs, nullptr);
    const int count = programs->size();
    ASSERT_GE (count, 1);
    // The placeholder bank holds two programs; the full one holds fifty.
    if (count > 2)
    {
        EXPECT_EQ (count, 50);
    }

    Processor processor;
    ASSERT_TRUE (processor.openFactory (0, false));
    EXPECT_EQ (property (processor, "browserSource"), "factory://aldemar-tavu");
    EXPECT_EQ (property (processor, "browserKind"), "tavuBank");
    ASSERT_EQ ((int) processor.browserItems.size(), count);

    juce::StringArray names;
    for (int k = 0; k < count; ++k)
    {
        const auto& program = programs->getReference (k);
        // The status is cleared before each apply, so a failure message belongs to this program.
        processor.mediaStore.message ({});
        ASSERT_TRUE (processor.applyNative (k)) << status (processor);
        EXPECT_EQ (processor.getProgramName (0), program["name"].toString());
        EXPECT_EQ (status (processor), program["category"].toString() + " - " + program["author"].toString());
        EXPECT_EQ (program["parameters"].getDynamicObject()->getProperties().size() > 0, true);
        names.addIfNotAlreadyThere (program["name"].toString());
    }
    // Every factory program name must be distinct.
    EXPECT_EQ (names.size(), count);
}

TEST (FactoryBank, RestoredFromTheStateSource)
{
    Processor source;
    auto tree = savedState (source);
    tree.setProperty ("browserKind", "tavuBank", nullptr);
    tree.setProperty ("browserSource", "factory://aldemar-tavu", nullptr);
    // This points a fresh processor's saved state at the factory bank, item 1.
    tree.setProperty ("browserIndex", 1, nullptr);

    Processor processor;
    restore (processor, tree);
    // Restoring reopens the factory list and selects item 1, but it does not apply that program,
    // so the sound keeps the saved Init state.
    EXPECT_EQ (processor.browserCurrent, 1);
    EXPECT_GE (processor.browserItems.size(), 2u);
    EXPECT_EQ (processor.getProgramName (0), "Init");
}

TEST (Bank, DeeplyNestedTextIsAnInvalidBankNotACrash)
{
    TempFolder temp;
    // A million nested brackets in an ignored key must be refused as an invalid bank.
    const auto nested = "{ \"format\": \"TAVU DUVE Bank\", \"extra\": " + juce::String::repeatedString ("[", 1000000) +
                        juce::String::repeatedString ("]", 1000000) + ", \"programs\": [ " + programJson ("A", "") + " ] }";
    Processor processor;
    EXPECT_FALSE (processor.openTavuSource (writeText (temp.file ("deep.tavubank"), nested)));
    EXPECT_EQ (status (processor), "Invalid TAVU bank");

    // Nesting that a bank can reasonably carry in the keys it ignores still opens.
    const auto modest = "{ \"format\": \"TAVU DUVE Bank\", \"extra\": " + juce::String::repeatedString ("[", 100) +
                        juce::String::repeatedString ("]", 100) + ", \"programs\": [ " + programJson ("A", "") + " ] }";
    EXPECT_TRUE (processor.openTavuSource (writeText (temp.file ("modest.tavubank"), modest)));
}

// Numbers whose digits would overflow JUCE's JSON reader: more integer digits than a 64-bit
// integer holds, an exponent beyond a 32-bit one, or a minus that no digit follows. Such
// text reads as text that does not parse; long fractions and padded exponents still read
// as the numbers they are.
TEST (Bank, NumbersBeyondTheReadersIntegersAreAnInvalidBank)
{
    TempFolder temp;
    // The version key is otherwise ignored, so it carries the numbers that only need to parse;
    // cutoff carries the numbers whose value is checked.
    const auto bankWith = [] (const juce::String& version, const juce::String& cutoff)
    {
        return "{ \"format\": \"TAVU DUVE Bank\", \"version\": " + version + ", \"programs\": [ " +
               programJson ("A", "\"cutoff\": " + cutoff) + " ] }";
    };

    // The refused cases include an exponent beyond 32 bits, integer digits beyond 64 bits, and the
    // same inside an array in an ignored key.
    const std::pair<juce::String, juce::String> refused[] = {
        {"1e99999999999", "800"},
        {"1E-99999999999", "800"},
        {"1.5e+4294967296", "800"},
        {"1", "12345678901234567890123"},
        {"1", "-98765432109876543210.5"},
        {"[ 1, 2, 100000000000000000000 ]", "800"},
        // JUCE takes the character after a minus as a digit, whatever it is: "z" starts at 74.
        {"-z00001000000821961", "800"},
    };
    for (const auto& [version, cutoff] : refused)
    {
        SCOPED_TRACE (version + " / " + cutoff);
        Processor processor;
        EXPECT_FALSE (processor.openTavuSource (writeText (temp.file ("huge.tavubank"), bankWith (version, cutoff))));
        EXPECT_EQ (status (processor), "Invalid TAVU bank");
        EXPECT_TRUE (processor.browserItems.empty());
    }

    // Digits that fit are read as numbers: 0.0000008e9 is 800, 8e00…2 is 8e2 = 800, and
    // 123456789012345678e-15 is 123.456789….
    const std::pair<juce::String, float> accepted[] = {
        {"800.1234567890123456789012345678", 800.123456789f},
        {"0.0000008e9", 800.0f},
        {"00000000000000000000000000000000800", 800.0f},
        {"8e00000000000000000000000000002", 800.0f},
        {"123456789012345678e-15", 123.456789f},
    };
    // White space between a minus and its digits is read as JUCE reads it.
    {
        Processor processor;
        // "- \n 5" opens.
        EXPECT_TRUE (processor.openTavuSource (writeText (temp.file ("minus.tavubank"), bankWith ("- \n 5", "800"))));
    }

    for (const auto& [cutoff, expected] : accepted)
    {
        SCOPED_TRACE (cutoff);
        Processor processor;
        ASSERT_TRUE (processor.openTavuSource (writeText (temp.file ("fine.tavubank"), bankWith ("1", cutoff)))) << status (processor);
        // The tolerance is 0.001, since float keeps only about seven significant digits of
        // 800.123456789.
        EXPECT_NEAR (value (processor, "cutoff"), expected, 0.001f);
    }
}
