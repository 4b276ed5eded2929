// JUCE on the test program's main thread, as the application runs it, on a virtual display:
// started by the first call and kept until the program ends.
#pragma once

#include "platform/x_connection.h"
#include "tests/support/VirtualDisplay.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

inline bool startJuceOnThisThread()
{
    static const bool started = []
    {
        if (!useVirtualDisplay())
            return false;
        // As the application does before its first window; never released either.
        x_connection_hold();
        // Never ended: JUCE's singletons outlive the tests.
        static auto *const initialiser = new juce::ScopedJuceInitialiser_GUI();
        (void)initialiser;
        return true;
    }();
    return started;
}

// Dispatches messages for the time given.
inline void pumpMessages(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// Dispatches messages until the condition holds or the patience runs out; answers the condition.
inline bool pumpUntil(const std::function<bool()> &condition, int patienceMs = 10000)
{
    const juce::uint32 end = juce::Time::getMillisecondCounter() + (juce::uint32)patienceMs;
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        pumpMessages(10);
    }
    return true;
}
