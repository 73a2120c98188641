// JUCE's event loop and the X events that Xlib has already read from the display
// connection. Any Xlib call that waits for a reply reads whatever events have arrived
// into Xlib's queue, and poll on the connection then reports nothing: the loop must
// still dispatch them, without waiting for more traffic on the connection (an idle
// window otherwise misses its focus). Needs an X server; CTest runs this program
// through with_private_display.sh.
#include <atomic>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <thread>

// clang-format off
// The X11 headers' macros would clash with GoogleTest's names if they came first.
#include <juce_gui_basics/juce_gui_basics.h>
// clang-format on

namespace juce
{
// One step of JUCE's message loop (juce_linux_Messaging.cpp).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// JUCE loads Xlib at run time and unloads it at shutdown, after which the memory that
// only Xlib's own globals still point to looks leaked to LeakSanitizer (it reported
// some 27 kB here, none with Xlib kept loaded). Kept loaded.
[[maybe_unused]] void* const xlibKeptLoaded = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_NODELETE);

class CloseRecorder : public juce::Component
{
public:
    void userTriedToCloseWindow() override { ++closeRequests; }

    int closeRequests = 0;
};

bool connectionHasInput (::Display* display)
{
    pollfd descriptor{juce::X11Symbols::getInstance()->xConnectionNumber (display), POLLIN, 0};
    return ::poll (&descriptor, 1, 0) > 0;
}

// Runs the loop for about `milliseconds`, in the blocking or the non-blocking mode.
void runLoop (
    bool returnIfNoPendingMessages, int milliseconds, const std::function<bool()>& done = [] { return false; })
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (!done() && juce::Time::getMillisecondCounterHiRes() < end)
        if (!juce::dispatchNextMessageOnSystemQueue (returnIfNoPendingMessages))
            juce::Thread::sleep (5);
}

// A window with nothing left to do: shown, painted, its events dispatched.
class QueuedXEvents : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        const char* name = std::getenv ("DISPLAY");
        if (name == nullptr || *name == 0)
            FAIL() << "no X display (run through with_private_display.sh)";

        window.setSize (200, 120);
        window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        window.setVisible (true);
        runLoop (true, 60000, [this] { return window.isShowing(); });
        ASSERT_TRUE (window.isShowing());
        runLoop (true, 500);

        // A blocking dispatch must return now and then even where the event is never
        // dispatched: a message posted every 50 ms wakes the loop.
        waker = std::thread (
            [this]
            {
                while (!stopWaking)
                {
                    juce::MessageManager::callAsync ([] {});
                    std::this_thread::sleep_for (std::chrono::milliseconds (50));
                }
            });
    }

    void TearDown() override
    {
        stopWaking = true;
        if (waker.joinable())
            waker.join();
        runLoop (true, 100);
    }

    // Leaves a close request for the window in Xlib's queue with nothing to read on the
    // connection: the server sends the event back before its reply to XSync, which
    // reads both. False when other traffic arrived meanwhile (then try again).
    bool queueCloseRequestInsideXlib()
    {
        auto* x = juce::X11Symbols::getInstance();
        auto* windowSystem = juce::XWindowSystem::getInstance();
        auto* display = windowSystem->getDisplay();
        const auto& atoms = windowSystem->getAtoms();

        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = (::Window) window.getPeer()->getNativeHandle();
        event.xclient.message_type = atoms.protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long) atoms.protocolList[juce::XWindowSystemUtilities::Atoms::DELETE_WINDOW];
        event.xclient.data.l[1] = CurrentTime;

        juce::XWindowSystemUtilities::ScopedXLock lock;
        x->xSendEvent (display, event.xclient.window, False, NoEventMask, &event);
        x->xSync (display, False);
        return x->xEventsQueued (display, QueuedAlready) == 1 && !connectionHasInput (display);
    }

    CloseRecorder window;
    std::thread waker;
    std::atomic<bool> stopWaking{false};
};

// Blocking (an application's or the plug-in message thread's loop) and non-blocking
// (a host that drives the loop, the window tests' own loop).
TEST_P (QueuedXEvents, AreDispatchedWithoutFurtherTrafficOnTheConnection)
{
    const bool returnIfNoPendingMessages = GetParam();

    bool queued = false;
    for (int attempt = 0; attempt < 20 && !queued; ++attempt)
    {
        queued = queueCloseRequestInsideXlib();
        if (!queued)
        {
            runLoop (true, 200, [this] { return window.closeRequests > 0; });
            window.closeRequests = 0;
        }
    }
    ASSERT_TRUE (queued) << "could not leave an event in Xlib's queue alone";

    runLoop (returnIfNoPendingMessages, 2000, [this] { return window.closeRequests > 0; });
    EXPECT_EQ (window.closeRequests, 1);
}

INSTANTIATE_TEST_SUITE_P (LoopModes, QueuedXEvents, testing::Values (false, true),
                          [] (const testing::TestParamInfo<bool>& mode) { return mode.param ? "NonBlocking" : "Blocking"; });
} // namespace
