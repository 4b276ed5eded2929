// The end of JUCE's timer thread at the process's end with editors still alive, when JUCE itself
// is not shut down: it is the only one of JUCE's threads whose object is sure to live until it has
// ended. It waits up to 300 ms for each message it posts to call the timers, and notices a request
// to end only once that wait is over.
#pragma once

#include <sys/types.h>

namespace qel
{
// Asks it to end, now and every few milliseconds while the library's exit list waits for its
// threads, in case it had not yet named itself (or started) when first asked.
void askJucesTimerThreadToEnd();

// On the message thread, at a message of its loop or once it has left that loop: asks it to end
// and calls the timers due, which ends its wait as the message it posted would have. Ticks and
// paints start nothing once the end has begun.
void endJucesTimerThreadFromTheMessageLoop();

// The timer threads running as it is made, waited for until the system has ended them.
class JucesTimerThreads
{
public:
    JucesTimerThreads();
    // Within the end's patience.
    void waitUntilGone() const;

private:
    pid_t ids[4];
    int count = 0;
};
} // namespace qel
