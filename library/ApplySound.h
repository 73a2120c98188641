#pragma once

#include "engine/Processor.h"

// Making a bank program, a patch or a prologue program the current sound.
namespace library
{
// Every parameter but "master" to a new value (in its own units) or its default,
// each as one host gesture. valueFor returns false when the sound does not set it.
template <typename ValueFor>
void writeSoundParameters (Processor& processor, ValueFor&& valueFor)
{
    for (auto* base : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (base);
        if (parameter == nullptr || parameter->paramID == "master")
            continue;

        float value = 0.0f;
        const float normalised = valueFor (parameter->paramID, value) ? parameter->convertTo0to1 (value) : parameter->getDefaultValue();
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (normalised);
        parameter->endChangeGesture();
    }
}

// Tells the host that latency, parameter info and program changed.
void announceSoundChange (Processor& processor);
} // namespace library
