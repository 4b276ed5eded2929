/*
 * Brings movers ahead of the first anchor inside each run of neighbouring events with equal time,
 * one run after another.
 */
#include "modules/chords/midi_stamp_order.h"

#include "modular/MidiEventList.h"

void moveWithinStamps(MidiEventList &list, t_midi_event_test isAnchor, t_midi_event_test isMover)
{
    const int64_t n = list.size();
    int64_t i = 0;
    while (i < n)
    {
        const uint32_t stamp = list.eventAt(i).time;
        int64_t end = i;
        while (end < n && list.eventAt(end).time == stamp)
            ++end;
        int64_t insertion = i;
        while (insertion < end && !isAnchor(list.eventAt(insertion)))
            ++insertion;
        // With anchors 60 and 62 and movers 5 and 7, 60 5 62 7 becomes 5 60 62 7, then 5 7 60 62.
        // Without an anchor, insertion equals end and the loop is skipped.
        for (int64_t j = insertion + 1; j < end; ++j)
        {
            if (!isMover(list.eventAt(j)))
                continue;
            list.move(j, insertion);
            ++insertion;
        }
        i = end;
    }
}
