#pragma once

#include <cstddef>

// True when the bytes up to `size` or the first NUL are well-formed UTF-8 as RFC 3629
// defines it: no stray or missing continuation byte, no sequence cut off at `size`, no
// overlong form (C0 80 for U+0000 included), no UTF-16 surrogate (U+D800 to U+DFFF) and
// nothing above U+10FFFF. Every text from a file, a state or a record passes this before
// JUCE decodes it: JUCE's decoder trusts lead bytes, decodes an overlong form to another
// character (C0 80 to a NUL inside the text) and measures and copies such text in ways
// that disagree, which is how a malformed text walks its functions past their buffers.
bool validUtf8 (const char* text, size_t size);
