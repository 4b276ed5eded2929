/*
 * Tracks per channel which keys are down, which notes sound and whether the pedal is down, and
 * lets a note end once both key and pedal are up. The tables follow the events in list order, so a
 * pedal change affects only the notes after it and those already sounding.
 */
#include "modules/control/MidiDamperPedal.h"

#include "modular/MidiEventList.h"

#include <string.h>

void MidiDamperPedal::setup(std::istream &)
{
    memset(keyDown, 0, sizeof keyDown);
    memset(sounding, 0, sizeof sounding);
    memset(damper, 0, sizeof damper);
    setAllPortsEventPorts();
}

void MidiDamperPedal::process(int numFrames)
{
    MidiEventList *out = midiOutput(1);
    const MidiEventList *in = midiInput(1);
    if (out == nullptr || in == nullptr)
        return;
    for (int64_t i = 0; i < in->size(); ++i)
    {
        const t_midi_event &e = in->eventAt(i);
        if ((int64_t)e.time >= numFrames)
            break;
        if (e.status >= 0xF0)
            out->insert(e);
        else
            handle(*out, e);
    }
}

void MidiDamperPedal::handle(MidiEventList &out, t_midi_event e)
{
    const int ch = e.status & 0x0F;
    const uint8_t off = (uint8_t)(0x80 + ch);
    if (midi_is_controller(e, 64))
    {
        const bool down = e.data2 >= 64;
        // Only a fall from down to up releases notes, so a repeated low pedal value sends nothing.
        if (!down && damper[ch])
            for (int k = 0; k < MIDI_NOTE_COUNT; ++k)
                if (sounding[ch][k] && !keyDown[ch][k])
                {
                    out.add(e.time, off, (uint8_t)k, 64, 0, 0);
                    sounding[ch][k] = false;
                }
        damper[ch] = down;
        return;
    }
    const bool on = midi_is_note_on(e);
    if (!on && !midi_is_note_off(e))
    {
        out.insert(e);
        return;
    }
    if (!midi_note_in_range(e))
        return;
    const int k = e.data1;
    if (on)
    {
        // Under the pedal a note can still sound after its key was released, so the test is on
        // sounding and not on the key.
        if (sounding[ch][k])
            out.add(e.time, off, e.data1, 64, 1, 0);
        if (damper[ch])
            e.extra = 1;
        out.insert(e);
        sounding[ch][k] = keyDown[ch][k] = true;
        return;
    }
    if (!keyDown[ch][k])
        return;
    // Cleared even while the pedal is down, because the pedal's rise looks for sounding notes
    // whose key is up.
    keyDown[ch][k] = false;
    if (damper[ch])
        return; // the note keeps sounding
    sounding[ch][k] = false;
    out.insert(e);
}
