#include "engine/Processor.h"

bool Processor::openFactory (int, bool)
{
    return false;
}

bool Processor::openNativeBank (const juce::var&, const juce::String&, int, bool)
{
    mediaStore.message ("Invalid TAVU bank");
    return false;
}

bool Processor::applyNative (int)
{
    return false;
}
