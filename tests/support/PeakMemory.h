#pragma once

// The most memory an operation takes, as the process's resident memory shows it (Linux):
// freed heap is given back and the peak reset when a PeakMemory is made, so its bytes()
// afterwards is the peak since then less the memory resident then. Shared by the tests
// and the benchmarks; header-only, on the C library alone.

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <malloc.h>

namespace testsupport
{
// A "kB" field of /proc/self/status (VmRSS, VmHWM), in bytes; 0 when it cannot be read.
inline size_t statusBytes (const char* field)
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

class PeakMemory
{
public:
    PeakMemory()
    {
        malloc_trim (0);
        // Writing 5 resets the peak (VmHWM) to the memory resident now.
        if (auto* refs = std::fopen ("/proc/self/clear_refs", "w"))
        {
            measurable = std::fputs ("5", refs) >= 0;
            measurable = std::fclose (refs) == 0 && measurable;
        }
        before = statusBytes ("VmRSS");
    }

    // False where the peak cannot be reset (then bytes() means nothing).
    bool isMeasurable() const { return measurable && before > 0; }

    size_t bytes() const
    {
        const auto peak = statusBytes ("VmHWM");
        return peak > before ? peak - before : 0;
    }

private:
    bool measurable = false;
    size_t before = 0;
};
} // namespace testsupport
