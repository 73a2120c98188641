// JUCE's JSON reader on the text of strings (core-json-surrogate-pairs.patch): an escaped
// UTF-16 pair is one character, a lone surrogate is U+FFFD.

#include "common/Utf8.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <string>

namespace
{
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
        EXPECT_TRUE (validUtf8 (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    }
}

TEST (JuceJsonText, BrokenEscapesAfterASurrogateAreStillErrors)
{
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
    ASSERT_TRUE (written.contains ("\\ud83d\\ude00")) << written;
    EXPECT_EQ (juce::JSON::parse (written)[0].toString(), original);
}
