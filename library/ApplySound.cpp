/*
 * Defines the single host display update that bank and patch loaders send after writing a new
 * sound.
 */
#include "library/ApplySound.h"

namespace library
{
void announceSoundChange (Processor& processor)
{
    processor.updateHostDisplay (
        juce::AudioProcessor::ChangeDetails().withLatencyChanged (true).withParameterInfoChanged (true).withProgramChanged (true));
}
} // namespace library
