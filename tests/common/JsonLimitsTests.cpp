// Our limits on JSON text, and the faults of JUCE's JSON reader that the patches in
// cmake/juce-patches mend (the bank tests read numbers through both).

#include "common/JsonLimits.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <string>

namespace
{
std::string repeatedText (const std::string& text, int count)
{
    std::string result;
    for (int i = 0; i < count; ++i)
        result += text;
    return result;
}

std::string objectWithKeys (int count)
{
    std::string keys;
    for (int i = 0; i < count; ++i)
        keys += (i == 0 ? "\"k" : ", \"k") + std::to_string (i) + "\" : 1";
    return "{ " + keys + " }";
}

struct JsonCase
{
    const char* what;
    std::string text;
    bool within;
};

const JsonCase jsonCases[] = {
    {"8 levels", repeatedText ("[", 8) + repeatedText ("]", 8), true},
    {"9 levels", repeatedText ("[", 9) + repeatedText ("]", 9), false},
    {"brackets in strings", "[\"[[[[[[[[[[\", '{{{{{{{{{{']", true},
    {"an escaped quote keeps the string open", "[\"\\\"[[[[[[[[[[\"]", true},
    {"1,024 keys", objectWithKeys (1024), true},
    {"1,025 keys", objectWithKeys (1025), false},
    {"1,024 keys in each of two objects", "[" + objectWithKeys (1024) + ", " + objectWithKeys (1024) + "]", true},
    {"the keys of an inner object are its own", "{ \"a\": " + objectWithKeys (1024) + ", \"b\": 1 }", true},
    {"strings that are values are no keys", "[" + repeatedText ("\"v\", ", 2000) + "1]", true},
};

TEST (JsonLimits, DepthAndKeysPerObject)
{
    for (const auto& c : jsonCases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (JsonLimits::withinLimits (c.text.c_str(), 8), c.within);
    }
}

// Array items and object members are counted over the whole text, so that the reader
// never starts on a text of millions of values; each count is exact at the limit.
TEST (JsonLimits, ValuesInAll)
{
    const int limit = JsonLimits::maxValues;
    const auto items = [] (const std::string& item, int count)
    {
        std::string text = "[";
        for (int i = 0; i < count; ++i)
            (text += i == 0 ? " " : ", ") += item;
        return text + " ]";
    };

    struct ValueCase
    {
        const char* what;
        std::string text;
        bool within;
    };
    const ValueCase valueCases[] = {
        {"items at the limit", items ("0", limit), true},
        {"one item more", items ("0", limit + 1), false},
        {"empty arrays have no items", "[" + items ("[]", limit - 1) + "]", true},
        {"and objects no members", items ("{ }", limit), true},
        {"members count", "[" + items ("{ \"k\": 1 }", limit / 2) + "]", false},
        {"members and items at the limit", items ("{ \"k\": 1 }", limit / 2), true},
        {"commas and brackets in strings are text", items ("\"[1, 2, 3]\"", limit), true},
        {"commas between members are no items", "[ { \"a\": 1, \"b\": 2 } ]", true},
    };
    for (const auto& c : valueCases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (JsonLimits::withinLimits (c.text.c_str(), 8), c.within);
    }
}

// Each of these once overflowed the stack, an integer, or read a letter as a digit.
TEST (JsonLimits, JuceReaderRefusesWhatItCannotRead)
{
    const std::string refused[] = {
        repeatedText ("[", 1000000),
        repeatedText ("[", 257) + repeatedText ("]", 257),
        "[ 12345678901234567890123 ]",
        "[ 1e99999999999 ]",
        "[ -z ]",
        "[ - ]",
        "[ -",
    };
    for (const auto& text : refused)
    {
        SCOPED_TRACE (text.substr (0, 40));
        EXPECT_TRUE (juce::JSON::parse (juce::String (text)).isVoid());
    }

    EXPECT_TRUE (juce::JSON::parse (juce::String (repeatedText ("[", 256) + repeatedText ("]", 256))).isArray());
    EXPECT_EQ ((double) juce::JSON::parse ("[ - 5 ]")[0], -5.0);
    EXPECT_EQ ((juce::int64) juce::JSON::parse ("[ 000000000000000000000123456789012345678 ]")[0], (juce::int64) 123456789012345678);
}
} // namespace
