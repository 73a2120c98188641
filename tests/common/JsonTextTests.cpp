// JUCE's JSON reader on the text of strings and on what follows the value (the patches
// core-json-surrogate-pairs.patch and core-json-trailing-text.patch): an escaped UTF-16
// pair is one character, a lone surrogate is U+FFFD, and only white space may follow.

#include "common/Utf8.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <string>

namespace
{
// Each case's escaped text is wrapped as the only string of a JSON array, read back, and compared
// byte for byte with stored.
struct EscapeCase
{
    const char* what;
    const char* escaped; // the JSON string's content
    const char* stored;  // its UTF-8 bytes once read
};

const EscapeCase escapeCases[] = {
    {"a pair, as Python's json.dumps writes U+1F600", "\\ud83d\\ude00", "\xf0\x9f\x98\x80"},
    {"upper-case hex digits", "\\uD83D\\uDE00", "\xf0\x9f\x98\x80"},
    {"the first pair", "\\ud800\\udc00", "\xf0\x90\x80\x80"},
    {"the last pair", "\\udbff\\udfff", "\xf4\x8f\xbf\xbf"},
    {"pairs side by side", "\\ud83d\\ude00\\ud83c\\udfb9", "\xf0\x9f\x98\x80\xf0\x9f\x8e\xb9"},
    {"a pair among text", "a\\ud83d\\ude00b",
     "a\xf0\x9f\x98\x80"
     "b"},
    {"a lone high surrogate", "a\\ud83d", "a\xef\xbf\xbd"},
    {"a lone low surrogate", "\\ude00b",
     "\xef\xbf\xbd"
     "b"},
    {"a high surrogate before a letter", "\\ud83dx", "\xef\xbf\xbdx"},
    {"a high surrogate before another escape", "\\ud83d\\u0041",
     "\xef\xbf\xbd"
     "A"},
    {"a high surrogate before a pair", "\\ud83d\\ud83d\\ude00", "\xef\xbf\xbd\xf0\x9f\x98\x80"},
    {"two high surrogates", "\\ud83d\\ud83d", "\xef\xbf\xbd\xef\xbf\xbd"},
    {"a pair the wrong way round", "\\ude00\\ud83d", "\xef\xbf\xbd\xef\xbf\xbd"},
    {"a high surrogate before an escaped quote", "\\ud83d\\\"", "\xef\xbf\xbd\""},
    {"the characters around the surrogates", "\\ud7ff\\ue000", "\xed\x9f\xbf\xee\x80\x80"},
};
} // namespace

TEST (JuceJsonText, EscapedSurrogatesMakeWellFormedText)
{
    for (const auto& c : escapeCases)
    {
        SCOPED_TRACE (c.what);
        const auto parsed = juce::JSON::parse (juce::String ("[\"") + c.escaped + "\"]");
        ASSERT_TRUE (parsed.isArray());
        const auto text = parsed[0].toString();
        EXPECT_EQ (text.toStdString(), c.stored);
        // The stored bytes must also be well-formed UTF-8 in themselves, so no lone surrogate
        // reaches the String in its own three-byte form.
        EXPECT_TRUE (validUtf8 (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    }
}

TEST (JuceJsonText, BrokenEscapesAfterASurrogateAreStillErrors)
{
    // A broken second escape after a surrogate (too few hex digits, none at all, or text ending
    // after the backslash or after the surrogate) must still fail the parse rather than turn into
    // U+FFFD.
    for (const char* text : {"[\"\\ud83d\\u12\"]", "[\"\\ud83d\\u\"]", "[\"\\ud83d\\", "[\"\\ud83d"})
    {
        SCOPED_TRACE (text);
        juce::var result;
        EXPECT_TRUE (juce::JSON::parse (juce::String (text), result).failed());
    }
}

// A pair that JUCE's writer escapes reads back as the character it wrote.
TEST (JuceJsonText, WrittenTextReadsBack)
{
    const auto original = juce::String::fromUTF8 ("Pad \xf0\x9f\x98\x80 \xc3\xa9");
    const auto written = juce::JSON::toString (juce::var (juce::Array<juce::var>{original}), true);
    // Without the writer escaping the emoji as a pair, the read-back would not go through the pair
    // path at all.
    ASSERT_TRUE (written.contains ("\\ud83d\\ude00")) << written;
    EXPECT_EQ (juce::JSON::parse (written)[0].toString(), original);
}

namespace
{
// parses says whether the whole text is accepted, including whatever follows the value.
struct TrailingCase
{
    const char* what;
    std::string text;
    bool parses;
};

// Text holding only white space is accepted. A form feed after the value is accepted, like the
// other white space, but an ideographic space is refused.
const TrailingCase trailingCases[] = {
    {"nothing after", "{\"a\": 1}", true},
    {"JSON's white space after", "{\"a\": 1} \t\r\n \n", true},
    {"white space before", " \n{\"a\": 1}", true},
    {"a second object", "{\"a\": 1}{\"b\": 2}", false},
    {"a second object after a line break", "{\"a\": 1}\n{\"b\": 2}\n", false},
    {"a comma", "[1, 2],", false},
    {"a closing bracket too many", "[1, 2]]", false},
    {"garbage", "{\"a\": 1} garbage", false},
    {"a letter right after", "[1]x", false},
    {"a form feed, which the parser skips between its tokens too", "[1]\f", true},
    {"an ideographic space, white space only to a UTF-8 locale", "[1]\xe3\x80\x80", false},
    {"no value, only white space", " \n ", true},
};
} // namespace

TEST (JuceJsonText, OnlyWhiteSpaceMayFollowTheValue)
{
    for (const auto& c : trailingCases)
    {
        SCOPED_TRACE (c.what);
        // result starts as "unchanged" so that a refused text can be seen to leave it as it was.
        juce::var result ("unchanged");
        const auto outcome = juce::JSON::parse (juce::String (c.text), result);
        EXPECT_EQ (outcome.wasOk(), c.parses) << outcome.getErrorMessage();
        if (!c.parses)
        {
            EXPECT_EQ (result.toString(), "unchanged");
            // The one-argument parse must give a void var for the same refused text.
            EXPECT_TRUE (juce::JSON::parse (juce::String (c.text)).isVoid());
        }
    }
}
