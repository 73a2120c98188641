// The message thread that JUCE's Linux plug-in wrappers run while no host drives the
// event loop, compiled here from the header the wrappers compile (the patched copy in
// the build tree, see cmake/JucePatches.cmake), in a process that uses it as a plug-in
// does: the thread dispatches messages and timers, sleeps while there is nothing to
// dispatch, hands the loop to a host that drives it and takes it back, and stops at once.
#include <atomic>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

// clang-format off
// The wrapper header expects JUCE's headers before it (with the X11 ones, whose macros
// would clash with GoogleTest's names if they came first).
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "juce_audio_plugin_client/utility/juce_LinuxMessageThread.h"
// clang-format on

namespace
{
using Clock = std::chrono::steady_clock;

pid_t currentThreadId()
{
    return (pid_t) syscall (SYS_gettid);
}

// The thread that ran a callAsync posted now, or 0 if none ran within five seconds.
pid_t threadRunningMessages()
{
    auto ran = std::make_shared<std::atomic<pid_t>> (0);
    auto done = std::make_shared<juce::WaitableEvent>();
    juce::MessageManager::callAsync (
        [ran, done]
        {
            *ran = currentThreadId();
            done->signal();
        });
    done->wait (5000);
    return ran->load();
}

// How often the thread went to sleep so far (voluntary context switches).
long wakeUps (pid_t thread)
{
    std::ifstream status ("/proc/self/task/" + std::to_string (thread) + "/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("voluntary_ctxt_switches:", 0) == 0)
            return std::stol (line.substr (line.find (':') + 1));
    return -1;
}

// Wake-ups of the thread over one second without anything to dispatch.
long idleWakeUpsPerSecond (pid_t thread)
{
    const auto before = wakeUps (thread);
    std::this_thread::sleep_for (std::chrono::seconds (1));
    return wakeUps (thread) - before;
}

// Runs action, which should return at once; if it has not returned after five seconds
// a message is posted, which wakes a thread that sleeps in the event loop, so that a
// fault shows as a failure instead of a hang. Returns the seconds it took.
template <typename Action>
double secondsToRun (Action&& action)
{
    std::atomic<bool> finished{false};
    std::thread watchdog (
        [&finished]
        {
            const auto deadline = Clock::now() + std::chrono::seconds (5);
            while (!finished && Clock::now() < deadline)
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            while (!finished)
            {
                juce::MessageManager::callAsync ([] {});
                std::this_thread::sleep_for (std::chrono::milliseconds (100));
            }
        });
    const auto start = Clock::now();
    action();
    const auto elapsed = std::chrono::duration<double> (Clock::now() - start).count();
    finished = true;
    watchdog.join();
    return elapsed;
}

struct CountingTimer : juce::Timer
{
    void timerCallback() override { ++calls; }
    std::atomic<int> calls{0};
};

// A thread asleep in poll wakes for messages only; the old loop polled and slept a
// millisecond, some 500 times a second.
constexpr long idleWakeUpLimit = 20;

// A parameter whose default value takes long to read, the first time: JUCE's parameter
// state reads it while it adds the parameter, after it has started its timer (10 Hz).
struct SlowParameter : juce::AudioParameterFloat
{
    explicit SlowParameter (const juce::String& id) : juce::AudioParameterFloat (juce::ParameterID (id, 1), id, 0.0f, 1.0f, 0.5f) {}

    float getDefaultValue() const override
    {
        if (slow.exchange (false))
            std::this_thread::sleep_for (std::chrono::milliseconds (300));
        return convertTo0to1 (0.5f);
    }

    mutable std::atomic<bool> slow{false};
};

// A processor whose parameter state is still being built when its timer first fires.
struct SlowlyBuiltProcessor : juce::AudioProcessor
{
    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout parameters;
        for (int i = 0; i < parameterCount; ++i)
        {
            auto parameter = std::make_unique<SlowParameter> ("p" + juce::String (i));
            parameter->slow = i == parameterCount - 1;
            parameters.add (std::move (parameter));
        }
        return parameters;
    }

    SlowlyBuiltProcessor() : state (*this, nullptr, "STATE", layout()) {}

    using juce::AudioProcessor::processBlock;

    const juce::String getName() const override { return "many"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    static constexpr int parameterCount = 20;
    juce::AudioProcessorValueTreeState state;
};
} // namespace

TEST (PluginMessageThread, DispatchesMessagesAndSleepsWhileThereIsNothingToDispatch)
{
    juce::SharedResourcePointer<juce::MessageThread> messageThread;
    const auto thread = threadRunningMessages();
    ASSERT_NE (thread, 0) << "a posted message did not run";
    EXPECT_NE (thread, currentThreadId());

    EXPECT_LT (idleWakeUpsPerSecond (thread), idleWakeUpLimit);
    EXPECT_EQ (threadRunningMessages(), thread) << "the thread no longer runs messages after sleeping";
}

TEST (PluginMessageThread, TimersFireOnTime)
{
    juce::SharedResourcePointer<juce::MessageThread> messageThread;
    CountingTimer timer;
    timer.startTimerHz (20);
    std::this_thread::sleep_for (std::chrono::seconds (1));
    timer.stopTimer();
    // 20 in a second; a loaded machine may delay a few.
    EXPECT_GE (timer.calls.load(), 12);
    EXPECT_LE (timer.calls.load(), 22);
}

TEST (PluginMessageThread, TheLastInstanceStopsTheThreadAtOnce)
{
    auto messageThread = std::make_unique<juce::SharedResourcePointer<juce::MessageThread>>();
    const auto thread = threadRunningMessages();
    ASSERT_NE (thread, 0);
    std::this_thread::sleep_for (std::chrono::milliseconds (200)); // asleep in poll by now

    EXPECT_LT (secondsToRun ([&] { messageThread.reset(); }), 1.0);
}

TEST (PluginMessageThread, AHostThatDrivesTheLoopTakesItAndGivesItBack)
{
    juce::SharedResourcePointer<juce::MessageThread> messageThread;
    const auto pluginThread = threadRunningMessages();
    ASSERT_NE (pluginThread, 0);
    std::this_thread::sleep_for (std::chrono::milliseconds (200));

    {
        // The host's thread (this one) drives the loop while, say, an editor is open.
        std::unique_ptr<juce::SharedResourcePointer<juce::HostDrivenEventLoop>> hostLoop;
        EXPECT_LT (secondsToRun ([&] { hostLoop = std::make_unique<juce::SharedResourcePointer<juce::HostDrivenEventLoop>>(); }), 1.0);
        EXPECT_FALSE (messageThread->isRunning());
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());

        std::atomic<pid_t> ran{0};
        juce::MessageManager::callAsync ([&ran] { ran = currentThreadId(); });
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        EXPECT_EQ (ran.load(), 0) << "a message ran while the host drives the loop";
        (*hostLoop)->processPendingEvents();
        EXPECT_EQ (ran.load(), currentThreadId());

        EXPECT_LT (secondsToRun ([&] { hostLoop.reset(); }), 1.0);
    }

