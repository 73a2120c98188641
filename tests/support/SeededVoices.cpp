/*
 * Replaces each Voice's noise seed and drift offset with values computed from its index alone, so
 * renders repeat across processors.
 */
#include "support/SeededVoices.h"

#include "engine/Processor.h"
#include "engine/Voice.h"

namespace testsupport
{
void seedVoices (Processor& processor)
{
    for (int i = 0; i < processor.engine.getNumVoices(); ++i)
        if (auto* voice = dynamic_cast<Voice*> (processor.engine.getVoice (i)))
        {
            voice->random.setSeed (0x5eed + 7919 * i);
            // The drift offset cycles through 16 steps from -0.9375 to 0.9375: i=1 gives 7/8 -
            // 0.9375 = -0.0625.
            voice->driftOffset = (float) ((i * 7) % 16) / 8.0f - 0.9375f;
        }
}
} // namespace testsupport
