/*
 * Merges bottom-up: runs of width 1, 2, 4 and so on go from one pointer array into the other, and
 * the two swap roles after each pass. Only pointers move, and scratch needs room for count of
 * them.
 */
#include "wrappers/vst3/stable_event_sort.h"

#include <string.h>

namespace
{
// Merges the sorted runs [begin, middle) and [middle, end) of from into to; ties come from the
// left run first.
void merge(VstEvent *const *from, VstEvent **to, int begin, int middle, int end)
{
    int left = begin;
    int right = middle;
    for (int i = begin; i < end; ++i)
    {
        // The <= keeps equal offsets in order; with < the right run's event would go first.
        if (left < middle && (right >= end || from[left]->deltaFrames <= from[right]->deltaFrames))
            to[i] = from[left++];
        else
            to[i] = from[right++];
    }
}

bool sorted(VstEvent *const *events, int count)
{
    for (int i = 1; i < count; ++i)
        if (events[i - 1]->deltaFrames > events[i]->deltaFrames)
            return false;
    return true;
}
} // namespace

void sortEventsByOffset(VstEvent **events, VstEvent **scratch, int count)
{
    if (sorted(events, count)) // what hosts send, mostly
        return;
    VstEvent **from = events;
    VstEvent **to = scratch;
    for (int width = 1; width < count; width *= 2)
    {
        for (int begin = 0; begin < count; begin += 2 * width)
        {
            // With count 5 and width 2, the run at 4 gets middle and end 5, so merge just copies
            // it.
            const int middle = begin + width < count ? begin + width : count;
            const int end = begin + 2 * width < count ? begin + 2 * width : count;
            merge(from, to, begin, middle, end);
        }
        VstEvent **swap = from;
        from = to;
        to = swap;
    }
    // An odd number of passes, such as one for 2 events, ends in scratch.
    if (from != events)
        memcpy(events, from, static_cast<size_t>(count) * sizeof(VstEvent *));
}
