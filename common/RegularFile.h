#pragma once

#include <juce_core/juce_core.h>

// Reading a file that a user, a browser list or a saved state names. Only an existing
// regular file (links followed) of at most the caller's limit is read, and never more
// than that limit: its type and size are checked before it is opened, so a named pipe
// (whose open waits for a writer) or a device (/dev/zero never ends) is never read, and
// a file that grows, or that reports less than it holds, stops at the limit.
struct RegularFile
{
    // Replaces out with the whole file. False, with out untouched, when the file is not
    // a regular file of at most maximumBytes, cannot be read, or holds more than that.
    static bool read (const juce::File& file, juce::int64 maximumBytes, juce::MemoryBlock& out);

    // Replaces out with the first bytes of such a file: count bytes, or all of them
    // when it is shorter.
    static bool readStart (const juce::File& file, juce::int64 maximumBytes, size_t count, juce::MemoryBlock& out);
};
