#include "modular/MidiEventList.h"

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
    count = 0;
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
    count = 0;
}

bool MidiEventList::grow()
{
    const int64_t newCapacity = capacity * 2;
    if (newCapacity > MIDI_EVENT_LIST_MAX)
        return false;
    auto *heap = (t_midi_event *)calloc((size_t)newCapacity, sizeof(t_midi_event));
    if (heap == nullptr)
        return false;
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

// A full list: an event that ends notes takes the place of the latest event that does not.
bool MidiEventList::makeRoomFor(const t_midi_event &event)
{
    ++dropped; // one event is lost either way
    if (!endsNotes(event))
        return false;
    for (int64_t i = count - 1; i >= 0; --i)
        if (!endsNotes(data[i]))
        {
            removeAt(i);
            return true;
        }
    return false;
}

void MidiEventList::insert(const t_midi_event &event)
{
    if (count >= capacity && !grow() && !makeRoomFor(event))
        return;
    place(event);
}

int MidiEventList::insertWithoutGrowing(const t_midi_event &event)
{
    if (count < capacity)
    {
        place(event);
        return 0;
    }
    if (makeRoomFor(event))
        place(event);
    return 1;
}

void MidiEventList::place(const t_midi_event &event)
{
    t_midi_event e = event;
    // Note-on with velocity 0 on the first channel is stored as a note-off with velocity 64.
    if (e.status == 0x90 && e.data2 == 0)
    {
        e.status = 0x80;
        e.data2 = 64;
    }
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
    memmove(data + index, data + index + 1, (size_t)(count - index - 1) * sizeof(t_midi_event));
    --count;
}

int MidiEventList::move(int64_t from, int64_t to)
{
    if (from < 0 || to < 0 || from >= count || to >= count)
        return 0;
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
    return data[index];
}

const t_midi_event &MidiEventList::eventAt(int64_t index) const
{
    if (index < 0 || index >= count)
        return dummy;
    return data[index];
}
