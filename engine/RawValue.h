#pragma once

#include <atomic>
#include <cmath>

// A parameter's raw value as the audio side takes it, once per block or note. JUCE keeps
// whatever a host or a restored state wrote into a parameter, NaN and infinities included;
// such a value reads as 0 here, where every voice and effect path stays finite (times,
// rates and the cutoff are limited further on), so that it never reaches filter or delay
// state, which would keep it for good.
inline float rawValue (const std::atomic<float>& raw) noexcept
{
    const float value = raw.load();
    return std::isfinite (value) ? value : 0.0f;
}
