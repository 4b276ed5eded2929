#include "qelbase/juce5/MessageLoopPasses.h"

#include "qelbase/juce5/JuceDisplay.h"

namespace qel
{
bool runMessageLoopPass()
{
    dispatchQueuedJuceXEvents();
    // No time to run for: one dispatch of the ready fds, or a sleep of 1 ms when none is ready.
    return juce::MessageManager::getInstance()->runDispatchLoopUntil(0);
}

bool runMessageLoopPassesUntil(const std::function<bool()> &done)
{
    while (!done())
        if (!runMessageLoopPass())
            return false;
    return true;
}
} // namespace qel
