#include "common/Utf8.h"

#include <gtest/gtest.h>
#include <string>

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
