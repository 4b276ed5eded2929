#include "modular/MidiEventList.h"

#include <algorithm>
#include <stdlib.h>
#include <string.h>

int midi_event_channel(const t_midi_event *event)
{
    if (event->status >= 0x80 && event->status <= 0xEF)
        return event->status & 0x0F;
    if (event->status == 0xF0 && event->data1 >= 0x80)
        return event->data1 & 0x0F;
    return -1;
}

int midi_event_kind(const t_midi_event *event)
{
    const uint8_t s = event->status;
    if (s >= 0x80 && s <= 0xEF)
        return 0;
    switch (s)
    {
        case 0xF0:
            return event->data1 >= 0x80 ? 3 : 4;
        case 0xF1:
        case 0xF2:
        case 0xF3:
        case 0xF6:
            return 1;
        case 0xF8:
        case 0xF9:
        case 0xFA:
        case 0xFB:
        case 0xFC:
        case 0xFE:
        case 0xFF:
            return 2;
        default:
            return 5;
    }
}

MidiEventList::MidiEventList(const MidiEventList &other)
{
    init(MIDI_EVENT_LIST_INLINE);
    copyFrom(other);
}

MidiEventList &MidiEventList::operator=(const MidiEventList &other)
{
    if (this != &other)
        copyFrom(other);
    return *this;
}

void MidiEventList::init(int64_t newCapacity)
{
    release();
    dummy = t_midi_event{};
    if (newCapacity > MIDI_EVENT_LIST_INLINE)
    {
        // The scratch room is reserved with the events: ordering a flood never allocates.
        auto *heap = (t_midi_event *)calloc((size_t)newCapacity * 2, sizeof(t_midi_event));
        if (heap != nullptr)
        {
            data = heap;
            scratch = heap + newCapacity;
            capacity = newCapacity;
            scratchRoom = newCapacity;
        }
    }
}

void MidiEventList::copyFrom(const MidiEventList &other)
{
    if (this == &other)
        return;
    other.settle();
    init(other.count > MIDI_EVENT_LIST_INLINE ? other.capacity : MIDI_EVENT_LIST_INLINE);
    // A failed heap allocation leaves the inline room: copy as many as fit.
    const int64_t n = other.count < capacity ? other.count : capacity;
    memcpy(data, other.data, (size_t)n * sizeof(t_midi_event));
    count = n;
    order = other.order;
}

void MidiEventList::release()
{
    if (data != inlineRoom)
        free(data);
    data = inlineRoom;
    scratch = inlineScratch;
    capacity = MIDI_EVENT_LIST_INLINE;
    scratchRoom = MIDI_EVENT_LIST_INLINE_SCRATCH;
    clear();
}

void MidiEventList::clear()
{
    count = 0;
    pending = 0;
    displaced = 0;
    endingFrom = -1;
    order = Order::inTime;
}

bool MidiEventList::grow()
{
    const int64_t newCapacity = capacity * 2;
    if (newCapacity > MIDI_EVENT_LIST_MAX)
        return false;
    auto *heap = (t_midi_event *)calloc((size_t)newCapacity * 2, sizeof(t_midi_event));
    if (heap == nullptr)
        return false;
    settle();
    memcpy(heap, data, (size_t)count * sizeof(t_midi_event));
    moved += count;
    if (data != inlineRoom)
        free(data);
    data = heap;
    scratch = heap + newCapacity;
    capacity = newCapacity;
    scratchRoom = newCapacity;
    return true;
}

bool MidiEventList::endsNotes(const t_midi_event &event)
{
    const uint8_t kind = event.status & 0xF0;
    if (event.status < 0x80 || event.status > 0xEF)
        return false;
    return kind == 0x80 || (kind == 0x90 && event.data2 == 0) ||
           (kind == 0xB0 && (event.data1 == 120 || event.data1 == 123));
}

namespace
{
// As the list keeps it: a note-on of velocity 0 on the first channel becomes a note-off of
// velocity 64.
t_midi_event stored(const t_midi_event &event)
{
    t_midi_event e = event;
    if (e.status == 0x90 && e.data2 == 0)
    {
        e.status = 0x80;
        e.data2 = 64;
    }
    return e;
}
} // namespace

