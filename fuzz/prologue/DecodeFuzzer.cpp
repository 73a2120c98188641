#include "FuzzAssertions.h"
#include "prologue/ProloguePatch.h"
#include "support/PrivateFolder.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
void check (bool condition)
{
    if (!condition)
        __builtin_trap();
}

void decodeBoth (const juce::MemoryBlock& record)
{
    for (int timbre = -1; timbre <= 2; ++timbre)
    {
        ProloguePatch patch;
        juce::String error;

        if (ProloguePatch::decode (record, timbre, patch, error))
        {
            check (timbre == 0 || timbre == 1);
            check (patch.name.isNotEmpty() && patch.name == patch.name.trim());
            check (patch.values.size() == 38 || patch.values.size() == 40);
            check (patch.report.startsWith (patch.name));
            for (const auto& [id, value] : patch.values)
                check (std::isfinite (value));
        }
        else
        {
            check (error.isNotEmpty());
            check (patch.values.empty() && patch.name.isEmpty() && patch.report.isEmpty());
        }
    }
}
} // namespace

// Decodes the input as it is, and again shaped into a record with both signatures so
// that the conversions are reached; the curves also get every 32-bit value the input holds.
extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

// Decoding reads no file; the private folder keeps it that way should it ever look.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // No JUCE assertion is expected on any record.
    fuzzsupport::expectAssertions ({});
    testsupport::isolateProcess ("fuzz-decode");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    decodeBoth (juce::MemoryBlock (data, size));

    juce::MemoryBlock shaped (336, true);
    shaped.copyFrom (data, 0, std::min<std::size_t> (size, 336));
    shaped.copyFrom ("PROG", 0, 4);
    shaped.copyFrom ("PRED", 332, 4);
    decodeBoth (shaped);

    for (std::size_t i = 0; i + 4 <= size; i += 4)
    {
        int value;
        std::memcpy (&value, data + i, sizeof (value));
        const float cents = ProloguePatch::pitchCents (value);
        const float amount = ProloguePatch::bipolar (value);
        check (cents >= -1200.0f && cents <= 1200.0f);
        check (amount >= -1.0f && amount <= 1.0f);
    }

    return 0;
}
