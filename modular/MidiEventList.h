// A time-ordered list of MIDI events with room for 1024 events inline, growing onto the heap
// beyond that, up to MIDI_EVENT_LIST_MAX events; further events are dropped and counted. A full
// list still takes note-offs and all-notes-off (or all-sound-off), dropping its latest other event
// for them, so a flood never leaves a note hanging. Events with equal times keep their order of
// insertion; reads past the end give a zeroed event. Events that come out of time order wait in a
// scratch room and are put in order once, when the list is next read, so a flood costs
// O(n log n) whatever its order.
#pragma once

#include "modular/midi_event.h"

#include <stdint.h>

#define MIDI_EVENT_LIST_INLINE 1024
// Growth stops here, so a flood of events cannot keep allocating on the audio thread.
#define MIDI_EVENT_LIST_MAX (1 << 16)
// Scratch room of a list that holds its events inline (one on the heap has its capacity's worth):
// out-of-order events beyond it are put in order before the next is taken.
#define MIDI_EVENT_LIST_INLINE_SCRATCH 128

class MidiEventList
{
public:
    MidiEventList() { init(MIDI_EVENT_LIST_INLINE); }
    explicit MidiEventList(int64_t newCapacity) { init(newCapacity); }
    MidiEventList(const MidiEventList &other);
    MidiEventList &operator=(const MidiEventList &other);
    ~MidiEventList() { release(); }

    // Empties the list; capacity n on the heap when above the inline room.
    void init(int64_t newCapacity);
    void copyFrom(const MidiEventList &other);
    void release();

    void insert(const t_midi_event &event);
    // As insert, but never allocates: a full list keeps what it holds, or drops its latest other
    // event for a note-off. Answers the number of events lost (0 or 1).
    int insertWithoutGrowing(const t_midi_event &event);
    // Note-offs (note-ons of velocity 0 included), all-sound-off and all-notes-off.
    static bool endsNotes(const t_midi_event &event);
    void add(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2, uint8_t extra = 0,
             int32_t value = 0);
    void removeAt(int64_t index);
    int move(int64_t from, int64_t to);
    void clear();
    void advance(uint32_t n);

    // Either places the events still waiting in the scratch room first (once per flood).
    t_midi_event &at(int64_t index);
    const t_midi_event &eventAt(int64_t index) const;

    int64_t size() const { return count - displaced + pending; }
    int64_t getCapacity() const { return capacity; }
    bool isOnHeap() const { return data != inlineRoom; }
    // Events refused because the list was full and could not grow.
    int64_t droppedCount() const { return dropped; }
    // Events moved within the list's storage (its scratch room included) since it was made: what
    // keeping the order costs, for tests to bound.
    int64_t movedCount() const { return moved; }

private:
    bool grow();
    void take(const t_midi_event &event);
    bool takeWhenFull(const t_midi_event &event);
    int64_t latestNotEnding();
    bool checkTimeOrder() const;
    void settle() const;
    void removeDisplaced() const;
    void sortPending() const;
    void mergePending() const;
    void place(const t_midi_event &event);
    void erase(int64_t index);

    t_midi_event *data = inlineRoom;
    // Events taken but not yet placed, in the order they came: out of time order, or taken by a
    // full list in place of a displaced event.
    t_midi_event *scratch = inlineScratch;
    t_midi_event dummy{};
    int64_t capacity = MIDI_EVENT_LIST_INLINE;
    int64_t scratchRoom = MIDI_EVENT_LIST_INLINE_SCRATCH;
    // Slots of data in use, displaced ones included; the events in scratch; the slots of data
    // that a full list gave up for the events in scratch (every slot from endingFrom on that does
    // not end notes), removed when they are placed.
    mutable int64_t count = 0;
    mutable int64_t pending = 0;
    mutable int64_t displaced = 0;
    int64_t dropped = 0;
    mutable int64_t moved = 0;
    // Every slot from here to the end holds an event that ends notes or a displaced one; -1 when
    // not known.
    mutable int64_t endingFrom = -1;
    // Whether the events of data are in time order. A full list in time order takes its flood
    // lazily: in a list a caller has put out of order (through at or move), where each event lands
    // depends on the events it displaced, it places each at once. Unknown after a caller's write
    // until a full list checks it.
    enum class Order
    {
        inTime,
        unknown,
        outOfTime
    };
    Order order = Order::inTime;
    t_midi_event inlineRoom[MIDI_EVENT_LIST_INLINE];
    t_midi_event inlineScratch[MIDI_EVENT_LIST_INLINE_SCRATCH];
};
