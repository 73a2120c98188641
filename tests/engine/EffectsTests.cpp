/*
 * Tests for PingPongDelay and SymphonicEnsemble, driven directly on stereo buffers, plus one check
 * through a Rig-driven Processor. The helpers build an impulse or seeded noise buffer, compare
 * buffers sample by sample, and feed a long buffer through an effect in blockSize views, checking
 * each call for allocation. The tests read effect fields such as buffer, delaySamples, lfoPhase
 * and writeIndex directly, so they depend on what those fields hold.
 */
#include "EngineTestSupport.h"

using namespace enginetest;

namespace
{
// All samples are zero except the first of each channel, and left and right are set separately so
// an echo crossing sides can be traced.
juce::AudioBuffer<float> impulse (int length, float left, float right)
{
    juce::AudioBuffer<float> buffer (2, length);
    buffer.clear();
    buffer.setSample (0, 0, left);
    buffer.setSample (1, 0, right);
    return buffer;
}

juce::AudioBuffer<float> noise (int length)
{
    // The fixed seed gives the same noise on every call, uniform in [-1, 1).
    juce::Random random (7);
    juce::AudioBuffer<float> buffer (2, length);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < length; ++n)
            buffer.setSample (c, n, random.nextFloat() * 2.0f - 1.0f);
    return buffer;
}

// Only the first two channels and the length of `a` are compared, so `b` must be at least as
// large.
bool equal (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < a.getNumSamples(); ++n)
            if (a.getSample (c, n) != b.getSample (c, n))
                return false;
    return true;
}

// Runs the effect over a long buffer in blocks, as the processor does.
template <typename Process>
void inBlocks (juce::AudioBuffer<float>& io, Process&& process)
{
    for (int start = 0; start < io.getNumSamples(); start += blockSize)
    {
        const int n = juce::jmin (blockSize, io.getNumSamples() - start);
        // The view points into io's own memory, so the effect's output lands in io; the last block
        // is shorter, for example 12000 samples end with 224 after 23 full blocks.
        juce::AudioBuffer<float> view (io.getArrayOfWritePointers(), 2, start, n);
        EXPECT_NO_ALLOCATION (process (view));
    }
}

// 0.0625 is a power of two, so the float holds it exactly and the delay falls on whole samples.
constexpr float exactTime = 0.0625f; // 3000 samples at 48 kHz
constexpr int delay = 3000;
} // namespace

TEST (PingPongDelay, ImpulseEchoesAlternateSides)
{
    PingPongDelay pingPong;
    pingPong.prepare (rate, exactTime);
    // The line length does not follow the requested time: at 62.5 ms it is still 96004 samples.
    EXPECT_EQ (pingPong.buffer.getNumSamples(), 96004);

    auto io = impulse (4 * delay, 1.0f, 0.0f);
    // Feedback 0.5 and depth 0.6: the left impulse echoes 0.3 on the left at one delay, then
    // halves and changes side each time, 0.15 right, then 0.075 left.
    inBlocks (io, [&] (auto& b) { pingPong.process (b, exactTime, 0.5f, 0.6f); });

    EXPECT_FLOAT_EQ (io.getSample (0, 0), 1.0f);
    EXPECT_FLOAT_EQ (io.getSample (0, delay), 0.3f);
    EXPECT_FLOAT_EQ (io.getSample (1, 2 * delay), 0.15f);
    EXPECT_FLOAT_EQ (io.getSample (0, 3 * delay), 0.075f);

    // Nothing else sounds between the echoes.
    float rest = 0.0f;
    // Every sample off a multiple of the delay must be exactly zero, which holds only if the
    // whole-sample delay is read without smearing into neighbours.
    for (int c = 0; c < 2; ++c)
        for (int n = 1; n < io.getNumSamples(); ++n)
            if (n % delay != 0)
                rest = juce::jmax (rest, std::abs (io.getSample (c, n)));
    EXPECT_EQ (rest, 0.0f);
    // Each echo sounds on one side only.
    EXPECT_EQ (io.getSample (1, delay), 0.0f);
    EXPECT_EQ (io.getSample (0, 2 * delay), 0.0f);
}

struct DelayLimitCase
{
    float feedback;
    float depth;
    float firstEcho;
    float secondEcho;
};

