/*
 * Finds JUCE's timer threads by name through the library's exit list, asks them to end, and waits
 * for them by system id, so the wait uses no thread object.
 */
#include "qelbase/juce5/JucesTimerThreadEnd.h"

#include "platform/library_exit_list.h"
#include "platform/process_end.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <thread>

namespace qel
{
namespace
{
const char *const timerThreadName = "JUCE Timer";

void askNow()
{
    library_exit_list_visit_running_threads_named(
        timerThreadName,
        [](void *thread)
        {
            // The flag comes before the wake-up, so a thread that notify wakes already finds it
            // set.
            static_cast<juce::Thread *>(thread)->signalThreadShouldExit();
            static_cast<juce::Thread *>(thread)->notify();
        });
}
} // namespace

void askJucesTimerThreadToEnd()
{
    askNow();
    library_exit_list_ask_again_while_waiting(askNow);
}

void endJucesTimerThreadFromTheMessageLoop()
{
    askNow();
    juce::Timer::callPendingTimersSynchronously();
}

JucesTimerThreads::JucesTimerThreads()
    : count(library_exit_list_system_ids_of_threads_named(timerThreadName, ids,
                                                          (int)(sizeof ids / sizeof ids[0])))
{
}

void JucesTimerThreads::waitUntilGone() const
{
    // The ids share one patience: once it has run out, the remaining loops end at once, and a
    // thread may still be present on return.
    for (int k = 0; k < count; ++k)
        while (library_exit_list_thread_is_present(ids[k]) && process_end_patience_left_ms() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
} // namespace qel
