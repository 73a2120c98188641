#include "engine/Processor.h"

juce::File Processor::chooserDirectory (bool, const juce::File&) const
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

bool Processor::rememberChooserDirectory (bool, const juce::File&, const juce::File&)
{
    return false;
}