TEST (PingPongDelay, FeedbackAndDepthAreLimited)
{
    // Depth 0.8 gives the same echo as 0.6; feedback 1.0 gives a ratio of 0.85; negative feedback
    // leaves no second echo; negative depth leaves no echo.
    const DelayLimitCase cases[]{
        {0.5f, 0.8f, 0.3f, 0.15f},
        {1.0f, 0.6f, 0.3f, 0.3f * 0.85f},
        {-0.5f, 0.6f, 0.3f, 0.0f},
        {0.5f, -0.1f, 0.0f, 0.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.feedback) + " / " + juce::String (c.depth));
        PingPongDelay pingPong;
        pingPong.prepare (rate, exactTime);
        auto io = impulse (3 * delay, 1.0f, 0.0f);
        inBlocks (io, [&] (auto& b) { pingPong.process (b, exactTime, c.feedback, c.depth); });
        EXPECT_FLOAT_EQ (io.getSample (0, delay), c.firstEcho);
        EXPECT_FLOAT_EQ (io.getSample (1, 2 * delay), c.secondEcho);
    }
}

TEST (PingPongDelay, DepthZeroPassesTheInputButKeepsWritingTheLine)
{
    PingPongDelay pingPong;
    pingPong.prepare (rate, exactTime);
    const auto input = noise (delay);
    auto io = input;
    inBlocks (io, [&] (auto& b) { pingPong.process (b, exactTime, 0.5f, 0.0f); });
    EXPECT_TRUE (equal (io, input));
    // The line still holds the input, so raising the depth later finds history already written.
    EXPECT_GT (pingPong.buffer.getMagnitude (0, 0, delay), 0.0f);
}

TEST (PingPongDelay, TimeIsLimitedToTheLine)
{
    PingPongDelay pingPong;
    pingPong.prepare (rate, 2.0f);
    // 2 s at 48 kHz is 96000 samples; 5 s is held at 96002, 0.02 s passes unchanged as 960
    // samples, and 0 s is raised to 1 sample.
    EXPECT_EQ (pingPong.delaySamples, 96000.0);
    pingPong.reset (5.0f);
    EXPECT_EQ (pingPong.delaySamples, 96002.0);
    pingPong.reset (0.02f);
    // The time arrives as a float, so the expected value widens 0.02f rather than the double 0.02.
    EXPECT_DOUBLE_EQ (pingPong.delaySamples, rate * (double) 0.02f);
    pingPong.reset (0.0f);
    EXPECT_EQ (pingPong.delaySamples, 1.0);
}

TEST (PingPongDelay, TimeChangeGlidesWithFiftyMillisecondConstant)
{
    PingPongDelay pingPong;
    pingPong.prepare (rate, exactTime);
    juce::AudioBuffer<float> io (2, 2400); // 50 ms
    io.clear();
    // The target doubles the time to 6000 samples; with feedback and depth at zero only the time
    // tracking is under test.
    inBlocks (io, [&] (auto& b) { pingPong.process (b, 2.0f * exactTime, 0.0f, 0.0f); });
    // After 50 ms the delay has covered 1 - 1/e of the 3000-sample gap, about 1896 samples, as a
    // first-order glide would.
    EXPECT_NEAR ((pingPong.delaySamples - delay) / delay, 1.0 - std::exp (-1.0), 1.0e-9);
}

TEST (SymphonicEnsemble, DepthZeroPassesTheInputAndKeepsRunning)
{
    SymphonicEnsemble ensemble;
    ensemble.prepare (rate);
    EXPECT_EQ (ensemble.buffer.getNumSamples(), 2404);

    const auto input = noise (4096);
    auto io = input;
    inBlocks (io, [&] (auto& b) { ensemble.process (b, 0.0f); });
    EXPECT_TRUE (equal (io, input));
    // The LFO keeps advancing at depth zero, 2π / rate per sample, about 0.536 rad after 4096
    // samples.
    EXPECT_NEAR (ensemble.lfoPhase, 4096 * juce::MathConstants<double>::twoPi / rate, 1.0e-9);
    // The write index wraps at the line length: 4096 % 2404 = 1692.
    EXPECT_EQ (ensemble.writeIndex, 4096 % 2404);
    EXPECT_GT (ensemble.buffer.getMagnitude (0, 0, 2404), 0.0f);
}

