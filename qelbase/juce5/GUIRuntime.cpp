#include "qelbase/juce5/GUIRuntime.h"

#include "platform/library_exit_list.h"
#include "platform/process_end.h"
#include "platform/x_connection.h"
#include "platform/x_error_filter.h"
#include "qelbase/juce5/FreetypeLookAndFeel.h"
#include "qelbase/juce5/JuceDisplay.h"
#include "qelbase/juce5/JucesTimerThreadEnd.h"
#include "qelbase/juce5/MessageLoopPasses.h"

#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <future>
#include <memory>
#include <mutex>
#include <stdio.h>
#include <stdlib.h>
#include <thread>
#include <unistd.h>

namespace qel
{
namespace
{
std::atomic<int> guiObjectCount{0};
// Creation and end of the runtime are one step each, whichever host threads ask for them.
std::mutex runtimeChange;
std::unique_ptr<juce::LookAndFeel> lookAndFeel;
// A thread object that is never destroyed while its thread can be joined: at an end that gave up
// on the thread, or one the library's exit list reaches first, it is left running.
struct MessageThread : std::thread
{
    MessageThread &operator=(std::thread &&started)
    {
        std::thread::operator=(std::move(started));
        return *this;
    }
    ~MessageThread()
    {
        if (joinable())
            detach();
    }
};
MessageThread messageThread; // joinable while the runtime is ours
// The loop ends on this flag rather than on JUCE's quit message: stopping the dispatch loop from
// another thread still touches the message manager after posting the quit, by when the loop may
// have deleted it.
std::atomic<bool> messageLoopEnding{false};
// Set when the process ends with the runtime still running (a host that exits with an editor
// open): the loop leaves without shutting JUCE down, the editors being still alive.
std::atomic<bool> processEnding{false};
std::atomic<bool> messageLoopRunning{false};
std::atomic<std::thread::id> messageThreadId{};
// Set by the message thread when it has stopped for good at the process's end.
std::atomic<bool> messageThreadStopped{false};
// While the runtime runs, the library's own X connection is held, so the window manager's names
// interned on it stay (JUCE's window system reads them once, as it starts, and a bare display
// lacks them), and its errors and those of JUCE's connection are kept from the host's handler.
struct XConnections
{
    bool held = false;
    _XDisplay *juce = nullptr;

