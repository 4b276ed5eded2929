#include "qelbase/juce5/GUIRuntime.h"

#include "platform/window_manager_atoms.h"
#include "qelbase/juce5/FreetypeLookAndFeel.h"

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace qel
{
namespace
{
std::atomic<int> guiObjectCount{0};
// Creation and end of the runtime are one step each, whichever host threads ask for them.
std::mutex runtimeChange;
std::unique_ptr<juce::LookAndFeel> lookAndFeel;
std::thread messageThread; // joinable while the runtime is ours
// The loop ends on this flag rather than on JUCE's quit message: stopping the dispatch loop from
// another thread still touches the message manager after posting the quit, by when the loop may
// have deleted it.
std::atomic<bool> messageLoopEnding{false};

void runMessageLoop(std::promise<void> *started)
{
    // Before JUCE's window system starts: it reads them once, and a bare display lacks them.
    window_manager_atoms_intern();
    juce::initialiseJuce_GUI();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    started->set_value();
    while (!messageLoopEnding.load() &&
           juce::MessageManager::getInstance()->runDispatchLoopUntil(100))
    {
    }
    juce::shutdownJuce_GUI();
}

void startLookAndFeel()
{
    lookAndFeel = std::make_unique<FreetypeLookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel(lookAndFeel.get());
}

void endLookAndFeel()
{
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    lookAndFeel.reset();
}
} // namespace

void acquireGUIRuntime()
{
    std::lock_guard<std::mutex> guard(runtimeChange);
    if (guiObjectCount.fetch_add(1) != 0)
        return;
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
    {
        std::promise<void> started;
        messageLoopEnding.store(false);
        messageThread = std::thread(runMessageLoop, &started);
        started.get_future().wait();
    }
    runOnMessageThread(startLookAndFeel);
}

void releaseGUIRuntime()
{
    std::lock_guard<std::mutex> guard(runtimeChange);
    if (guiObjectCount.fetch_sub(1) != 1)
        return;
    runOnMessageThread(endLookAndFeel);
    if (!messageThread.joinable())
        return;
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
    done.get_future().wait();
}

juce::LookAndFeel *sharedLookAndFeel()
{
    return lookAndFeel.get();
}
} // namespace qel
