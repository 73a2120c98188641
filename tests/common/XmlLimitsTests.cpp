// Our limits on XML documents, and the faults of JUCE's XML reader that the patches in
// cmake/juce-patches mend: each of these texts once crashed, read past its end, looped
// for ever or exhausted the stack; now each parses to nothing, and at once.

#include "common/XmlLimits.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
std::string nested (const std::string& open, int levels, const std::string& inner = "")
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += open;
    return text + inner;
}

std::string closed (int levels, const std::string& inner)
{
    std::string text = nested ("<a>", levels, inner);
    for (int i = 0; i < levels; ++i)
        text += "</a>";
    return text;
}

struct XmlCase
{
    const char* what;
    std::string text;
    bool parses;
};

const XmlCase xmlCases[] = {
    {"plain", "<R a=\"1\"><S>text</S></R>", true},
    {"not XML", "settings", false},
    {"empty", "", false},
    {"cut off", "<R><S>", false},
    {"64 levels with text", closed (64, "x"), true},
    {"65 levels with text", closed (65, "x"), false},
    {"65th level empty", closed (64, "<b/>"), true},
    // Nested past JUCE's stack bound, in elements and in markup read from an entity.
    {"300,000 levels", nested ("<a>", 300000), false},
    {"300,000 levels closed", closed (300000, ""), false},
    {"markup entity 100,000 levels", "<R>&" + nested ("<a>", 100000) + ";</R>", false},
    {"markup entity 100 levels", "<R>&" + closed (100, "x") + ";</R>", false},
    {"markup entity 10 levels", "<R>&" + closed (10, "x") + ";</R>", true},
    // The reference steps over the end of the text.
    {"hex reference at the end", "<R>&#x", false},
    {"hex digits at the end", "<R>&#x4a", false},
    {"hex reference at the end of an attribute", "<R a=\"&#x", false},
    {"hex reference closed", "<R a=\"&#x4a;\">&#x4B;</R>", true},
    // A processing instruction before text inside an element looped for ever.
    {"instruction before text", "<R><?pi?>x</R>", false},
    {"instruction between white space and text", "<R> <?pi?> x</R>", false},
    {"instruction before an element", "<R><?pi?>\n<S/></R>", true},
    {"instruction after text", "<R>x<?pi?><S/></R>", true},
    // The DTD's entities expanded themselves without bound; and no document of ours has one.
    {"self-naming entity", "<!DOCTYPE R [<!ENTITY x \"&&x;\">]><R>&x;</R>", false},
    {"doctype", "<?xml version=\"1.0\"?>\n<!DOCTYPE R><R/>", false},
    {"doctype after a comment and an instruction", "<!-- c --> <?pi?>\n<!DOCTYPE R><R/>", false},
    {"doctype inside the document", "<R><![CDATA[<!DOCTYPE R>]]></R>", true},
};

TEST (XmlLimits, ParsesWithinTheLimitsAndRefusesTheRest)
{
    for (const auto& c : xmlCases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (XmlLimits::parse (c.text) != nullptr, c.parses);
    }
}

// What a document holds in all, counted by JUCE's parser as it reads: each limit is
// taken exactly and refused one past it, text elements count as elements, and text is
// counted after its entities are read.
TEST (XmlLimits, DocumentSizeIsCountedWhileParsing)
{
    const XmlLimits::Size size{10, 20, 30};
    const auto children = [] (const std::string& child, int count) { return "<R>" + nested (child, count) + "</R>"; };

    struct SizeCase
    {
        const char* what;
        std::string text;
        bool parses;
    };
    const SizeCase sizeCases[] = {
        {"10 elements", children ("<S/>", 9), true},
        {"11 elements", children ("<S/>", 10), false},
        {"text elements are elements", children ("x<S/>", 5), false},
        {"CDATA is a text element", children ("<![CDATA[x]]><S/>", 5), false},
        {"20 attributes", "<R" + nested (" a=\"1\"", 11) + ">" + nested ("<S b=\"\"/>", 9) + "</R>", true},
        {"21 attributes", "<R" + nested (" a=\"1\"", 12) + ">" + nested ("<S b=\"\"/>", 9) + "</R>", false},
        {"30 bytes of text", "<R>" + nested ("x", 10) + "<S/>" + nested ("\xc3\xa9", 10) + "</R>", true},
        {"31 bytes of text", "<R>" + nested ("x", 11) + "<S/>" + nested ("\xc3\xa9", 10) + "</R>", false},
        {"entities count as what they read", "<R>" + nested ("&amp;", 31) + "</R>", false},
        {"30 bytes of CDATA", "<R><![CDATA[" + nested ("x", 30) + "]]></R>", true},
        {"31 bytes of CDATA", "<R><![CDATA[" + nested ("x", 31) + "]]></R>", false},
        {"attribute values are no text", "<R a=\"" + nested ("x", 1000) + "\"/>", true},
        {"white space between elements is no text", "<R>" + nested ("\n    <S/>", 9) + "\n</R>", true},
    };
    for (const auto& c : sizeCases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (XmlLimits::parse (c.text, XmlLimits::defaultMaximumDepth, size) != nullptr, c.parses);
        // Without a size the document is not counted, and the next parse starts afresh.
        EXPECT_NE (XmlLimits::parse (c.text), nullptr);
    }

    // A flood is refused at once: the parser stops at the first element too many.
    const auto flood = children ("<S/>", 3000000);
    EXPECT_EQ (XmlLimits::parse (flood, XmlLimits::defaultMaximumDepth, size), nullptr);
}

TEST (XmlLimits, DepthIsTheCallersChoice)
{
    EXPECT_NE (XmlLimits::parse (closed (256, "x"), 256), nullptr);
    EXPECT_EQ (XmlLimits::parse (closed (257, "x"), 256), nullptr);
    // Past 256 levels JUCE's own bound refuses an element opened for children, empty or not.
    EXPECT_NE (XmlLimits::parse (closed (256, "<b/>"), 256), nullptr);
    EXPECT_EQ (XmlLimits::parse (closed (256, "<b></b>"), 256), nullptr);
    EXPECT_EQ (XmlLimits::parse (closed (300, "x"), 1000), nullptr);
}
} // namespace
