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
        auto *heap = (t_midi_event *)calloc((size_t)newCapacity, sizeof(t_midi_event));
        if (heap != nullptr)
        {
            data = heap;
            capacity = newCapacity;
            return;
        }
    }
    data = inlineRoom;
    capacity = MIDI_EVENT_LIST_INLINE;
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
}

void MidiEventList::release()
{
    if (data != inlineRoom)
        free(data);
    data = inlineRoom;
    capacity = MIDI_EVENT_LIST_INLINE;
    clear();
}

void MidiEventList::clear()
{
    count = 0;
    endingFrom = -1;
    floodRunCount = 0;
}

bool MidiEventList::grow()
{
    const int64_t newCapacity = capacity * 2;
    if (newCapacity > MIDI_EVENT_LIST_MAX)
        return false;
    auto *heap = (t_midi_event *)calloc((size_t)newCapacity, sizeof(t_midi_event));
    if (heap == nullptr)
        return false;
    settle();
    memcpy(heap, data, (size_t)count * sizeof(t_midi_event));
    if (data != inlineRoom)
        free(data);
    data = heap;
    capacity = newCapacity;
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

// A full list: an event that ends notes takes the place of the latest event that does not, and
// goes in time order as any other. One that comes no earlier than the list's last event (as
// hosts send them) is written over that event, and the slots so written are put in order when
// the list is next read: moving the events behind it for each one made a flood of 100,000 cost
// seconds. An earlier one is placed as before, moving the events behind it.
bool MidiEventList::takeWhenFull(const t_midi_event &event)
{
    ++dropped; // one event is lost either way
    if (!endsNotes(event))
        return false;
    const int64_t index = latestNotEnding();
    if (index < 0)
        return false;
    const t_midi_event e = stored(event);
    // The event it would go behind once the displaced one is gone: the flood's latest, or the
    // list's last (its last but one when the last is the one displaced).
    const int64_t last = floodRunCount > 0    ? floodRuns[floodRunCount - 1].start
                         : index == count - 1 ? count - 2
                                              : count - 1;
    if (last < 0 || e.time >= data[last].time)
    {
        data[index] = e;
        endingFrom = index;
        addFloodRun(index);
        return true;
    }
    settle();
    erase(index);
    place(e);
    endingFrom = index + 1; // the events behind the one removed still all end notes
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

void MidiEventList::addFloodRun(int64_t start)
{
    if (floodRunCount == floodRunRoom)
        mergeLowestRuns();
    floodRuns[floodRunCount++] = FloodRun{start, 1};
    while (floodRunCount > 1 &&
           floodRuns[floodRunCount - 1].added == floodRuns[floodRunCount - 2].added)
        mergeLowestRuns();
}

// The lower run's events taken in the flood are the later ones: both runs' taken events go
// first, latest first, then both runs' earlier events in order.
void MidiEventList::mergeLowestRuns() const
{
    const FloodRun low = floodRuns[floodRunCount - 1];
    FloodRun &high = floodRuns[floodRunCount - 2];
    std::rotate(data + low.start + low.added, data + high.start, data + high.start + high.added);
    high.start = low.start;
    high.added += low.added;
    --floodRunCount;
}

// As if each event of the flood had been placed at the end in its turn: the events that were
// there before it, then the flood's in the order they came.
void MidiEventList::settle() const
{
    if (floodRunCount == 0)
        return;
    while (floodRunCount > 1)
        mergeLowestRuns();
    const FloodRun run = floodRuns[0];
    std::rotate(data + run.start, data + run.start + run.added, data + count);
    std::reverse(data + count - run.added, data + count);
    floodRunCount = 0;
}

void MidiEventList::insert(const t_midi_event &event)
{
    if (count >= capacity && !grow())
    {
        takeWhenFull(event);
        return;
    }
    place(event);
    endingFrom = -1;
}

int MidiEventList::insertWithoutGrowing(const t_midi_event &event)
{
    if (count < capacity)
    {
        place(event);
        endingFrom = -1;
        return 0;
    }
    takeWhenFull(event);
    return 1;
}

void MidiEventList::place(const t_midi_event &event)
{
    const t_midi_event e = stored(event);
    int64_t position = count;
    while (position > 0 && data[position - 1].time > e.time)
        --position;
    memmove(data + position + 1, data + position,
            (size_t)(count - position) * sizeof(t_midi_event));
    data[position] = e;
    ++count;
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

void MidiEventList::removeAt(int64_t index)
{
    if (index < 0 || index >= count)
        return;
    settle();
    erase(index);
    endingFrom = -1;
}

void MidiEventList::erase(int64_t index)
{
    memmove(data + index, data + index + 1, (size_t)(count - index - 1) * sizeof(t_midi_event));
    --count;
}

int MidiEventList::move(int64_t from, int64_t to)
{
    if (from < 0 || to < 0 || from >= count || to >= count)
        return 0;
    settle();
    endingFrom = -1;
    const t_midi_event moving = data[from];
    if (from < to)
        memmove(data + from, data + from + 1, (size_t)(to - from) * sizeof(t_midi_event));
    else if (from > to)
        memmove(data + to + 1, data + to, (size_t)(from - to) * sizeof(t_midi_event));
    data[to] = moving;
    return 1;
}

void MidiEventList::advance(uint32_t n)
{
    if (count == 0)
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
    for (int64_t i = 0; i < kept; ++i)
        data[i].time -= n;
    count = kept;
}

t_midi_event &MidiEventList::at(int64_t index)
{
    if (index < 0 || index >= count)
    {
        dummy = t_midi_event{}; // a caller may have written into it
        return dummy;
    }
    if (floodRunCount > 0)
        settle();
    endingFrom = -1; // the caller may write any event here
    return data[index];
}

const t_midi_event &MidiEventList::eventAt(int64_t index) const
{
    if (index < 0 || index >= count)
        return dummy;
    if (floodRunCount > 0) // a branch, not a call, on every read
        settle();
    return data[index];
}
