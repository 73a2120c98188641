#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace dsp
{
// Runs a juce::ADSR a chunk at a time. An envelope whose last step left its value unchanged
// stays at that value until it is started, stopped or given new settings, so its steps need
// not be taken one by one.
struct EnvelopeHold
{
    bool held = false;
    bool hasLast = false;
    float last = 0.0f;
    bool lastActive = false;
    juce::ADSR::Parameters parameters{-1.0f, -1.0f, -1.0f, -1.0f};

    // Call when the envelope is started, stopped or reset.
    void forget()
    {
        held = false;
        hasLast = false;
    }

    // Passes the settings on even when unchanged: an envelope whose release no key-up started
    // (the MOD EG after the note has ended, or after a stop without tail-off) takes the release
    // rate of the settings, sustain / release time, and goes idle at once when that rate is 0.
    // Unchanged settings change nothing in the other stages, so a hold stays valid.
    void set (juce::ADSR& envelope, const juce::ADSR::Parameters& newParameters)
    {
        envelope.setParameters (newParameters);

        if (parameters.attack == newParameters.attack && parameters.decay == newParameters.decay &&
            parameters.sustain == newParameters.sustain && parameters.release == newParameters.release)
            return;

        parameters = newParameters;
        forget();
    }

    // Fills `out` with the envelope's next `count` steps; returns how many were taken: fewer when
    // `endsNote` and the envelope went idle (the step that went idle is the last).
    int run (juce::ADSR& envelope, float* out, int count, bool endsNote)
    {
        int i = 0;
        while (i < count && !held)
        {
            const float value = envelope.getNextSample();
            const bool active = envelope.isActive();
            out[i++] = value;
            if (endsNote && !active)
                return i;

            // The step is a function of the envelope's value and stage alone, and no stage change
            // leaves the value as it was: an unchanged step repeats until the envelope is touched.
            if (hasLast && value == last && active == lastActive)
                held = true;
            last = value;
            lastActive = active;
            hasLast = true;
        }

        // A held amp EG is active: a step that goes idle ends the note before it could be held.
        for (; i < count; ++i)
            out[i] = last;
        return count;
    }
};
} // namespace dsp
