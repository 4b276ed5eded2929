// A time-ordered list of MIDI events with room for 1024 events inline, growing onto the heap
// beyond that, up to MIDI_EVENT_LIST_MAX events; further events are dropped and counted. A full
// list still takes note-offs and all-notes-off (or all-sound-off), dropping its latest other event
// for them, so a flood never leaves a note hanging. Events with equal times keep their order of
// insertion; reads past the end give a zeroed event. A flood in time order costs a bounded time
// per event: see takeWhenFull.
#pragma once

#include "modular/midi_event.h"

#include <stdint.h>

#define MIDI_EVENT_LIST_INLINE 1024
// Growth stops here, so a flood of events cannot keep allocating on the audio thread.
#define MIDI_EVENT_LIST_MAX (1 << 16)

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

    // Either puts a list that a flood has filled back in order first (once per flood).
    t_midi_event &at(int64_t index);
    const t_midi_event &eventAt(int64_t index) const;

    int64_t size() const { return count; }
    int64_t getCapacity() const { return capacity; }
    bool isOnHeap() const { return data != inlineRoom; }
    // Events refused because the list was full and could not grow.
    int64_t droppedCount() const { return dropped; }

private:
    // A flood past a full list writes each event it takes over the latest event that does not
    // end notes. The slots from the lowest so written to the end form runs, the first at the
    // end: each holds `added` events of the flood, latest first, then the events before it that
    // end notes, in their order, up to the run above.
    struct FloodRun
    {
        int64_t start = 0;
        int64_t added = 0;
    };
    // Runs of equal size merge, so there are at most log2(count) + 1 of them (a full stack merges
    // its two lowest all the same).
    static constexpr int floodRunRoom = 40;

    bool grow();
    bool takeWhenFull(const t_midi_event &event);
    int64_t latestNotEnding();
    void addFloodRun(int64_t start);
    void mergeLowestRuns() const;
    void settle() const;
    void place(const t_midi_event &event);
    void erase(int64_t index);

    t_midi_event *data = inlineRoom;
    t_midi_event dummy{};
    int64_t capacity = MIDI_EVENT_LIST_INLINE;
    int64_t count = 0;
    int64_t dropped = 0;
    // Every slot from here to the end holds an event that ends notes; -1 when not known.
    int64_t endingFrom = -1;
    mutable int floodRunCount = 0;
    mutable FloodRun floodRuns[floodRunRoom];
    t_midi_event inlineRoom[MIDI_EVENT_LIST_INLINE];
};
