// The ring of 65,536 time-stamped MIDI entries that scripts fill for the audio thread: one writer
// (script calls under the controller's lock) and one reader (the audio thread). An entry is a
// word (status, data 1, data 2 in bits 0 to 23, or the skip marker), a time stamp in seconds of
// the scripts' time base and a 32-bit value. Entries are written first and published by raising
// the write count; the reader publishes how far it has read, so the writer never overwrites an
// entry that has not been read: what does not fit is dropped and counted.
#pragma once

#include <atomic>
#include <stdint.h>

class MidiEventList;

class InjectedMidiRing
{
public:
    static constexpr uint32_t size = 65536;
    static constexpr uint32_t skipMarker = 0xFF000000u;
    // Kept free for a skip (marker and All Notes Off), so a skip always finds room.
    static constexpr uint32_t skipRoom = 2;

    InjectedMidiRing();
    InjectedMidiRing(const InjectedMidiRing &) = delete;
    InjectedMidiRing &operator=(const InjectedMidiRing &) = delete;

    // Writer side. room() entries may be written at offsets 0 to room() - 1 past the write
    // count, then published together.
    uint32_t room() const;
    void write(uint32_t offset, uint32_t word, double stamp, int32_t value);
    void publish(uint32_t n);
    void countDropped(uint32_t n) { droppedEntries.fetch_add(n, std::memory_order_relaxed); }
    // The skip marker followed by an All Notes Off on channel 1: the reader drops every entry
    // before the marker and the deferred MIDI. Without room the skip is dropped, since the ring
    // then ends with an unread skip already.
    void postSkip();

    // Reader side: turns every published entry into an event of the list (placed (stamp - now)
    // x sample rate frames into the chunk when the stamp lies ahead, else at 0), honouring skip
    // markers. The list takes at most capacity events; the rest are dropped and counted.
    void drainInto(MidiEventList &events, int64_t capacity, double now, float sampleRate);

    uint32_t writeCount() const { return written.load(std::memory_order_acquire); }
    int32_t pendingSkips() const { return skips.load(std::memory_order_acquire); }
    uint32_t dropped() const { return droppedEntries.load(std::memory_order_relaxed); }

private:
    uint32_t unread() const;

    std::atomic<uint32_t> words[size];
    double stamps[size];
    int32_t values[size];
    std::atomic<int32_t> skips{0};
    std::atomic<uint32_t> written{0};
    std::atomic<uint32_t> readPosition{0}; // written by the reader only
    std::atomic<uint32_t> droppedEntries{0};
};
