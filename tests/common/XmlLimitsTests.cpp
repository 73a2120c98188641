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
