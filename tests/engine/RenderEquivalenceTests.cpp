// Renders fixed sounds and compares them with the reference renders in renders/: a change
// to the DSP that is meant to keep the sound must stay within the tolerance below.
// tavu_render_references writes the references again when a change of sound is intended.

#include "RenderCases.h"
#include "support/AllocationCounter.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace
{
// Error energy relative to the reference's, over the whole render and in every 25 ms window.
constexpr double toleranceDb = -80.0;

class RenderEquivalence : public testing::TestWithParam<rendercases::Case>
{
};

TEST_P (RenderEquivalence, MatchesTheReferenceRender)
{
    const auto& renderCase = GetParam();
    const auto file = rendercases::referenceFile (renderCase);
    const auto reference = rendercases::readReference (file);
    ASSERT_EQ (reference.getNumChannels(), 2) << "no readable reference render " << file.getFullPathName()
                                              << " (tavu_render_references writes it)";
    ASSERT_EQ (reference.getNumSamples(), renderCase.length) << file.getFullPathName();

    const auto rendered =
        rendercases::render (renderCase, [] (Processor& processor, juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
                             { EXPECT_NO_ALLOCATION (processor.processBlock (block, midi)); });

    // A reference of near silence would let any fault pass.
    EXPECT_GT (reference.getRMSLevel (0, 0, renderCase.length), 1.0e-3f) << renderCase.name;

    const auto difference = rendercases::compare (rendered, reference);
    EXPECT_LE (difference.wholeDb, toleranceDb) << renderCase.name;
    EXPECT_LE (difference.worstWindowDb, toleranceDb) << renderCase.name << ": window at sample " << difference.worstWindowStart;
    RecordProperty ("error_db", juce::String (difference.wholeDb, 1).toStdString());
}

TEST (RenderEquivalence, RendersAreRepeatable)
{
    const auto plainRun = [] (Processor& processor, juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
    { processor.processBlock (block, midi); };

    for (const auto* name : {"heaviest", "vpm-air2", "mono-glide"})
    {
        const auto& all = rendercases::cases();
        const auto renderCase =
            std::find_if (all.begin(), all.end(), [name] (const rendercases::Case& c) { return juce::String (c.name) == name; });
        ASSERT_NE (renderCase, all.end()) << "no render case named " << name;

        const auto first = rendercases::render (*renderCase, plainRun);
        const auto second = rendercases::render (*renderCase, plainRun);
        for (int c = 0; c < 2; ++c)
            EXPECT_TRUE (std::equal (first.getReadPointer (c), first.getReadPointer (c) + renderCase->length, second.getReadPointer (c)))
                << name << " channel " << c;
    }
}

std::string caseName (const testing::TestParamInfo<rendercases::Case>& info)
{
    return juce::String (info.param.name).replaceCharacter ('-', '_').toStdString();
}

INSTANTIATE_TEST_SUITE_P (Sounds, RenderEquivalence, testing::ValuesIn (rendercases::cases()), caseName);
} // namespace
