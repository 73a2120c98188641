#include "EngineTestSupport.h"
#include "engine/Voice.h"

#include <map>

using namespace enginetest;

namespace
{
constexpr int newNote = 90;

struct StealCase
{
    const char* what;
    int unisonNotes;       // held first, two voices each
    int singleNotes;       // then held with unison off, one voice each
    int expectedOldVoices; // old voices still sounding after the new unison note
    bool wholeNotesStolen; // no unison note is left with one of its two voices
};

const StealCase stealCases[]{
    {"4 unison notes: 8 voices, two free", 4, 0, 8, true},
    {"8 single notes: 8 voices, two free", 0, 8, 8, true},
    {"7 unison notes and 1 single note: 15 voices, one free", 7, 1, 14, false},
    {"8 unison notes: all 16 voices", 8, 0, 14, true},
    {"16 single notes, then unison on: all 16 voices", 0, 16, 14, true},
};

// Voices sounding per note, counting only voices that are not in their release.
std::map<int, std::vector<Voice*>> voicesByNote (Processor& processor)
{
    std::map<int, std::vector<Voice*>> result;
    for (int i = 0; i < processor.engine.getNumVoices(); ++i)
        if (auto* voice = dynamic_cast<Voice*> (processor.engine.getVoice (i)); voice->isVoiceActive() && voice->isKeyDown())
            result[voice->getCurrentlyPlayingNote()].push_back (voice);
    return result;
}
} // namespace

TEST (Engine, UnisonNoteGetsTwoVoicesAndNeverStealsItsOwn)
{
    for (const auto& c : stealCases)
    {
        SCOPED_TRACE (c.what);
        Rig rig;
        rig.set ("depth", 0.5f);
        for (int n = 0; n < c.unisonNotes; ++n)
            rig.noteOn (1, 60 + n);
        rig.render (16);

        rig.set ("depth", 0.0f);
        for (int n = 0; n < c.singleNotes; ++n)
            rig.noteOn (1, 40 + n);
        rig.render (16);
        ASSERT_EQ (rig.activeVoices(), 2 * c.unisonNotes + c.singleNotes);

        const auto before = voicesByNote (*rig.processor);
        const int lowest = before.begin()->first;
        const int highest = before.rbegin()->first;

        rig.set ("depth", 0.5f);
        rig.noteOn (1, newNote);
        rig.render (16);

        auto after = voicesByNote (*rig.processor);
        ASSERT_EQ (after[newNote].size(), 2u) << "the new note plays both its voices";
        const auto* first = after[newNote][0];
        const auto* second = after[newNote][1];
        EXPECT_FLOAT_EQ (juce::jmin (first->unisonCents, second->unisonCents), -10.0f);
        EXPECT_FLOAT_EQ (juce::jmax (first->unisonCents, second->unisonCents), 10.0f);

        int oldVoices = 0;
        for (const auto& [heldNote, voices] : after)
        {
            if (heldNote == newNote)
                continue;
            oldVoices += (int) voices.size();
            const bool unisonNote = heldNote >= 60;
            if (c.wholeNotesStolen && unisonNote)
            {
                EXPECT_EQ (voices.size(), 2u) << "note " << heldNote << " lost one of its two voices";
            }
        }
        EXPECT_EQ (oldVoices, c.expectedOldVoices) << "the new note's voices come from free voices first, then from old notes";
        EXPECT_EQ (rig.activeVoices(), c.expectedOldVoices + 2);

        // The lowest and the highest held notes are kept.
        EXPECT_EQ (after.count (lowest), 1u);
        EXPECT_EQ (after.count (highest), 1u);
    }
}

// A run of unison notes over a full engine keeps every note whole.
TEST (Engine, UnisonNotesStealWholeOldNotes)
{
    Rig rig;
    rig.set ("depth", 0.5f);
    for (int n = 0; n < 24; ++n)
    {
        rig.noteOn (1, 40 + n);
        rig.render (16);
        const auto held = voicesByNote (*rig.processor);
        for (const auto& [heldNote, voices] : held)
            EXPECT_EQ (voices.size(), 2u) << "after note " << 40 + n << ", note " << heldNote;
        EXPECT_EQ (held.size(), (size_t) juce::jmin (n + 1, 8));
    }
}