void MidiEventList::insert(const t_midi_event &event)
{
    if (size() >= capacity && !grow())
    {
        takeWhenFull(event);
        return;
    }
    take(event);
}

int MidiEventList::insertWithoutGrowing(const t_midi_event &event)
{
    if (size() < capacity)
    {
        take(event);
        return 0;
    }
    takeWhenFull(event);
    return 1;
}

void MidiEventList::add(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2, uint8_t extra,
                        int32_t value)
{
    t_midi_event e;
    e.time = time;
    e.status = status;
    e.data1 = data1;
    e.data2 = data2;
    e.extra = extra;
    e.value = value;
    insert(e);
}

// A list with room: an event no earlier than the last goes at the end, any other waits in the
// scratch room to be placed with the rest. Placing each at once moved the events behind it, so
// a flood that went back in time now and then cost the square of its size.
void MidiEventList::take(const t_midi_event &event)
{
    const t_midi_event e = stored(event);
    endingFrom = -1;
    if (pending == scratchRoom)
        settle();
    if (pending == 0 && (count == 0 || data[count - 1].time <= e.time))
        data[count++] = e;
    else
        scratch[pending++] = e;
}

// A full list: an event that ends notes takes the place of the latest event that does not, and
// goes in time order as any other. In a list in time order the events displaced over a whole
// flood are its latest others whatever the flood's order, so they are only marked here, the
// flood waits in the scratch room, and both are settled at the next read.
bool MidiEventList::takeWhenFull(const t_midi_event &event)
{
    ++dropped; // one event is lost either way
    if (!endsNotes(event))
        return false;
    if (displaced == 0 || pending == scratchRoom)
        settle();
    const int64_t index = latestNotEnding();
    if (index < 0)
        return false;
    const t_midi_event e = stored(event);
    // Checked once after a caller's writes, not at each note-off of the flood: a list found out
    // of order is taken for so until a caller writes it again (placing at once is right in any
    // order).
    if (order == Order::unknown)
        order = checkTimeOrder() ? Order::inTime : Order::outOfTime;
    if (order == Order::outOfTime)
    {
        erase(index);
        place(e);
        endingFrom = index + 1; // the events behind the one removed still all end notes
        return true;
    }
    endingFrom = index;
    ++displaced;
    scratch[pending++] = e;
    return true;
}

// Walks back only over slots not walked before, so a whole flood walks the list once.
int64_t MidiEventList::latestNotEnding()
{
    int64_t i = endingFrom < 0 ? count : endingFrom;
    while (i > 0 && endsNotes(data[i - 1]))
        --i;
    endingFrom = i;
    return i - 1;
}

bool MidiEventList::checkTimeOrder() const
{
    for (int64_t i = 1; i < count; ++i)
        if (data[i - 1].time > data[i].time)
            return false;
    return true;
}

// As if each waiting event had been placed in its turn, walking back from the end past the
// events later than it: the list keeps its order, and the waiting events, in time order and
// among equal times in the order they came, go after every event no later than each.
void MidiEventList::settle() const
{
    if (pending == 0)
        return;
    if (displaced > 0)
        removeDisplaced();
    sortPending();
    mergePending();
}

// The events that end notes from endingFrom on move down over the displaced ones, which leaves
// the room at the end that the waiting events need.
void MidiEventList::removeDisplaced() const
{
    int64_t to = endingFrom;
    for (int64_t from = endingFrom; from < count; ++from)
        if (endsNotes(data[from]))
        {
            if (to != from)
            {
                data[to] = data[from];
                ++moved;
            }
            ++to;
        }
    count = to;
    displaced = 0;
}

namespace
{
// The end of the run of events in time order that starts at start.
int64_t runEnd(const t_midi_event *events, int64_t start, int64_t end)
{
    int64_t i = start + 1;
    while (i < end && events[i - 1].time <= events[i].time)
        ++i;
    return i;
}

// Merges two adjacent runs into out; among equal times the first run's events go first.
void mergeRuns(const t_midi_event *events, int64_t start, int64_t middle, int64_t end,
               t_midi_event *out)
{
    int64_t i = start, j = middle, k = start;
    while (i < middle && j < end)
        out[k++] = events[j].time < events[i].time ? events[j++] : events[i++];
    while (i < middle)
        out[k++] = events[i++];
    while (j < end)
        out[k++] = events[j++];
}
} // namespace

