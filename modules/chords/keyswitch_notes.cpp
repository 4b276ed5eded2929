/*
 * Keeps the table of held keyswitches current from channel-8 events, and puts switch notes ahead
 * of the played notes sharing their time stamp. Tracking checks the channel, while the reordering
 * tests look only at event kind and note number, so they match on any channel.
 */
#include "modules/chords/keyswitch_notes.h"

#include "modular/MidiEventList.h"
#include "modules/chords/midi_stamp_order.h"

namespace
{
constexpr int kKeyswitchChannel = 7; // channel 8, counted from 0

bool isNoteEvent(const t_midi_event &e)
{
    const int kind = e.status & 0xF0;
    return kind == 0x90 || kind == 0x80;
}

bool isKeyswitchNote(const t_midi_event &e)
{
    return isNoteEvent(e) && e.data1 < kKeyswitchNoteCount;
}

bool isPlayedNote(const t_midi_event &e)
{
    return isNoteEvent(e) && e.data1 >= kKeyswitchNoteCount;
}
} // namespace

int trackChannel8Notes(uint8_t state[kKeyswitchNoteCount], const t_midi_event &event)
{
    if (midi_event_channel(&event) != kKeyswitchChannel)
        return -1;
    const int note = event.data1;
    switch (event.status)
    {
        case 0x97:
            // A repeat with unchanged velocity counts as no change. Velocity 0 is stored like the
            // others, so it releases a held note and is ignored for a released one.
            if (note >= kKeyswitchNoteCount || state[note] == event.data2)
                return -1;
            state[note] = event.data2;
            return note;
        case 0x87:
            if (note >= kKeyswitchNoteCount || state[note] == 0)
                return -1;
            state[note] = 0;
            return note;
        case 0xB7:
        {
            if (note != 123 && note != 120)
                return -1;
            int cleared = 0, last = -1;
            for (int k = 0; k < kKeyswitchNoteCount; ++k)
            {
                if (state[k] == 0)
                    continue;
                state[k] = 0;
                ++cleared;
                last = k;
            }
            // 23 lies outside notes 0..22, so it can't be taken for a single cleared note.
            return cleared > 1 ? kKeyswitchSeveralCleared : last;
        }
        default:
            return -1;
    }
}

// The search for a stamp's first played note stops at the stamp's end, so a stamp of switches
// alone leaves the next stamp's order to that stamp.
void moveLowNotesFirst(MidiEventList &list)
{
    moveWithinStamps(list, isPlayedNote, isKeyswitchNote);
}
