/*
 * Applies a decoded prologue program to the running processor and returns the stored import
 * report. importPrologue reads the patch first; on failure it posts the error and changes nothing
 * else. On success it stops pending sample loads, silences notes, sets every ranged parameter
 * except "master", stores the name and report in the state tree under stateLock, and tells the
 * host. importReport reads the stored report under the same lock and passes it through
 * englishReport, which both bounds its length and turns known French phrases into English.
 */
#include "engine/Processor.h"
#include "prologue/ProloguePatch.h"

#include <string>
#include <string_view>

bool Processor::importPrologue (const juce::File& file, int timbre, int programIndex)
{
    ProloguePatch patch;
    juce::String error;
    if (!ProloguePatch::read (file, timbre, patch, error, programIndex))
    {
        // Nothing in the processor changes on this path.
        mediaStore.message (error);
        return false;
    }

    // Nothing of the old sound may arrive later: neither a WAV still loading nor the
    // parameter update that follows a finished load.
    threadPool.removeAllJobs (true, -1);
    // Jobs are removed and waited for with no time limit before the pending update is cancelled,
    // so an update a job triggers while finishing is cancelled too.
    cancelPendingUpdate();
    engine.allNotesOff (0, false);
    mediaStore.publish (nullptr);

    // Every ranged parameter other than "master" is set: one the patch names gets its value, any
    // other returns to its default, so nothing of the previous sound remains in the parameters.
    for (auto* parameter : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || ranged->getParameterID() == "master")
            continue;

        const auto found = patch.values.find (ranged->getParameterID());
        // Patch values are in the parameter's own units and go through its range to 0..1; the
        // default is already normalised.
        const float value = found != patch.values.end() ? ranged->convertTo0to1 (found->second) : ranged->getDefaultValue();

        // Each change sits in its own gesture so a host records it as one edit.
        ranged->beginChangeGesture();
        ranged->setValueNotifyingHost (value);
        ranged->endChangeGesture();
    }

    {
        // The same lock guards the reads in importReport.
        const juce::ScopedLock guard (stateLock);
        // The imported program carries no author or category, so old ones are cleared.
        apvts.state.setProperty ("patchAuthor", juce::String(), nullptr);
        apvts.state.setProperty ("patchCategory", juce::String(), nullptr);
        apvts.state.setProperty ("importedName", patch.name, nullptr);
        apvts.state.setProperty ("importReport", patch.report, nullptr);
    }

    mediaStore.message (patch.name + " imported (Main) - see REPORT");
    // Release ordering makes the writes above visible to a thread that reads true with acquire
    // ordering.
    resetPending.store (true, std::memory_order_release);

    updateHostDisplay (juce::AudioProcessor::ChangeDetails{}
                           .withLatencyChanged (true)
                           .withParameterInfoChanged (true)
                           .withProgramChanged (true)
                           .withNonParameterStateChanged (false));
    return true;
}

juce::String Processor::importReport()
{
    juce::String stored;
    {
        const juce::ScopedLock guard (stateLock);
        // A state without the property yields the fallback text.
        stored = apvts.state.getProperty ("importReport", "No Prologue program has been imported.").toString();
    }
    // The stored text may come from a restored state, so it is bounded and translated each time it
    // is read.
    return englishReport (stored);
}

