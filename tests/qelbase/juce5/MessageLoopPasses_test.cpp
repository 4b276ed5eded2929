// The library's message loops, its GUI thread's and its modal ones, hand JUCE the X events that
// a call on the message thread has already read off JUCE's connection: such an event takes effect
// with nothing more arriving on the connection.
#include "qelbase/juce5/GUIRuntime.h"
#include "qelbase/juce5/JuceDisplay.h"
#include "qelbase/juce5/MessageLoopPasses.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace
{
// A window on the desktop, left unmapped so that nothing paints or exposes it: no event reaches
// JUCE's connection but the test's own. A close request leaves its modal loop, when it runs one.
class CloseRequestWindow : public juce::Component
{
public:
    void userTriedToCloseWindow() override
    {
        closeRequested.store(true);
        if (isCurrentlyModal(false))
            exitModalState(1);
    }

    std::atomic<bool> closeRequested{false};
    std::atomic<int> modalResult{-1};
};

// Sends the window manager's close request (WM_DELETE_WINDOW in a WM_PROTOCOLS message) from a
// connection of the test's own, and waits until the server has handed it to JUCE's connection.
// Then a round trip on JUCE's connection reads it into Xlib's queue with the reply, leaving
// nothing on the socket for JUCE's loop to see.
void sendCloseRequestReadAhead(Display *sender, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(sender, "WM_PROTOCOLS", True);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(sender, "WM_DELETE_WINDOW", True);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(sender, window, False, NoEventMask, &event);
    XSync(sender, False);
    XSync(qel::juceDisplay(), False);
}

bool becomesTrueWithin(const std::function<bool()> &condition, std::chrono::seconds bound)
{
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

enum class Loop
{
    guiThreads,
    modal,   // a modal loop of the library's
    waiting, // the loop a program runs on its main thread, which sleeps while nothing is ready
};

TEST(MessageLoopPasses, EventReadAheadOfAReplyTakesEffectWithNoFurtherEvent)
{
    for (const Loop loop : {Loop::guiThreads, Loop::modal, Loop::waiting})
    {
        SCOPED_TRACE(loop == Loop::guiThreads ? "the GUI thread's loop"
                     : loop == Loop::modal    ? "a modal loop of the library's"
                                              : "the waiting loop");
        ASSERT_TRUE(qel::acquireGUIRuntime());
        Display *sender = XOpenDisplay(nullptr);
        ASSERT_NE(sender, nullptr);
        ASSERT_NE(XInternAtom(sender, "WM_DELETE_WINDOW", True), (Atom)None);
        auto window = std::make_unique<CloseRequestWindow>();
        Window id = 0;
        qel::runOnMessageThread(
            [&]
            {
                window->setSize(100, 100);
                window->addToDesktop(juce::ComponentPeer::windowHasCloseButton);
                id = (Window)window->getWindowHandle();
                if (loop == Loop::modal)
                    window->enterModalState(false);
                // Painted now rather than at the peer's timer, later, and all that the making and
                // the paint bring back read: nothing will arrive on the socket to wake the loop.
                window->getPeer()->performAnyPendingRepaintsNow();
                XSync(qel::juceDisplay(), False);
            });
        ASSERT_NE(id, 0u);
        // Left by the close request, or at the end of the test whatever the loop did.
        std::atomic<bool> waitingLoopLeft{false}, testEnds{false};
        if (loop == Loop::modal)
            juce::MessageManager::callAsync(
                [&window] { window->modalResult.store(qel::runModalLoop(*window)); });
        if (loop == Loop::waiting)
            juce::MessageManager::callAsync(
                [&]
                {
                    qel::runWaitingMessageLoopUntil(
                        [&] { return window->closeRequested.load() || testEnds.load(); });
                    waitingLoopLeft.store(true);
                });
        // Dispatched after the loop above has started, from inside it.
        qel::runOnMessageThread([&] { sendCloseRequestReadAhead(sender, id); });
        EXPECT_TRUE(becomesTrueWithin([&] { return window->closeRequested.load(); },
                                      std::chrono::seconds(10)));
        if (loop == Loop::modal)
        {
            EXPECT_TRUE(becomesTrueWithin([&] { return window->modalResult.load() == 1; },
                                          std::chrono::seconds(10)));
        }
        if (loop == Loop::waiting)
        {
            EXPECT_TRUE(becomesTrueWithin([&] { return waitingLoopLeft.load(); },
                                          std::chrono::seconds(10)));
            testEnds.store(true);
            juce::MessageManager::callAsync([] {}); // wakes a loop that missed the request
        }
        qel::runOnMessageThread([&] { window.reset(); });
        XCloseDisplay(sender);
        qel::releaseGUIRuntime();
    }
}
} // namespace
