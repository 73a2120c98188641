#pragma once

// What the benchmarks of hostile inputs share: a scratch folder and the peak memory an
// operation takes.

#include <cstdlib>
#include <fstream>
#include <juce_core/juce_core.h>
#include <malloc.h>
#include <string>

namespace benchsupport
{
// A folder of the system's temporary folder, removed with its contents at the end.
struct ScratchFolder
{
    ScratchFolder()
    {
        auto pattern =
            juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tavu-bench-XXXXXX").getFullPathName().toStdString();
        if (::mkdtemp (pattern.data()) != nullptr)
            folder = juce::File (pattern);
    }

    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File folder;
};

// The growth of the process's peak resident memory (Linux's VmHWM, which writing 5 to
// /proc/self/clear_refs resets) while one lives: what an operation takes at its peak,
// beyond what the process already held. Blocks of 256 KiB and more come from mmap and go
// back when freed (glibc would otherwise raise that threshold after the first large free
// and keep such blocks in its heap), so the figure follows the operation's own allocations.
class PeakMemory
{
public:
    PeakMemory()
    {
        [[maybe_unused]] static const bool fixedThreshold = mallopt (M_MMAP_THRESHOLD, 262144) != 0;
        std::ofstream ("/proc/self/clear_refs") << "5";
        start = statusKilobytes ("VmRSS:");
    }

    double grownBytes() const { return 1024.0 * (double) (statusKilobytes ("VmHWM:") - start); }

private:
    static long statusKilobytes (const std::string& field)
    {
        std::ifstream status ("/proc/self/status");
        for (std::string word; status >> word;)
            if (word == field && status >> word)
                return std::atol (word.c_str());
        return 0;
    }

    long start = 0;
};
} // namespace benchsupport
