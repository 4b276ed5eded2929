/*
 * Waking runs forward through alternating links and savers until it meets a saver already awake,
 * while sleeping touches just the saver itself and the count of its own link.
 */
#include "modular/time_saver.h"

void time_saver_wake(t_wake_link *link)
{
    while (link != nullptr)
    {
        if (link->count < link->maximum)
            ++link->count;
        t_time_saver *next = link->next;
        if (next == nullptr)
            return;
        // Reloaded before the awake test, so a saver that is already running also gets its full
        // delay again.
        next->countdown = next->delay;
        if (next->awake)
            return;
        next->awake = 1;
        link = next->link;
    }
}

void time_saver_wake_saver(t_time_saver *saver)
{
    if (saver == nullptr)
        return;
    saver->countdown = saver->delay;
    if (saver->awake)
        return;
    saver->awake = 1;
    time_saver_wake(saver->link);
}

void time_saver_sleep(t_time_saver *saver)
{
    if (saver == nullptr || !saver->awake)
        return;
    saver->awake = 0;
    // A count of 0 stays 0.
    if (saver->link != nullptr && saver->link->count > 0)
        --saver->link->count;
}

void time_saver_reset(t_time_saver *saver)
{
    if (saver == nullptr)
        return;
    saver->countdown = 0;
    time_saver_sleep(saver);
}