juce::String englishReport (juce::String text)
{
    // Reports stored by earlier versions were written in French. The order matters:
    // the two list headers come last so that the longer phrases holding them match first.
    static const char* const replacements[][2] = {
        {"Unison/Chord remplace par Poly.", "Unison/Chord replaced with Poly."},
        {"Shape du VCO ", "VCO "},
        {" non pulse non reproduit.", " non-pulse Shape is not reproduced."},
        {"Pitch EG applique a toutes les sources ; cible d'origine non conservee.",
         "Pitch EG affects all sources; the original target is not preserved."},
        {"LFO rapide limite a 20 Hz.", "Fast LFO limited to 20 Hz."},
        {"LFO BPM traduit en vitesse libre approximative.", "Tempo-synced LFO converted to an approximate free-running rate."},
        {"Type VPM remplace par un algorithme TAVU approchant.", "VPM type replaced with an approximate TAVU algorithm."},
        {"Moteur VPM et parametres avances approches.", "VPM engine and advanced parameters are approximations."},
        {"Source Noise non reprise : niveau USER mis a zero.", "Noise source is not supported: USER level set to zero."},
        {"Oscillateur utilisateur Korg absent : niveau USER mis a zero.", "Korg user oscillator is unavailable: USER level set to zero."},
        {"Ensemble traduit vers le symphonique TAVU.", "Ensemble mapped to the TAVU symphonic effect."},
        {"Chorus/Ensemble traduits vers le symphonique ; vitesse et sous-type non repris.",
         "Chorus/Ensemble mapped to the symphonic effect; original rate and subtype are not preserved."},
        {"Effet de modulation non pris en charge, desactive.", "Unsupported modulation effect disabled."},
        {"Delay ping-pong TAVU : temps approche, feedback fixe a 0,3, sous-type/BPM non repris.",
         "TAVU ping-pong delay: approximate time, feedback set to 0.3; original subtype and tempo sync are not preserved."},
        {"Reverberation non reprise (aucune reverb dans TAVU DUVE).", "Reverb is not supported (TAVU DUVE has no reverb)."},
        {"Synchronisation/Ring des VCO non reprise.", "VCO sync/ring modulation is not supported."},
        {"Cross modulation non reprise.", "Cross modulation is not supported."},
        {"Drive du filtre non repris.", "Filter drive is not supported."},
        {"Low Cut non repris.", "Low Cut is not supported."},
        {"Routage USER post-filtre non repris.", "Post-filter USER routing is not supported."},
        {"Arpegiateur non repris.", "Arpeggiator is not supported."},
        {"Un seul timbre importe : couches, splits et balance Main/Sub non reproduits.",
         "One timbre imported: layers, splits and Main/Sub balance are not reproduced."},
        {"Courbes de cutoff, enveloppes, LFO et niveaux approximatives ; ajuster a l'oreille.",
         "Cutoff, envelope, LFO and level curves are approximate; adjust by ear."},
        {"Niveau global, sensibilites, assignations, accordages speciaux et reglages avances non repris.",
         "Program level, sensitivities, assignments, special tuning and advanced settings are not preserved."},
        {"Repris : formes, octaves, pitch, mixer, filtre, deux ADSR, LFO, Poly/Mono, portamento et effets compatibles.",
         "Mapped: waveforms, octaves, pitch, mixer, filter, two ADSRs, LFO, Poly/Mono, portamento and supported effects."},
        {"Ecarts :", "Differences:"},
        {"Repris :", "Mapped:"},
    };

    // Cutting first bounds the conversion and every search below.
    if (text.length() > maxReportLength)
        text = text.substring (0, maxReportLength);

    // Each phrase is replaced in one pass that copies the text once, as juce::String::replace
    // would replace it (left to right, every occurrence, the search going on after the
    // inserted text), which copies the whole text again for each occurrence. The phrases are
    // plain ASCII, so they are found in the UTF-8 bytes as they are.
    std::string result = text.toStdString();
    // Reused for every phrase so its storage is kept between passes.
    std::string replaced;

    // Phrases are applied one after another to the result of the previous ones: "Shape du VCO 1
    // non pulse non reproduit." becomes "VCO 1 non pulse non reproduit." and then "VCO 1 non-pulse
    // Shape is not reproduced.".
    for (const auto& replacement : replacements)
    {
        const std::string_view french (replacement[0]);
        auto found = result.find (french);
        if (found == std::string::npos)
            continue;

        replaced.clear();
        std::size_t start = 0;
        // Searching goes on in the unchanged text after each match, so inserted English is never
        // searched again by the same phrase.
        for (; found != std::string::npos; found = result.find (french, start))
        {
            replaced.append (result, start, found - start);
            replaced.append (replacement[1]);
            start = found + french.size();
        }
        replaced.append (result, start, std::string::npos);
        // After the swap the next phrase searches the text with this one already replaced.
        result.swap (replaced);
    }

    // Built from the byte range, so the length comes from the string and not from a terminator.
    return juce::String (juce::CharPointer_UTF8 (result.data()), juce::CharPointer_UTF8 (result.data() + result.size()));
}
