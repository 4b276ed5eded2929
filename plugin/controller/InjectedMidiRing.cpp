#include "plugin/controller/InjectedMidiRing.h"

#include "modular/MidiEventList.h"

namespace
{
constexpr uint32_t indexMask = InjectedMidiRing::size - 1;

uint32_t frame_offset(double stamp, double now, float sampleRate)
{
    if (!(stamp > now))
        return 0; // a stamp in the past, or not a number, plays at the start
    const double frames = (stamp - now) * (double)sampleRate;
    if (!(frames > 0.0))
        return 0;
    return frames < 4294967295.0 ? (uint32_t)frames : 4294967295u;
}
} // namespace

InjectedMidiRing::InjectedMidiRing()
{
    for (uint32_t i = 0; i < size; ++i)
    {
        words[i].store(0, std::memory_order_relaxed);
        stamps[i] = 0.0;
        values[i] = 0;
    }
}

uint32_t InjectedMidiRing::unread() const
{
    return written.load(std::memory_order_relaxed) - readPosition.load(std::memory_order_acquire);
}

uint32_t InjectedMidiRing::room() const
{
    const uint32_t used = unread();
    return used < size - skipRoom ? size - skipRoom - used : 0;
}

void InjectedMidiRing::write(uint32_t offset, uint32_t word, double stamp, int32_t value)
{
    const uint32_t i = (written.load(std::memory_order_relaxed) + offset) & indexMask;
    words[i].exchange(word, std::memory_order_relaxed);
    stamps[i] = stamp;
    values[i] = value;
}

void InjectedMidiRing::publish(uint32_t n)
{
    written.fetch_add(n, std::memory_order_release);
}

void InjectedMidiRing::postSkip()
{
    if (size - unread() < skipRoom)
    {
        countDropped(skipRoom);
        return;
    }
    write(0, skipMarker, 0.0, 0);
    write(1, 0x7BB0u, 0.0, 0); // controller 123, All Notes Off, on channel 1
    // Counted before it is published: a reader that sees the count but not yet the marker drops
    // what it reads, which all lies before the marker.
    skips.fetch_add(1, std::memory_order_release);
    publish(skipRoom);
}

void InjectedMidiRing::drainInto(MidiEventList &events, int64_t capacity, double now,
                                 float sampleRate)
{
    const int32_t skipCount = skips.load(std::memory_order_acquire);
    const uint32_t end = written.load(std::memory_order_acquire);
    if (skipCount > 0)
        events.clear();
    int32_t skipping = skipCount;
    int32_t markers = 0;
    uint32_t lost = 0;
    uint32_t position = readPosition.load(std::memory_order_relaxed);
    for (; position != end; ++position)
    {
        const uint32_t i = position & indexMask;
        const uint32_t word = words[i].load(std::memory_order_relaxed);
        if (word == skipMarker)
        {
            --skipping;
            ++markers;
            continue;
        }
        if (skipping > 0)
            continue;
        t_midi_event e{};
        e.time = frame_offset(stamps[i], now, sampleRate);
        e.status = (uint8_t)(word & 0xFF);
        e.data1 = (uint8_t)((word >> 8) & 0xFF);
        e.data2 = (uint8_t)((word >> 16) & 0xFF);
        e.value = values[i];
        // Beyond the capacity only the events that end notes still get in, in place of others.
        if (events.size() >= capacity && !MidiEventList::endsNotes(e))
            ++lost;
        else
            lost += (uint32_t)events.insertWithoutGrowing(e);
    }
    readPosition.store(position, std::memory_order_release);
    if (markers > 0)
        skips.fetch_sub(markers, std::memory_order_acq_rel);
    if (lost > 0)
        countDropped(lost);
}