TEST (SymphonicEnsemble, FullDepthMixesFortyPercentDryWithTapsWithinTheirSwing)
{
    SymphonicEnsemble ensemble;
    ensemble.prepare (rate);
    auto io = impulse (2048, 1.0f, 1.0f);
    inBlocks (io, [&] (auto& b) { ensemble.process (b, 1.0f); });

    EXPECT_FLOAT_EQ (io.getSample (0, 0), 0.4f);
    EXPECT_FLOAT_EQ (io.getSample (1, 0), 0.4f);

    // Every echo of the impulse lies between 8.65 ms and 25.35 ms, and the wet taps add up to 0.6.
    const int earliest = (int) std::floor (0.00865 * rate);
    const int latest = (int) std::ceil (0.02535 * rate) + 1;
    bool sidesDiffer = false;
    for (int c = 0; c < 2; ++c)
    {
        double wet = 0.0;
        for (int n = 1; n < io.getNumSamples(); ++n)
        {
            const float x = io.getSample (c, n);
            if (n < earliest || n > latest)
            {
                EXPECT_EQ (x, 0.0f) << c << " at " << n;
            }
            wet += x;
            // The two channels' taps must differ somewhere.
            sidesDiffer = sidesDiffer || x != io.getSample (1 - c, n);
        }
        // The moving read positions stretch the taps slightly, so the sum is near, not at, 0.6.
        EXPECT_NEAR (wet, 0.6, 0.01);
    }
    EXPECT_TRUE (sidesDiffer);
}

TEST (SymphonicEnsemble, ModulationTimeWrapsAfterTenThousandSeconds)
{
    SymphonicEnsemble ensemble;
    ensemble.prepare (rate);
    // 62831.85... is 2π x 10000; starting half a step below it, two steps end at exactly one step,
    // so the crossing restarts the phase from zero instead of keeping the overshoot.
    ensemble.lfoPhase = 62831.853071795864 - 0.5 * juce::MathConstants<double>::twoPi / rate;
    juce::AudioBuffer<float> io (2, 2);
    io.clear();
    ensemble.process (io, 0.5f);
    EXPECT_NEAR (ensemble.lfoPhase, juce::MathConstants<double>::twoPi / rate, 1.0e-12);
}

TEST (Effects, UnpreparedEffectsPassAudioThrough)
{
    const auto input = noise (blockSize);
    auto io = input;

    // Default-constructed effects that were never prepared must pass audio unchanged without
    // allocating, both before and after reset.
    SymphonicEnsemble ensemble;
    PingPongDelay pingPong;
    EXPECT_NO_ALLOCATION (ensemble.process (io, 1.0f));
    EXPECT_NO_ALLOCATION (pingPong.process (io, 0.3f, 0.8f, 0.6f));
    pingPong.reset (0.3f);
    ensemble.reset();
    EXPECT_NO_ALLOCATION (ensemble.process (io, 1.0f));
    EXPECT_NO_ALLOCATION (pingPong.process (io, 0.3f, 0.8f, 0.6f));
    EXPECT_TRUE (equal (io, input));
}

TEST (Effects, SwitchedOffDelayKeepsReceivingAndSwitchedOnPlaysItsEchoes)
{
    Rig rig;
    rig.set ("chorusenabled", 0.0f);
    rig.set ("delayenabled", 0.0f);
    rig.set ("delay", 0.6f);
    rig.set ("time", 0.1f);
    // The pending reset clears the lines before the note, so any later echo comes from this note
    // alone.
    rig.processor->resetPending = true;
    rig.noteOn (1, 60);
    juce::AudioBuffer<float> note (2, blockSize);
    rig.render (blockSize, &note);
    const float level = note.getMagnitude (0, 0, blockSize);
    ASSERT_GT (level, 0.01f);
    // With tail-off disallowed the voices stop at once, leaving nothing to feed the delay.
    rig.processor->engine.allNotesOff (0, false);
    juce::AudioBuffer<float> silent (2, blockSize);
    rig.render (blockSize, &silent);
    // Only the DC blocker's fading memory of the note is left, far below it.
    EXPECT_LT (silent.getMagnitude (0, 0, blockSize), level * 0.001f);

    // The echoes written while the delay was switched off come back within a second above 0.3 of
    // the note's level.
    rig.set ("delayenabled", 1.0f);
    juce::AudioBuffer<float> out (2, (int) rate);
    rig.render ((int) rate, &out);
    EXPECT_GT (out.getMagnitude (0, 0, (int) rate), level * 0.3f);
}