    // The plug-in's thread runs the loop again, and sleeps again.
    EXPECT_TRUE (messageThread->isRunning());
    const auto thread = threadRunningMessages();
    ASSERT_NE (thread, 0) << "no message runs after the host let go";
    EXPECT_NE (thread, currentThreadId());
    EXPECT_LT (idleWakeUpsPerSecond (thread), idleWakeUpLimit);
}

// A host makes a plug-in instance on a thread of its own while the plug-in's message
// thread runs timers. The parameter state's timer must not pass values on to a state
// that is still being built: JUCE asserts on each parameter that has no child yet, and
// walks the parameter table while this thread inserts into it.
TEST (PluginMessageThread, AParameterStateBuiltOnAnotherThreadIsNotUpdatedHalfBuilt)
{
    juce::SharedResourcePointer<juce::MessageThread> messageThread;
    ASSERT_NE (threadRunningMessages(), 0);

    const auto processor = std::make_unique<SlowlyBuiltProcessor>();

    // Every parameter has its child, holding its value, once the timer has run again.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    const juce::MessageManagerLock lock;
    EXPECT_EQ (processor->state.state.getNumChildren(), SlowlyBuiltProcessor::parameterCount);
    for (const auto& child : processor->state.state)
        EXPECT_FLOAT_EQ ((float) child.getProperty ("value"), 0.5f) << child.getProperty ("id").toString();
}
