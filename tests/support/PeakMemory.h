#pragma once

// The most memory an operation takes, as the process's resident memory shows it (Linux):
// the growth of the peak (VmHWM, which writing 5 to /proc/self/clear_refs resets) while
// a PeakMemory lives, beyond what the process held when it was made. Blocks of 256 KiB
// and more come from mmap and go back when freed (glibc would otherwise raise that
// threshold after the first large free and keep such blocks in its heap), and freed heap
// is given back first, so the figure follows the operation's own allocations. Shared by
// the tests and the benchmarks; header-only, on the C library alone.

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <malloc.h>

namespace testsupport
{
class PeakMemory
{
public:
    PeakMemory()
    {
        [[maybe_unused]] static const bool fixedThreshold = mallopt (M_MMAP_THRESHOLD, 262144) != 0;
        malloc_trim (0);
        if (auto* refs = std::fopen ("/proc/self/clear_refs", "w"))
        {
            measurable = std::fputs ("5", refs) >= 0;
            measurable = std::fclose (refs) == 0 && measurable;
        }
        start = statusBytes ("VmRSS");
    }

    // False where the peak cannot be reset (then grownBytes() means nothing).
    bool isMeasurable() const { return measurable && start > 0; }

    double grownBytes() const
    {
        const auto peak = statusBytes ("VmHWM");
        return peak > start ? (double) (peak - start) : 0.0;
    }

private:
    // A "kB" field of /proc/self/status, in bytes; 0 when it cannot be read.
    static size_t statusBytes (const char* field)
    {
        size_t kilobytes = 0;
        if (auto* status = std::fopen ("/proc/self/status", "r"))
        {
            char line[256];
            const auto length = std::strlen (field);
            while (std::fgets (line, sizeof (line), status) != nullptr)
                if (std::strncmp (line, field, length) == 0 && line[length] == ':')
                    std::sscanf (line + length + 1, "%zu", &kilobytes);
            std::fclose (status);
        }
        return kilobytes * 1024;
    }

    bool measurable = false;
    size_t start = 0;
};
} // namespace testsupport