    void start() { held = x_connection_hold(); }
    // On the message thread, once JUCE has started.
    void markJuce()
    {
        juce = juceDisplay();
        if (juce != nullptr)
            x_error_filter_add(juce);
    }
    // Once JUCE's connection is closed, or no longer the runtime's.
    void end()
    {
        if (juce != nullptr)
            x_error_filter_remove(juce);
        juce = nullptr;
        if (held)
            x_connection_release();
        held = false;
    }
};
// Those of a runtime that runs on the process's own message loop.
XConnections processLoopConnections;

// At the end's message, where the loop would dispatch the timer thread's own.
void stopHereIfTheProcessEnds()
{
    if (!processEnding.load() || messageThreadId.load() != std::this_thread::get_id())
        return;
    // Dispatched by a dialog's loop, a script's call is on the stack: the timers due are not
    // called inside it, and the timer thread, asked by the end once this thread has stopped, ends
    // within its wait while the exit list waits.
    if (messageLoopsRunning() <= 1)
        endJucesTimerThreadFromTheMessageLoop();
    messageThreadStopped.store(true);
    for (;;)
        pause();
}

void runMessageLoop(std::promise<void> *started)
{
    messageThreadId.store(std::this_thread::get_id());
    messageLoopRunning.store(true);
    XConnections connections;
    connections.start();
    juce::initialiseJuce_GUI();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    connections.markJuce();
    started->set_value();
    runMessageLoopPassesUntil([] { return messageLoopEnding.load() || processEnding.load(); });
    if (!processEnding.load())
    {
        juce::shutdownJuce_GUI();
        connections.end();
    }
    else
    {
        endJucesTimerThreadFromTheMessageLoop(); // the end's message was not dispatched
    }
    messageLoopRunning.store(false);
    // Counted in by the start, out here: ending JUCE and closing its connection still take locks
    // that a forked child's exit handlers would meet, also after a release detached the thread.
    process_end_work_ends();
}

// Gives up waiting for the message thread, which may still work in the library or in JUCE: the
// process ends once the exit handler returns, before the static objects go.
void endWithoutTheMessageThread(const char *where)
{
    fprintf(stderr,
            "The GUI message thread did not end in time at the process's end (%s); the process "
            "ends without destroying its static objects\n",
            where);
    process_end_after_this_handler();
}

// At the process's end with the runtime still ours: the thread must not be joinable when the
// static objects go, and must not run under them while they do.
void endWithTheProcess()
{
    // A forked child: the thread, and any host thread starting or ending the runtime, are the
    // parent's, with the locks they held and JUCE's socket they wake the loop through.
    if (process_end_in_a_child_forked_mid_work())
        return;
    // Tried in steps rather than with a timed lock, whose clock wait the thread checkers do
    // not see as a lock.
    std::unique_lock<std::mutex> guard(runtimeChange, std::defer_lock);
    while (!guard.try_lock())
    {
        // A host thread starts or ends the runtime, and waits for the message thread.
        if (process_end_patience_left_ms() == 0)
        {
            endWithoutTheMessageThread("a host thread was starting or ending the GUI");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!messageThread.joinable())
    {
        // A release on the message thread detached it, and it may still be ending JUCE.
        if (messageThreadId.load() == std::this_thread::get_id())
            return;
        while (messageLoopRunning.load() && process_end_patience_left_ms() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (messageLoopRunning.load())
            endWithoutTheMessageThread("it was still ending the GUI");
        return;
    }
    // From here no paint, tick or script call starts on the message thread.
    processEnding.store(true);
    // exit called from a message: the loop cannot be waited for from inside it. The timers due
    // are not called from there, in the midst of a paint or a tick: the timer thread ends within
    // its wait while the exit list waits for it.
    if (messageThread.get_id() == std::this_thread::get_id())
    {
        messageThread.detach();
        // It dispatches nothing more: a host thread's call waiting for it is not kept waiting.
        messageThreadStopped.store(true);
        askJucesTimerThreadToEnd();
        return;
    }
    // Those that stop with the message thread, gone before the host's next exit handler runs.
    const JucesTimerThreads timerThreads;
    // Whichever loop the thread is in, its own or a dialog's, it stops at this message. A paint
    // under way stops at once; a script call, or a wait for the controller's lock that a script
    // holds, may not end: the wait is bounded whatever the thread does.
    juce::MessageManager::callAsync(stopHereIfTheProcessEnds);
    while (messageLoopRunning.load() && !messageThreadStopped.load() &&
           process_end_patience_left_ms() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // With the message thread stopped or gone JUCE stays as it is, and its timer thread has been
    // asked to end and woken.
    if (messageThreadStopped.load())
    {
        messageThread.detach(); // it waits for good, holding nothing
        askJucesTimerThreadToEnd();
        timerThreads.waitUntilGone();
        return;
    }
    if (!messageLoopRunning.load())
    {
        messageThread.join();
        askJucesTimerThreadToEnd();
        timerThreads.waitUntilGone();
        return;
    }
    endWithoutTheMessageThread("it was still at work");
    messageThread.detach();
}

void startLookAndFeel()
{
    lookAndFeel = std::make_unique<FreetypeLookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel(lookAndFeel.get());
}

// Once per load of the library, before the first start of a runtime of its own, so that an exit
// while it starts finds it; it runs before the library's static objects are destroyed, whenever
// they were first made.
void registerTheEndOnce()
{
    static bool registered = false; // under runtimeChange
    if (!registered)
        registered = library_exit_list_add_thread_stop(endWithTheProcess);
}

// The message thread will run no more work: stopped for good, or its loop left at the end.
bool messageThreadIsGoneForTheEnd()
{
    return processEnding.load() && (messageThreadStopped.load() || !messageLoopRunning.load());
}

// The X libraries JUCE opens as it starts and closes as it ends, loaded for the process's life:
// an unload runs the C library's finalisation with the lock of the process's exit handlers held,
// and a child forked meanwhile would hang in its exit. Opened once, before JUCE's first start.
void keepJucesXLibrariesLoaded()
{
    static bool kept = false; // under runtimeChange
    if (kept)
        return;
    kept = true;
    for (const char *library : {"libX11.so.6", "libXext.so.6", "libXcursor.so.1",
                                "libXinerama.so.1", "libXrender.so.1", "libXrandr.so.2"})
        dlopen(library, RTLD_LOCAL | RTLD_NOW); // never closed
}

void endLookAndFeel()
{
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    lookAndFeel.reset();
}
} // namespace

bool acquireGUIRuntime()
{
    // Counted before the lock is taken: a child forked from here on does not wait for it.
    ProcessEndWork starting;
    std::lock_guard<std::mutex> guard(runtimeChange);
    const bool startsALoop =
        guiObjectCount.load() == 0 && juce::MessageManager::getInstanceWithoutCreating() == nullptr;
    // Registered before the end is looked for: an exit already under way runs it before the
    // library's static objects go.
    if (startsALoop)
        registerTheEndOnce();
    // The end sets this before it takes the lock: a runtime is either started whole before the
    // end looks at it, or not at all.
    if (process_end_has_begun())
        return false;
    if (guiObjectCount.fetch_add(1) != 0)
        return true;
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
    {
        keepJucesXLibrariesLoaded();
        std::promise<void> started;
        messageLoopEnding.store(false);
        // The thread counts until it has ended JUCE, whether it is then joined or detached.
        process_end_work_begins();
        try
        {
            messageThread = std::thread(runMessageLoop, &started);
        }
        catch (...)
        {
            process_end_work_ends();
            // No room for the thread's stack: the GUI object is refused, and counted out again
            // so that the next one starts the runtime.
            guiObjectCount.fetch_sub(1);
            throw;
        }
        started.get_future().wait();
    }
    else
    {
        processLoopConnections.start();
        runOnMessageThread([] { processLoopConnections.markJuce(); });
    }
    runOnMessageThread(startLookAndFeel);
    return true;
}

void releaseGUIRuntime()
{
    ProcessEndWork ending;
    std::lock_guard<std::mutex> guard(runtimeChange);
    // The end has stopped the loop, or is about to: the runtime is left to the process's end.
    if (processEnding.load())
        return;
    if (guiObjectCount.fetch_sub(1) != 1)
        return;
    runOnMessageThread(endLookAndFeel);
    if (!messageThread.joinable())
    {
        // The process's own loop goes on, with JUCE's connection.
        processLoopConnections.end();
        return;
    }
    // Asked before the loop is told to end: after that the message manager may be gone.
    const bool onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    messageLoopEnding.store(true);
    // A release that runs on the message thread itself lets the loop end on its own.
    if (onMessageThread)
        messageThread.detach();
    else
        messageThread.join();
}

void runOnMessageThread(const std::function<void()> &work)
{
    juce::MessageManager *messages = juce::MessageManager::getInstance();
    if (messages->isThisTheMessageThread())
    {
        work();
        return;
    }
    std::promise<void> done;
    if (!juce::MessageManager::callAsync(
            [&work, &done]
            {
                work();
                done.set_value();
            }))
        return;
    // A call that began before the process's end finds the thread stopped: the work will never
    // run, and the caller is not kept waiting for it.
    std::future<void> ran = done.get_future();
    while (ran.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        if (messageThreadIsGoneForTheEnd())
            return;
}

juce::LookAndFeel *sharedLookAndFeel()
{
    return lookAndFeel.get();
}

bool processEndsUnderTheMessageThread()
{
    return processEnding.load();
}

} // namespace qel