// A stable merge sort of the waiting events over the runs they came in, between the scratch room
// and the free slots at the end of the list (there are always as many as events waiting).
void MidiEventList::sortPending() const
{
    const t_midi_event *const own = scratch;
    t_midi_event *from = scratch;
    t_midi_event *to = data + count;
    while (runEnd(from, 0, pending) < pending)
    {
        for (int64_t start = 0; start < pending;)
        {
            const int64_t middle = runEnd(from, start, pending);
            const int64_t end = middle < pending ? runEnd(from, middle, pending) : pending;
            mergeRuns(from, start, middle, end, to);
            start = end;
        }
        moved += pending;
        t_midi_event *const merged = to;
        to = from;
        from = merged;
    }
    if (from != own)
    {
        memcpy(scratch, from, (size_t)pending * sizeof(t_midi_event));
        moved += pending;
    }
}

// From the end down: each list event later than the latest waiting one moves up past it, which
// is where walking back from the end would have placed it.
void MidiEventList::mergePending() const
{
    int64_t i = count - 1;
    int64_t j = pending - 1;
    int64_t w = count + pending - 1;
    const int64_t lastBeforeEnding = endingFrom - 1;
    int64_t newEndingFrom = endingFrom;
    while (j >= 0)
    {
        if (i >= 0 && data[i].time > scratch[j].time)
        {
            if (i == lastBeforeEnding)
                newEndingFrom = w + 1;
            data[w--] = data[i--];
        }
        else
            data[w--] = scratch[j--];
    }
    moved += count - 1 - i + pending;
    count += pending;
    pending = 0;
    endingFrom = newEndingFrom;
}

void MidiEventList::place(const t_midi_event &e)
{
    int64_t position = count;
    while (position > 0 && data[position - 1].time > e.time)
        --position;
    memmove(data + position + 1, data + position,
            (size_t)(count - position) * sizeof(t_midi_event));
    moved += count - position;
    data[position] = e;
    ++count;
}

void MidiEventList::removeAt(int64_t index)
{
    if (index < 0 || index >= size())
        return;
    settle();
    erase(index);
    endingFrom = -1;
}

void MidiEventList::erase(int64_t index)
{
    memmove(data + index, data + index + 1, (size_t)(count - index - 1) * sizeof(t_midi_event));
    moved += count - index - 1;
    --count;
}

int MidiEventList::move(int64_t from, int64_t to)
{
    if (from < 0 || to < 0 || from >= size() || to >= size())
        return 0;
    settle();
    endingFrom = -1;
    order = Order::unknown;
    const t_midi_event moving = data[from];
    if (from < to)
        memmove(data + from, data + from + 1, (size_t)(to - from) * sizeof(t_midi_event));
    else if (from > to)
        memmove(data + to + 1, data + to, (size_t)(from - to) * sizeof(t_midi_event));
    moved += from < to ? to - from : from - to;
    data[to] = moving;
    return 1;
}

void MidiEventList::advance(uint32_t n)
{
    if (size() == 0)
        return;
    settle();
    endingFrom = -1;
    if (data[count - 1].time < n)
    {
        count = 0;
        return;
    }
    int64_t first = 0;
    while (first < count && data[first].time < n)
        ++first;
    const int64_t kept = count - first;
    memmove(data, data + first, (size_t)kept * sizeof(t_midi_event));
    moved += first > 0 ? kept : 0;
    for (int64_t i = 0; i < kept; ++i)
        data[i].time -= n;
    count = kept;
}

t_midi_event &MidiEventList::at(int64_t index)
{
    if (index < 0 || index >= size())
    {
        dummy = t_midi_event{}; // a caller may have written into it
        return dummy;
    }
    if (pending > 0)
        settle();
    endingFrom = -1; // the caller may write any event here
    order = Order::unknown;
    return data[index];
}

const t_midi_event &MidiEventList::eventAt(int64_t index) const
{
    if (index < 0 || index >= size())
        return dummy;
    if (pending > 0) // a branch, not a call, on every read
        settle();
    return data[index];
}
