#include "prologue/ProloguePatch.h"

const int vpmTypeMap[16] = {0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 4, 5};

namespace
{
// Breakpoints of the prologue pitch curve: flat ends, a flat centre, steep outer segments.
constexpr int pitchPositions[10] = {0, 4, 356, 476, 492, 532, 548, 668, 1020, 1023};
constexpr float pitchCentsAt[10] = {-1200.0f, -1200.0f, -256.0f, -16.0f, 0.0f, 0.0f, 16.0f, 256.0f, 1200.0f, 1200.0f};
} // namespace

float ProloguePatch::pitchCents (int value)
{
    if (value >= 1024)
        return 1200.0f;

    int k = 1;
    while (k < 9 && value > pitchPositions[k])
        ++k;

    const float x0 = (float) pitchPositions[k - 1];
    const float y0 = pitchCentsAt[k - 1];
    const float product = ((float) value - x0) * (pitchCentsAt[k] - y0);
    return y0 + product / ((float) pitchPositions[k] - x0);
}

float ProloguePatch::bipolar (int value)
{
    if (value >= 492 && value <= 532)
        return 0.0f;

    // Widened first so that the distance of any int, however far out, is well defined.
    const auto wide = (juce::int64) value;
    const float d = (float) (wide < 492 ? wide - 492 : wide - 532);
    const float r = ((std::abs (d) * d) * 4641.0f) * 9.313225746154785e-10f;
    return juce::jlimit (-1.0f, 1.0f, r);
}
