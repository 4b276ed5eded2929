/*
 * Records per channel which notes are held as note events pass, and uses that table to put
 * note-offs ahead of the controller that ends them. The mode selects both the controller to expand
 * and the extra byte on those note-offs.
 */
#include "modules/control/MidiAllNotesOff.h"

#include "modular/MidiEventList.h"

#include <string.h>

void MidiAllNotesOff::setup(std::istream &)
{
    memset(held, 0, sizeof held);
    mode = notesOff;
    setAllPortsEventPorts();
}

void MidiAllNotesOff::process(int numFrames)
{
    MidiEventList *out = midiOutput(1);
    const MidiEventList *in = midiInput(1);
    if (out == nullptr || in == nullptr)
        return;
    const int expanded = mode == notesOff ? 123 : 120;
    const uint8_t marker = mode == notesOff ? 0 : 2;
    for (int64_t i = 0; i < in->size(); ++i)
    {
        const t_midi_event &e = in->eventAt(i);
        if ((int64_t)e.time >= numFrames)
            break;
        const int channel = e.status & 0x0F;
        const bool on = midi_is_note_on(e);
        // Statuses from 0xF0 up carry no channel in their low bits, so they must not reach the
        // table.
        if (e.status < 0xF0 && (on || midi_is_note_off(e)))
        {
            if (!midi_note_in_range(e))
                continue;
            bool &flag = held[channel][e.data1];
            // A repeated note-on still passes; a note-off passes only while the flag is set, so a
            // second one is dropped.
            if (on || flag)
                out->insert(e);
            flag = on;
            continue;
        }
        // The flags stay: the notes' own note-offs still pass later.
        if (e.status < 0xF0 && midi_is_controller(e, expanded))
            for (int k = 0; k < MIDI_NOTE_COUNT; ++k)
                if (held[channel][k])
                    out->add(e.time, (uint8_t)(0x80 + channel), (uint8_t)k, 64, marker, 0);
        out->insert(e);
    }
}
