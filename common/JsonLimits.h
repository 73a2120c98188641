#pragma once

// Our limits on JSON text (a bank), checked before juce::JSON::parse reads it. JUCE's reader
// itself is safe on any text (cmake/juce-patches: it stops at 256 levels, at numbers its
// integers cannot hold and at a minus without digits); what stays is ours:
// - nesting: a bank is a few levels deep; the caller gives its limit;
// - keys in one object: JUCE's reader adds each key to the object's juce::NamedValueSet,
//   which searches the keys already there one by one (one object of 200,000 keys took
//   24 s), and that set's layout is public, so it cannot be mended inside JUCE. The keys
//   are counted in the text, before the reader's quadratic work starts;
// - values in all: each array item and object member becomes a juce::var (an object a
//   juce::DynamicObject), some 10 to 30 times the bytes of its text, so a 16 MB bank of
//   millions of them took seconds and hundreds of megabytes. They are counted in the
//   text too, so that the reader never starts on such a text.
struct JsonLimits
{
    // Most keys one object may have (a factory program has 52).
    static constexpr int maxKeysPerObject = 1024;

    // Most array items and object members a text may hold in all. A bank of 2,000
    // programs that set every parameter holds about 120,000, the factory bank about 3,000.
    static constexpr int maxValues = 524288;

    // True when the NUL-terminated text has no array or object nested deeper than
    // maximumDepth, no object with more than maxKeysPerObject keys and no more than
    // maxValues array items and object members. Strings are read as JUCE reads them
    // (between double or single quotes, a backslash escaping the next character); a key
    // is a string followed by ':'; an array's items are its first value and one more
    // after each of its commas.
    static bool withinLimits (const char* text, int maximumDepth);
};
