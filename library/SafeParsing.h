#pragma once

#include <juce_core/juce_core.h>
#include <memory>

// Reading what a state blob, a patch or a bank holds, safely: the limits the library keeps
// and the checks that come before JUCE's parsers and decoders see the bytes.
namespace library
{
// "VC2!" read as a little-endian 32-bit number: the first four bytes of a state blob.
constexpr juce::uint32 stateMagic = 0x21324356;

// Longest "userWav" text a restore or a patch decodes.
constexpr int maxWavTextLength = 25165824;

// Deepest element or array/object nesting that the library hands to JUCE's recursive
// XML and JSON parsers; far beyond any state, patch or bank, far below a stack's reach.
constexpr int maxNestingDepth = 256;

// The XML element of a state blob: magic, 32-bit length, UTF-8 text. Null when the
// bytes are not one (too short, wrong magic, zero length, text that is not XML,
// including text that is not well-formed UTF-8 or that JUCE's parser cannot read
// safely: absurd nesting, a truncated character reference, an instruction in an element,
// or a document holding more than XmlLimits::stateSize).
std::unique_ptr<juce::XmlElement> xmlFromStateBytes (const void* data, size_t size);

// JSON::parse of a bank text, or void when its arrays and objects nest deeper than
// maxNestingDepth, an object has more than JsonLimits::maxKeysPerObject keys or the text
// more than JsonLimits::maxValues values (common/JsonLimits.h), or it does not parse
// (anything but white space after the bank included).
juce::var parseBankText (const juce::String& text);

// parseBankText of a bank file's bytes, read as JUCE reads a text file (UTF-16 after its
// byte-order mark, UTF-8, other bytes as Windows-1252), or void when bytes taken for UTF-8
// are not well-formed UTF-8 or the text holds a zero before its end. Checked on the
// bytes: the String made of them holds U+FFFD for damaged bytes, and a zero would end
// the text early.
juce::var parseBankBytes (const void* data, size_t size);

// Decodes JUCE's base-64 form ("<byte count>.<6-bit groups>") into out. False when the
// text has no "." or announces a byte count that no text of the accepted length can
// carry (negative or above maxWavTextLength), so a damaged count never turns into a
// huge allocation, or more bytes than its text holds (a truncated text).
bool decodeWavText (const juce::String& text, juce::MemoryBlock& out);

// A parameter value of a patch or a restored state: the whole trimmed text must be one
// finite number as strtod reads it in the C locale, whatever locale the process has (so
// nan, inf, 440Hz, 0,5 and an empty text are none; 0x1p-2 and +.5 are numbers).
bool parseParameterNumber (const juce::var& value, double& out);
} // namespace library
