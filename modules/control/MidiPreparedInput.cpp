/*
 * Passes the bus events on with notes paired per channel and key: a repeated note-on first ends
 * the note that sounds, and a note-off without a sounding note is dropped.
 */
#include "modules/control/MidiPreparedInput.h"

#include <string.h>

void MidiPreparedInput::setup(std::istream &)
{
    memset(sounding, 0, sizeof sounding);
    setAllPortsEventPorts();
}

void MidiPreparedInput::process(int numFrames)
{
    // Called before the output is checked, because the call also moves the list on; skipping it
    // would make later events come out a sub-block late.
    const MidiEventList &in = takeEvents(numFrames);
    MidiEventList *out = midiOutput(1);
    if (out == nullptr)
        return;
    for (int64_t i = 0; i < in.size() && (int64_t)in.eventAt(i).time < numFrames; ++i)
    {
        const t_midi_event &e = in.eventAt(i);
        const bool on = midi_is_note_on(e);
        if (!on && !midi_is_note_off(e))
        {
            out->insert(e);
            continue;
        }
        if (!midi_note_in_range(e))
            continue;
        const int channel = e.status & 0x0F;
        bool &flag = sounding[channel][e.data1];
        if (on)
        {
            if (flag)
                out->add(e.time, (uint8_t)(0x80 + channel), e.data1, 64, 1, 0);
            flag = true;
            out->insert(e);
        }
        else if (flag)
        {
            flag = false;
            out->insert(e);
        }
    }
}
