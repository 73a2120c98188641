#include "common/Utf8.h"
#include "support/JuceAssertions.h"
#include "support/LargeStates.h"
#include "support/PrivateFolder.h"
#include "support/ScopedEnvironment.h"

#include <cstring>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
struct Utf8Case
{
    const char* name;
    std::string bytes;
    bool valid;
};

const Utf8Case cases[] = {
    {"empty", "", true},
    {"ascii", "TAVU DUVE", true},
    {"first two-byte", "\xc2\x80", true},
    {"last two-byte", "\xdf\xbf", true},
    {"first three-byte", "\xe0\xa0\x80", true},
    {"last before the surrogates", "\xed\x9f\xbf", true},
    {"first after the surrogates", "\xee\x80\x80", true},
    {"last three-byte", "\xef\xbf\xbf", true},
    {"first four-byte", "\xf0\x90\x80\x80", true},
    {"last code point", "\xf4\x8f\xbf\xbf", true},
    {"accented name", "Aur\xc3\xa9ole \xe2\x80\x94 Main", true},
    {"NUL ends the text", std::string ("ok\0\xff", 4), true},

    {"overlong NUL", "\xc0\x80", false},
    {"overlong two-byte", "\xc1\xbf", false},
    {"overlong three-byte", "\xe0\x9f\xbf", false},
    {"overlong four-byte", "\xf0\x8f\xbf\xbf", false},
    {"first surrogate", "\xed\xa0\x80", false},
    {"last surrogate", "\xed\xbf\xbf", false},
    {"above U+10FFFF", "\xf4\x90\x80\x80", false},
    {"lead F5", "\xf5\x80\x80\x80", false},
    {"lead FF", "\xff", false},
    {"lone continuation", "a\x80", false},
    {"missing continuation", "\xc3(", false},
    {"missing third byte", "\xe2\x82(", false},
    {"cut off at the end", "\xe2\x82", false},
    {"NUL inside a sequence", std::string ("\xe2\x00\x80", 3), false},
};
} // namespace

TEST (Utf8, AcceptsWellFormedTextOnly)
{
    for (const auto& c : cases)
        EXPECT_EQ (validUtf8 (c.bytes.data(), c.bytes.size()), c.valid) << c.name;
}

TEST (Utf8, SizeEndsTheText)
{
    const char euro[] = "\xe2\x82\xac";
    EXPECT_TRUE (validUtf8 (euro, 3));
    EXPECT_FALSE (validUtf8 (euro, 2)); // the size cuts the sequence, whatever follows
    EXPECT_TRUE (validUtf8 ("ab\xff", 2));
}

