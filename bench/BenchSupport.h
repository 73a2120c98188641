#pragma once

// What the benchmarks of hostile inputs share: a scratch folder and the peak memory an
// operation takes.

#include "support/PeakMemory.h"

#include <cstdlib>
#include <juce_core/juce_core.h>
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

// The peak memory an operation takes (shared with the tests).
using testsupport::PeakMemory;
} // namespace benchsupport
