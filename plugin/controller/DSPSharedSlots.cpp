/*
 * Turns the MIDI of a chunk into slot values and packs controller events into one slot. Bit masks
 * travel as floats, so they are kept below 2^24, where a float holds every whole number exactly.
 * Accesses are relaxed, so a reader must not infer from one slot that another has already been
 * updated.
 */
#include "plugin/controller/DSPSharedSlots.h"

#include "modular/MidiEventList.h"

#include <stdint.h>

namespace
{
// Scripts may store anything in a slot: only a value that is a small whole number is read back
// as bits, anything else counts as no bits at all.
uint32_t slot_bits(float value)
{
    // The range test comes before the cast because converting a negative or oversized float to an
    // integer is undefined; NaN fails both comparisons and also gives 0.
    return value >= 0.0f && value < 16777216.0f ? (uint32_t)value : 0;
}
} // namespace

DSPSharedSlots::DSPSharedSlots()
{
    for (int i = 0; i < count; ++i)
        slots[i].store(0.0f, std::memory_order_relaxed);
    // Controllers 0 to 127 and the program start at -1, which no MIDI data byte can produce, so
    // "nothing received yet" differs from a received 0.
    for (int i = 0; i <= ProgramChange; ++i)
        slots[i].store(-1.0f, std::memory_order_relaxed);
    slots[Tempo].store(120.0f, std::memory_order_relaxed);
}

float DSPSharedSlots::get(int index) const
{
    return valid(index) ? slots[index].load(std::memory_order_relaxed) : 0.0f;
}

void DSPSharedSlots::set(int index, float value)
{
    if (valid(index))
        slots[index].store(value, std::memory_order_relaxed);
}

float DSPSharedSlots::exchange(int index, float value)
{
    return valid(index) ? slots[index].exchange(value, std::memory_order_relaxed) : 0.0f;
}

void DSPSharedSlots::setNoteHeld(int note, bool held)
{
    // Expects note 0 to 127. Note 61 goes to slot 144 + 2 = 146, bit 13; note 127 reaches the last
    // mask, 149.
    const int slot = HeldNotes + note / 24;
    const uint32_t bit = 1u << (note % 24);
    const uint32_t mask = slot_bits(get(slot));
    set(slot, (float)(held ? (mask | bit) : (mask & (0xFFFFFFu - bit))));
}

void DSPSharedSlots::updateFromMidi(const MidiEventList &events, int frames)
{
    for (int64_t i = 0; i < events.size(); ++i)
    {
        const t_midi_event &e = events.eventAt(i);
        if ((int64_t)e.time >= frames)
            continue;
        // Injected events carry whatever bytes a script gave: data above 127 must not reach
        // the slots beyond the 128 controllers or the held-note masks.
        switch (e.status & 0xF0)
        {
            case 0x90:
                // A note-on with velocity 0 is a note-off in MIDI, so it falls to the branch below
                // and clears the bit.
                if (e.data1 < 128 && e.data2 > 0)
                {
                    set(MidiActivity, 1.0f);
                    set(NoteOnSeen, 1.0f);
                    setNoteHeld(e.data1, true);
                }
                else if (e.data1 < 128)
                    setNoteHeld(e.data1, false);
                break;
            case 0x80:
                if (e.data1 < 128)
                    setNoteHeld(e.data1, false);
                break;
            case 0xB0:
                set(MidiActivity, 1.0f);
                if (e.data1 < 128)
                    set(e.data1, (float)e.data2);
                // All Sound Off (120) and All Notes Off (123) release the notes of all channels
                // here, since the masks keep no channel.
                if (e.data1 == 120 || e.data1 == 123)
                    for (int k = 0; k < 6; ++k)
                        set(HeldNotes + k, 0.0f);
                break;
            case 0xC0:
                set(MidiActivity, 1.0f);
                set(ProgramChange, (float)e.data1);
                break;
            case 0xD0:
                set(MidiActivity, 1.0f);
                set(ChannelPressure, (float)e.data1);
                break;
            case 0xE0:
            {
                set(MidiActivity, 1.0f);
                // Data 1 holds the low seven bits. Bytes 0, 64 give 0; 0, 0 give -8192 and 127,
                // 127 give 8191, hence the two divisors that make the ends exactly -1 and 1.
                const int x = e.data1 + 128 * e.data2 - 8192;
                set(PitchBend, x < 0 ? (float)x / 8192.0f : (float)x / 8191.0f);
                break;
            }
            default:
                break;
        }
    }
}

void DSPSharedSlots::recordControllerEvent(int channel, int key, int value)
{
    // Layout: key in bits 0 to 7, value from bit 8, channel from bit 16, bit 20 for "an event is
    // present", bit 21 for a pair. Key 7, value 100 on channel 0 stores 1074183; key 39, value 5
    // after it finds 7 + 32 and stores 3147047. Repeating key 39 keeps the pair bit, while another
    // channel or an empty slot starts without it.
    uint32_t g = slot_bits(get(LastControllerEvent));
    const uint32_t previousKey = g & 0xFF;
    if ((g & 0x100000u) == 0 || ((g >> 16) & 0x0F) != (uint32_t)channel)
        g = 0;
    else if ((uint32_t)key == previousKey)
        g &= 0x200000u;
    else
        g = key >= 32 && key <= 63 && (uint32_t)key == previousKey + 32 ? 0x200000u : 0;
    const uint32_t packed =
        g + (uint32_t)value * 256u + (uint32_t)key + (uint32_t)channel * 65536u + 0x100000u;
    set(LastControllerEvent, (float)packed);
}