// JUCE's String made from bytes that come in as UTF-8 (cmake/juce-patches/core-string-utf8.patch):
// every way in stores well-formed UTF-8, each maximal ill-formed subsequence as one U+FFFD.
// Copying the raw bytes into a buffer sized by their decoded characters wrote past it.
namespace
{
#define U_FFFD "\xef\xbf\xbd"

using largestates::repeated;

// Sixteen overlong pairs: more than the few bytes of slack at the end of a String's
// buffer, so that the old conversion's overrun left the allocation.
const std::string overlongRun = repeated ("\xc1\x81", 16);

struct StoredCase
{
    const char* name;
    std::string bytes;
    std::string stored;
    int length;
};

const StoredCase storedCases[] = {
    {"ascii", "abc", "abc", 3},
    {"valid multi-byte", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", 3},
    {"last code point", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf", 1},
    {"overlong pair", "d\xc1\x81r", "d" U_FFFD U_FFFD "r", 4},
    {"a run of overlong pairs", overlongRun, repeated (U_FFFD, 32), 32},
    {"overlong NUL", "\xc0\x80", U_FFFD U_FFFD, 2},
    {"overlong three-byte", "\xe0\x80\xaf", U_FFFD U_FFFD U_FFFD, 3},
    {"overlong four-byte", "\xf0\x82\x82\xac", U_FFFD U_FFFD U_FFFD U_FFFD, 4},
    {"surrogate", "\xed\xa0\x80", U_FFFD U_FFFD U_FFFD, 3},
    {"above U+10FFFF", "\xf4\x90\x80\x80", U_FFFD U_FFFD U_FFFD U_FFFD, 4},
    {"stray continuation",
     "a\x80"
     "b",
     "a" U_FFFD "b", 3},
    {"two continuations", "\xbf\xbf", U_FFFD U_FFFD, 2},
    {"cut off at the end", "ab\xe2\x82", "ab" U_FFFD, 3},
    {"cut off before ascii", "\xe2\x82(", U_FFFD "(", 2},
    {"cut-off four-byte", "\xf0\x9f\x98", U_FFFD, 1},
    {"leads FE and FF", "\xfe\xff", U_FFFD U_FFFD, 2},
    {"five-byte form", "\xf8\x88\x80\x80\x80", U_FFFD U_FFFD U_FFFD U_FFFD U_FFFD, 5},
    {"one bad byte among good ones", "\xc3\xa9\xff\xc3\xa9", "\xc3\xa9" U_FFFD "\xc3\xa9", 3},
};

void expectStored (const juce::String& made, const std::string& stored, int length, const char* how)
{
    SCOPED_TRACE (how);
    EXPECT_EQ (made.toStdString(), stored);
    EXPECT_EQ (made.length(), length);
    EXPECT_TRUE (validUtf8 (made.toRawUTF8(), made.getNumBytesAsUTF8()));
}
} // namespace

TEST (JuceStringFromUtf8, EveryWayInStoresWellFormedText)
{
    using juce::CharPointer_UTF8;

    for (const auto& c : storedCases)
    {
        SCOPED_TRACE (c.name);
        // A heap copy of exactly the bytes and their zero, so that AddressSanitizer sees
        // a write or read past them.
        const std::unique_ptr<char[]> copy (new char[c.bytes.size() + 1]);
        std::memcpy (copy.get(), c.bytes.c_str(), c.bytes.size() + 1);
        const char* p = copy.get();
        const int size = (int) c.bytes.size();

        expectStored (juce::String (CharPointer_UTF8 (p)), c.stored, c.length, "String (CharPointer_UTF8)");
        expectStored (juce::String (CharPointer_UTF8 (p), (size_t) 1000), c.stored, c.length, "with a character limit");
        expectStored (juce::String (CharPointer_UTF8 (p), CharPointer_UTF8 (p + size)), c.stored, c.length, "with an end");
        expectStored (juce::String::fromUTF8 (p), c.stored, c.length, "fromUTF8");
        {
            // fromUTF8 with a size asserts that JUCE's own test takes the bytes for UTF-8.
            std::unique_ptr<testsupport::ExpectJuceAssertions> notUtf8ToJuce;
            if (!CharPointer_UTF8::isValidString (p, size))
                notUtf8ToJuce = std::make_unique<testsupport::ExpectJuceAssertions> ("juce_String.cpp");
            expectStored (juce::String::fromUTF8 (p, size), c.stored, c.length, "fromUTF8 with a size");
        }
        expectStored (juce::String (c.bytes), c.stored, c.length, "String (std::string)");
        expectStored (juce::String (juce::StringRef (juce::String::CharPointerType (p))), c.stored, c.length, "String (StringRef)");

        juce::String appended ("x");
        appended += p;
        expectStored (appended, "x" + c.stored, c.length + 1, "operator+= (const char*)");

        juce::String appendedRange ("x");
        appendedRange.appendCharPointer (CharPointer_UTF8 (p), CharPointer_UTF8 (p + size));
        expectStored (appendedRange, "x" + c.stored, c.length + 1, "appendCharPointer with an end");
    }
}

TEST (JuceStringFromUtf8, LimitsCountWhatIsStored)
{
    using juce::CharPointer_UTF8;
    const char overlong[] = "a\xc1\x81"
                            "b";

    // A character limit counts each replacement as one character.
    EXPECT_EQ (juce::String (CharPointer_UTF8 (overlong), (size_t) 2).toStdString(), "a" U_FFFD);
    EXPECT_EQ (juce::String (CharPointer_UTF8 (overlong), (size_t) 3).toStdString(), "a" U_FFFD U_FFFD);

    // An end inside a sequence cuts it off; a zero ends the text before the end.
    const char euro[] = "\xe2\x82\xac";
    EXPECT_EQ (juce::String (CharPointer_UTF8 (euro), CharPointer_UTF8 (euro + 2)).toStdString(), U_FFFD);
    EXPECT_EQ (juce::String::fromUTF8 ("ab\0cd", 5).toStdString(), "ab");

    // createStringFromData takes this as UTF-8 (JUCE's own test passes it) and stores it
    // well-formed; text that test refuses is still read as Windows-1252.
    EXPECT_EQ (juce::String::createStringFromData (overlong, 4).toStdString(), "a" U_FFFD U_FFFD "b");
    EXPECT_EQ (juce::String::createStringFromData ("caf\xe9", 4).toStdString(), "caf\xc3\xa9");
}

// Long text is read eight bytes at a time: damage, a zero or a character limit is found
// wherever it falls against those words.
TEST (JuceStringFromUtf8, DamageIsFoundAnywhereInALongText)
{
    using juce::CharPointer_UTF8;

    for (size_t before = 0; before < 20; ++before)
    {
        SCOPED_TRACE (before);
        const auto ascii = std::string (before, 'a');
        const auto tail = std::string (11, 'b');

        const auto damaged = ascii + "\xe2\x82" + tail;
        expectStored (juce::String (CharPointer_UTF8 (damaged.c_str())), ascii + U_FFFD + tail, (int) before + 12, "cut-off sequence");
        expectStored (juce::String (CharPointer_UTF8 (damaged.c_str()), CharPointer_UTF8 (damaged.c_str() + damaged.size())),
                      ascii + U_FFFD + tail, (int) before + 12, "cut-off sequence, with an end");

        const auto zero = ascii + std::string (1, '\0') + tail;
        expectStored (juce::String::fromUTF8 (zero.data(), (int) zero.size()), ascii, (int) before, "a zero");

        const auto accented = ascii + "\xc3\xa9" + tail;
        expectStored (juce::String (CharPointer_UTF8 (accented.c_str()), before + 1), ascii + "\xc3\xa9", (int) before + 1,
                      "a character limit");
    }
}

namespace juce
{
extern const char* const* juce_argv;
extern int juce_argc;
} // namespace juce

// The environment's text reaches String through JUCE's own calls; a HOME, TMPDIR,
// working folder or program path holding overlong pairs made each write past it.
TEST (JuceStringFromUtf8, EnvironmentTextIsStoredWellFormed)
{
    const auto folder = testsupport::freshFolder ("environment").getFullPathName().toStdString() + "/d" + overlongRun + "r";
    ASSERT_EQ (::mkdir (folder.c_str(), 0700), 0);
    const std::string stored = "d" + repeated (U_FFFD, 32) + "r";

    const testsupport::ScopedVariable home ("HOME", folder);
    const testsupport::ScopedVariable temp ("TMPDIR", folder);
    const testsupport::ScopedVariable other ("TAVU_TEST_TEXT", folder);
    const testsupport::ScopedWorkingFolder working (folder);
    ASSERT_TRUE (working.entered);

    const std::string program = folder + "/program";
    const char* const arguments[] = {program.c_str(), nullptr};
    const auto* const previousArguments = juce::juce_argv;
    const auto previousCount = juce::juce_argc;
    juce::juce_argv = arguments;
    juce::juce_argc = 1;

    using juce::File;
    const std::pair<const char*, juce::String> names[] = {
        {"HOME", File::getSpecialLocation (File::userHomeDirectory).getFileName()},
        {"~ in a path", File ("~/x").getParentDirectory().getFileName()},
        {"application data", File::getSpecialLocation (File::userApplicationDataDirectory).getParentDirectory().getFileName()},
        {"TMPDIR", File::getSpecialLocation (File::tempDirectory).getFileName()},
        {"working folder", File::getCurrentWorkingDirectory().getFileName()},
        {"argv[0]", File::getSpecialLocation (File::invokedExecutableFile).getParentDirectory().getFileName()},
        {"environment variable", File (juce::SystemStats::getEnvironmentVariable ("TAVU_TEST_TEXT", {})).getFileName()},
    };

    juce::juce_argv = previousArguments;
    juce::juce_argc = previousCount;

    for (const auto& [source, name] : names)
        EXPECT_EQ (name.toStdString(), stored) << source;
}

// JUCE's reading of UTF-16 text (cmake/juce-patches/core-string-utf16-pairs.patch): a
// surrogate pair is one character, a half without the other U+FFFD. Each half used to be
// written as a character of its own, which is no UTF-8.
TEST (JuceStringFromUtf16, PairsAreOneCharacterAndLoneHalvesReplaced)
{
    struct Case
    {
        const char* name;
        std::vector<juce::uint16> units;
        std::string stored;
    };
    const Case cases[] = {
        {"a pair",
         {'a', 0xd83d, 0xde00, 'b'},
         "a\xf0\x9f\x98\x80"
         "b"},
        {"the last pair", {0xdbff, 0xdfff}, "\xf4\x8f\xbf\xbf"},
        {"a high half alone", {'a', 0xd83d, 'b'}, "a" U_FFFD "b"},
        {"a low half alone", {0xde00, 'b'}, U_FFFD "b"},
        {"a high half at the end", {'a', 0xd83d}, "a" U_FFFD},
        {"two high halves, then a low one", {0xd83d, 0xd83d, 0xde00}, U_FFFD "\xf0\x9f\x98\x80"},
        {"a pair the wrong way round", {0xde00, 0xd83d}, U_FFFD U_FFFD},
    };

    for (const auto& c : cases)
        for (const bool bigEndian : {false, true})
        {
            SCOPED_TRACE (std::string (c.name) + (bigEndian ? ", big-endian" : ", little-endian"));
            std::string bytes = bigEndian ? "\xfe\xff" : "\xff\xfe";
            for (const auto unit : c.units)
            {
                const char high = (char) (unit >> 8), low = (char) (unit & 0xff);
                bytes += bigEndian ? std::string ({high, low}) : std::string ({low, high});
            }
            const auto made = juce::String::createStringFromData (bytes.data(), (int) bytes.size());
            EXPECT_EQ (made.toStdString(), c.stored);
            EXPECT_TRUE (validUtf8 (made.toRawUTF8(), made.getNumBytesAsUTF8()));
        }
}

#undef U_FFFD
