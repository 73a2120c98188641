#include "common/RegularFile.h"

#include <algorithm>

#if !JUCE_WINDOWS
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
#if !JUCE_WINDOWS
bool isRegularWithin (const struct stat& info, juce::int64 maximumBytes)
{
    return S_ISREG (info.st_mode) && (juce::int64) info.st_size <= maximumBytes;
}

struct Descriptor
{
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }

    int fd = -1;
};
#endif

// Reads at most limit bytes; wholeFile asks for one byte more, to tell a file that holds
// more than maximumBytes (however small its reported size) from one that fits.
bool readBounded (const juce::File& file, juce::int64 maximumBytes, juce::int64 limit, bool wholeFile, juce::MemoryBlock& out)
{
    if (maximumBytes < 0 || limit < 0 || !juce::File::isAbsolutePath (file.getFullPathName()))
        return false;

#if JUCE_WINDOWS
    if (!file.existsAsFile() || file.getSize() > maximumBytes)
        return false;

    juce::FileInputStream stream (file);
    if (!stream.openedOk())
        return false;

    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock (bytes, (ssize_t) limit);
#else
    const auto* path = file.getFullPathName().toRawUTF8();

    struct stat info;
    if (::stat (path, &info) != 0 || !isRegularWithin (info, maximumBytes))
        return false;

    // Should the path have become a named pipe since the check, the open does not wait
    // for a writer; the descriptor is checked again before anything is read.
    Descriptor descriptor;
    descriptor.fd = ::open (path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor.fd < 0 || ::fstat (descriptor.fd, &info) != 0 || !isRegularWithin (info, maximumBytes))
        return false;

    juce::MemoryBlock bytes (juce::jmin ((size_t) limit, (size_t) info.st_size + 1));
    size_t total = 0;

    while ((juce::int64) total < limit)
    {
        if (total == bytes.getSize())
            bytes.setSize (juce::jmin ((size_t) limit, juce::jmax ((size_t) 4096, 2 * bytes.getSize())));

        const auto got = ::read (descriptor.fd, static_cast<char*> (bytes.getData()) + total, bytes.getSize() - total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        total += (size_t) got;
    }

    bytes.setSize (total);
#endif

    if (wholeFile && (juce::int64) bytes.getSize() > maximumBytes)
        return false;

    out = std::move (bytes);
    return true;
}
} // namespace

bool RegularFile::read (const juce::File& file, juce::int64 maximumBytes, juce::MemoryBlock& out)
{
    return readBounded (file, maximumBytes, maximumBytes + 1, true, out);
}

bool RegularFile::readStart (const juce::File& file, juce::int64 maximumBytes, size_t count, juce::MemoryBlock& out)
{
    return readBounded (file, maximumBytes, juce::jmin ((juce::int64) count, maximumBytes), false, out);
}
