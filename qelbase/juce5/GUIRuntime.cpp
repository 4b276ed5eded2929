#include "qelbase/juce5/GUIRuntime.h"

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

void runMessageLoop(std::promise<void> *started)
{
    juce::initialiseJuce_GUI();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    started->set_value();
    while (juce::MessageManager::getInstance()->runDispatchLoopUntil(100))
    {
    }
    juce::shutdownJuce_GUI();
}

void startLookAndFeel()
{
    lookAndFeel = std::make_unique<juce::LookAndFeel_V4>();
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
    juce::MessageManager::getInstance()->stopDispatchLoop();
    // A release that runs on the message thread itself lets the loop end on its own.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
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
