/*
 * Builds the parameter layout the processor's value tree state is created from, one parameter per
 * ID, each with its range, skew and default. Every other part of the plug-in finds these
 * parameters by their string IDs. Choices are stored as their index, so their list orders carry
 * meaning elsewhere. Parameters are added in a fixed order, and the host sees them in that order.
 */
#include "engine/Processor.h"

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

juce::ParameterID pid (const juce::String& id)
{
    // Every ID carries version hint 1.
    return {id, 1};
}

template <typename Parameter, typename... Args>
void add (Layout& layout, Args&&... args)
{
    // Forwards the arguments unchanged to the parameter's constructor, so each call below must
    // match one of that type's constructors.
    layout.add (std::make_unique<Parameter> (std::forward<Args> (args)...));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout Processor::layout()
{
    Layout layout;

    // Continuous float with interval 0; skew 1 is linear, below 1 favours the low end.
    auto addFloat = [&layout] (const char* id, const char* name, float minimum, float maximum, float defaultValue, float skew) {
        // Skew 0.3 on "cutoff" (20 to 18000 Hz) puts a mid slider at about 20 + 17980 ×
        // 0.5^(1/0.3) ≈ 1800 Hz rather than about 9000 Hz.
        add<juce::AudioParameterFloat> (layout, pid (id), name, juce::NormalisableRange<float> (minimum, maximum, 0.0f, skew),
                                        defaultValue);
    };

    add<juce::AudioParameterChoice> (layout, pid ("wave1"), "VCO 1 wave", juce::StringArray{"Saw", "Triangle", "Pulse"}, 0);
    add<juce::AudioParameterChoice> (layout, pid ("wave2"), "VCO 2 wave", juce::StringArray{"Saw", "Triangle", "Pulse"}, 0);

    // Makes oct1, tune1 and shape1, then the same three for VCO 2. Their IDs are built from the
    // digit.
    for (int n = 1; n <= 2; ++n)
    {
        const juce::String digit (n);
        add<juce::AudioParameterInt> (layout, pid ("oct" + digit), "VCO " + digit + " octave", -2, 2, 0);
        // The three-argument constructor gives these an interval of 0.01 and no skew.
        add<juce::AudioParameterFloat> (layout, pid ("tune" + digit), "VCO " + digit + " semitones", -12.0f, 12.0f, 0.0f);
        add<juce::AudioParameterFloat> (layout, pid ("shape" + digit), "VCO " + digit + " pulse width", 0.05f, 0.95f, 0.5f);
    }

    add<juce::AudioParameterChoice> (layout, pid ("mode"), "Voice mode", juce::StringArray{"Poly", "Mono"}, 0);
    addFloat ("depth", "Voice mode depth", 0.0f, 1.0f, 0.0f, 1.0f);
    addFloat ("glide", "Portamento (s)", 0.0f, 2.0f, 0.0f, 1.0f);
    addFloat ("keytrack", "Filter key tracking", 0.0f, 1.0f, 0.0f, 1.0f);
    addFloat ("egfilter", "MOD EG to cutoff (octaves)", -6.0f, 6.0f, 0.0f, 1.0f);
    addFloat ("egpitch", "MOD EG to pitch (semitones)", -24.0f, 24.0f, 0.0f, 1.0f);
    // The envelope times use skew 0.3, so short times get most of the knob's travel.
    addFloat ("mattack", "MOD Attack (s)", 0.001f, 5.0f, 0.02f, 0.3f);
    addFloat ("mdecay", "MOD Decay (s)", 0.005f, 5.0f, 0.5f, 0.3f);
    addFloat ("msustain", "MOD Sustain", 0.0f, 1.0f, 0.0f, 1.0f);
    addFloat ("mrelease", "MOD Release (s)", 0.005f, 10.0f, 0.7f, 0.3f);
    addFloat ("lforate", "LFO rate (Hz)", 0.01f, 20.0f, 1.0f, 0.4f);
    addFloat ("lfoamount", "LFO amount", 0.0f, 1.0f, 0.0f, 1.0f);
    add<juce::AudioParameterChoice> (layout, pid ("lfodest"), "LFO destination", juce::StringArray{"Pitch", "Pulse width", "Cutoff"}, 0);
    addFloat ("osc1", "VCO 1", 0.0f, 1.0f, 0.7f, 1.0f);
    addFloat ("osc2", "VCO 2", 0.0f, 1.0f, 0.6f, 1.0f);
    addFloat ("detune", "VCO 2 detune (cents)", -30.0f, 30.0f, 5.0f, 1.0f);
    addFloat ("drift", "Analog drift (cents)", 0.0f, 10.0f, 2.0f, 1.0f);
    addFloat ("cutoff", "Filter cutoff (Hz)", 20.0f, 18000.0f, 3500.0f, 0.3f);
    addFloat ("resonance", "Resonance", 0.0f, 1.0f, 0.15f, 1.0f);
    addFloat ("attack", "Attack (s)", 0.001f, 5.0f, 0.02f, 0.3f);
    addFloat ("decay", "Decay (s)", 0.005f, 5.0f, 0.5f, 0.3f);
    addFloat ("sustain", "Sustain", 0.0f, 1.0f, 0.7f, 1.0f);
    addFloat ("release", "Release (s)", 0.005f, 10.0f, 0.7f, 0.3f);
    addFloat ("chorus", "Symphonic ensemble depth", 0.0f, 1.0f, 0.0f, 1.0f);
    addFloat ("time", "Ping-pong time (s)", 0.02f, 2.0f, 0.35f, 1.0f);
    addFloat ("feedback", "Ping-pong feedback", 0.0f, 0.85f, 0.3f, 1.0f);
    addFloat ("delay", "Ping-pong depth", 0.0f, 0.6f, 0.0f, 1.0f);
    addFloat ("master", "Master", 0.0f, 1.0f, 0.7f, 1.0f);
    // Index 1, "IMPORT WAV", is the value the voices test for (block.engine == 1) and the one
    // handleAsyncUpdate writes after a WAV loads.
    add<juce::AudioParameterChoice> (layout, pid ("userengine"), "USER engine", juce::StringArray{"INTERNAL VPM", "IMPORT WAV"}, 0);
    // The eight names are in the same order as the vpmTypes rows in UserOscillator.cpp, which the
    // voices index by this choice.
    add<juce::AudioParameterChoice> (layout, pid ("usertype"), "USER VPM type",
                                     juce::StringArray{"Sin 1", "Sin 2 Feedback", "Sin 3", "Sin 4", "Fat 1", "Fat 2", "Air 1", "Air 2"}, 0);
    addFloat ("userlevel", "USER level", 0.0f, 1.0f, 0.0f, 1.0f);
    addFloat ("usertune", "USER tune (semitones)", -24.0f, 24.0f, 0.0f, 1.0f);
    addFloat ("usershape", "USER VPM Shape", 0.0f, 1.0f, 0.3f, 1.0f);
    // Index 1, "Sample", turns on sample playback in prepareUserBlock. Index 0 plays the WAV as a
    // wavetable.
    add<juce::AudioParameterChoice> (layout, pid ("importmode"), "USER import mode", juce::StringArray{"Wavetable", "Sample"}, 0);
    // Index 0 uses the whole WAV as one frame. Index k from 1 to 4 gives 128 << k samples, for
    // example 3 → 1024.
    add<juce::AudioParameterChoice> (layout, pid ("cycle"), "Wavetable cycle length",
                                     juce::StringArray{"Single cycle (whole WAV)", "256", "512", "1024", "2048"}, 0);
    addFloat ("scan", "Wavetable position", 0.0f, 1.0f, 0.0f, 1.0f);
    add<juce::AudioParameterInt> (layout, pid ("root"), "Sample root MIDI note", 0, 127, 60);
    addFloat ("samplestart", "Sample start", 0.0f, 1.0f, 0.0f, 1.0f);
    addFloat ("loopstart", "Sample loop start", 0.0f, 1.0f, 0.0f, 1.0f);
    // Defaults to 1 so the loop ends at the buffer's end. prepareUserBlock keeps it at least two
    // samples past the loop start.
    addFloat ("loopend", "Sample loop end", 0.0f, 1.0f, 1.0f, 1.0f);
    add<juce::AudioParameterBool> (layout, pid ("loop"), "Sample loop", false);
    add<juce::AudioParameterChoice> (layout, pid ("lfowave"), "LFO wave", juce::StringArray{"Sine", "Triangle", "Saw", "Pulse"}, 0);
    addFloat ("wheelcutoff", "Mod wheel to cutoff (octaves)", 0.0f, 6.0f, 3.0f, 1.0f);
    // Off or on reads as 0 or 1 in the raw value. The audio callback tests it against 0.5.
    add<juce::AudioParameterBool> (layout, pid ("chorusenabled"), "Symphonic enabled", true);
    add<juce::AudioParameterBool> (layout, pid ("delayenabled"), "Delay enabled", true);

    return layout;
}
