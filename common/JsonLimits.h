#pragma once

// Our limits on JSON text (a bank), checked before juce::JSON::parse reads it. JUCE's reader
// itself is safe on any text (cmake/juce-patches: it stops at 256 levels, at numbers its
// integers cannot hold and at a minus without digits); what stays is ours:
// - nesting: a bank is a few levels deep; the caller gives its limit;
// - keys in one object: JUCE's reader adds each key to the object's juce::NamedValueSet,
//   which searches the keys already there one by one (one object of 200,000 keys took
//   24 s), and that set's layout is public, so it cannot be mended inside JUCE. The keys
//   are counted in the text, before the reader's quadratic work starts.
struct JsonLimits
{
    // Most keys one object may have (a factory program has 52).
    static constexpr int maxKeysPerObject = 1024;

    // True when the NUL-terminated text has no array or object nested deeper than
    // maximumDepth and no object with more than maxKeysPerObject keys. Strings are read
    // as JUCE reads them (between double or single quotes, a backslash escaping the next
    // character); a key is a string followed by ':'.
    static bool withinLimits (const char* text, int maximumDepth);
};
