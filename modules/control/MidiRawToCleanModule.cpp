/*
 * Reduces the MIDI of one chosen channel, or of every channel, to plain notes on channel 1.
 * process filters the block's events by channel and gives the channel messages to handle, which
 * works from two flags per note: keyDown for a held key, and sounding for a note whose note-off
 * has not gone out. The two differ only while the damper holds a released note. A channel change
 * travels from parameterChanged to process through channelChanged.
 */
#include "modules/control/MidiRawToCleanModule.h"

#include "modular/MidiEventList.h"

#include <string.h>
#include <string>
#include <vector>

namespace
{
// "Omni", then the channels "1" to "16": value k selects channel k.
std::vector<std::string> channelChoices()
{
    std::vector<std::string> choices{"Omni"};
    for (int k = 1; k <= 16; ++k)
        choices.push_back(std::to_string(k));
    return choices;
}
} // namespace

void MidiRawToCleanModule::setup(std::istream &)
{
    memset(keyDown, 0, sizeof keyDown);
    memset(sounding, 0, sizeof sounding);
    damper = false;
    omni.initFromVector(omniId, 0, "Omni", channelChoices());
    addParameter(&omni, 0);
    setAllPortsEventPorts();
}

void MidiRawToCleanModule::parameterChanged(int id, intptr_t)
{
    if (id == omniId)
        channelChanged = true;
}

void MidiRawToCleanModule::endAllNotes(MidiEventList &out, uint32_t t)
{
    for (int k = 0; k < MIDI_NOTE_COUNT; ++k)
        if (keyDown[k] || sounding[k])
        {
            out.add(t, 0x90, (uint8_t)k, 0); // stored as a note-off, velocity 64
            keyDown[k] = sounding[k] = false;
        }
}

void MidiRawToCleanModule::process(int numFrames)
{
    MidiEventList *out = midiOutput(1);
    if (out == nullptr)
        return;
    const int selected = (int)omni.getValue(); // the choice index
    // Under Omni (0) nothing is ended, as held notes can still get their note-offs from the input.
    // The flag stays set until a channel is selected.
    if (channelChanged && selected != 0)
    {
        channelChanged = false;
        endAllNotes(*out, 0);
        damper = false;
    }
    const MidiEventList *in = midiInput(1);
    for (int64_t i = 0; in != nullptr && i < in->size(); ++i)
    {
        t_midi_event e = in->eventAt(i);
        if ((int64_t)e.time >= numFrames)
            break;
        // Events of a kind other than 0 pass whatever channel is selected.
        if (midi_event_kind(&e) != 0)
            out->insert(e);
        else if (selected == 0 || (e.status & 0x0F) + 1 == selected)
        {
            // Clearing the low four bits moves the event to channel 1: with 4 selected, 0x93
            // becomes 0x90.
            e.status &= 0xF0;
            handle(*out, e);
        }
    }
}

void MidiRawToCleanModule::handle(MidiEventList &out, t_midi_event e)
{
    const bool on = midi_is_note_on(e);
    if (on || midi_is_note_off(e))
    {
        if (!midi_note_in_range(e))
            return;
        const int k = e.data1;
        if (on)
        {
            // A note held only by the damper still sounds, so striking it again needs the note-off
            // too.
            if (keyDown[k] || sounding[k])
                out.add(e.time, 0x90, e.data1, 0);
            out.insert(e);
            keyDown[k] = sounding[k] = true;
        }
        else if (damper)
            keyDown[k] = false; // the note keeps sounding
        else if (keyDown[k])
        {
            keyDown[k] = sounding[k] = false;
            out.insert(e);
        }
        return;
    }
    if (midi_is_controller(e, 123))
    {
        if (damper)
            memset(keyDown, 0, sizeof keyDown); // sustained notes keep sounding
        else
            endAllNotes(out, e.time);
    }
    else if (midi_is_controller(e, 120))
    {
        endAllNotes(out, e.time);
        damper = false;
    }
    else if (midi_is_controller(e, 64))
    {
        const bool down = e.data2 >= 64;
        // Only the step from down to up ends notes, and only those whose key is already released.
        if (!down && damper)
            for (int k = 0; k < MIDI_NOTE_COUNT; ++k)
                if (sounding[k] && !keyDown[k])
                {
                    out.add(e.time, 0x90, (uint8_t)k, 0);
                    sounding[k] = false;
                }
        damper = down;
    }
    else
        out.insert(e);
}
