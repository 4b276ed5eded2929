#include "qelbase/juce5/MessageLoopPasses.h"

#include "qelbase/juce5/JuceDisplay.h"

#include <memory>
#include <optional>

namespace juce
{
// JUCE's own step of its loops: dispatches what is ready, else (unless asked to return) sleeps
// until something is and dispatches that.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace qel
{
namespace
{
// Only the message thread runs these loops.
int loopsRunning = 0;

struct LoopRunning
{
    LoopRunning() { ++loopsRunning; }
    ~LoopRunning() { --loopsRunning; }
    LoopRunning(const LoopRunning &) = delete;
    LoopRunning &operator=(const LoopRunning &) = delete;
};

// False once JUCE's loop has been told to quit.
bool runMessageLoopPass()
{
    dispatchQueuedJuceXEvents();
    // No time to run for: one dispatch of the ready fds, or a sleep of 1 ms when none is ready.
    return juce::MessageManager::getInstance()->runDispatchLoopUntil(0);
}
} // namespace

int messageLoopsRunning()
{
    return loopsRunning;
}

bool runMessageLoopPassesUntil(const std::function<bool()> &done)
{
    const LoopRunning running;
    while (!done())
        if (!runMessageLoopPass())
            return false;
    return true;
}

void runWaitingMessageLoopUntil(const std::function<bool()> &done)
{
    // Its sleep is left only for something to dispatch: nothing between the look at Xlib's queue
    // and the sleep reads from the connection.
    const LoopRunning running;
    while (!done())
    {
        dispatchQueuedJuceXEvents();
        juce::dispatchNextMessageOnSystemQueue(false);
    }
}

void runApplicationMessageLoop()
{
    juce::MessageManager *messages = juce::MessageManager::getInstance();
    runWaitingMessageLoopUntil([messages] { return messages->hasStopMessageBeenSent(); });
    // Nothing is posted after the quit: JUCE's own loop ends once it has dispatched it.
    messages->runDispatchLoop();
}

int runModalLoop(juce::Component &component)
{
    if (!component.isCurrentlyModal(false))
        component.enterModalState(true);
    // Made after the component took the focus, as JUCE's own loop makes it.
    KeyboardFocusReturn focus;
    // Shared: the component may leave its modal state after a loop that JUCE's quit ended.
    auto result = std::make_shared<std::optional<int>>();
    juce::ModalComponentManager::getInstance()->attachCallback(
        &component, juce::ModalCallbackFunction::create([result](int value) { *result = value; }));
    runMessageLoopPassesUntil([&result] { return result->has_value(); });
    return result->value_or(0);
}

KeyboardFocusReturn::KeyboardFocusReturn()
    : focused(juce::Component::getCurrentlyFocusedComponent())
{
}

KeyboardFocusReturn::~KeyboardFocusReturn()
{
    juce::Component *component = focused.get();
    if (component != nullptr && component->isShowing() &&
        !component->isCurrentlyBlockedByAnotherModalComponent())
        component->grabKeyboardFocus();
}
} // namespace qel
