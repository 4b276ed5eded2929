/*
 * Filters events by channel, rewrites those that remain to channel 1, and counts note-ons per key
 * so that overlapping notes end only with the last note-off. A parameter change only sets a flag,
 * which process turns into an All Notes Off at time 0 of a block.
 */
#include "modules/control/MidiChannelSelector.h"

#include "modular/MidiEventList.h"

#include <string.h>

void MidiChannelSelector::setup(std::istream &)
{
    memset(pending, 0, sizeof pending);
    channel.init(channelId, "Channel", 0.0f, 0.0f, 16.0f);
    addParameter(&channel, 0);
    setAllPortsEventPorts();
}

void MidiChannelSelector::parameterChanged(int id, intptr_t)
{
    if (id == channelId)
        channelChanged = true;
}

// Edits the caller's copy of the event. The selection counts from 1 and the status from 0: with 3
// selected, status 0x92 matches because 2 + 1 = 3, and it leaves as 0x90.
bool MidiChannelSelector::select(t_midi_event &e, int selected) const
{
    if (midi_event_kind(&e) != 0)
    {
        // The engine's own system-exclusive events carry a channel in data1's low bits.
        if (e.status != 0xF0 || e.data1 < 0x80)
            return true;
        if (selected != 0 && (e.data1 & 0x0F) + 1 != selected)
            return false;
        e.data1 &= 0xF0;
        return true;
    }
    if (selected != 0 && (e.status & 0x0F) + 1 != selected)
        return false;
    e.status &= 0xF0;
    return true;
}

void MidiChannelSelector::passNote(MidiEventList &out, t_midi_event e)
{
    if (!midi_note_in_range(e))
        return;
    int &count = pending[e.data1];
    if (midi_is_note_on(e))
    {
        // A second note-on sends a note-off first and raises the count to 2. The next note-off
        // lowers it to 1 and is held back; the one after reaches 0 and passes. A note-off at count
        // 0 is dropped.
        if (count > 0)
        {
            e.extra = 1;
            out.add(e.time, 0x90, e.data1, 0, 1, 0); // stored as a note-off, velocity 64
        }
        out.insert(e);
        ++count;
    }
    else if (count > 0 && --count == 0)
        out.insert(e);
}

void MidiChannelSelector::process(int numFrames)
{
    MidiEventList *out = midiOutput(1);
    if (out == nullptr)
        return;
    const int selected = channel.getMidiValue();
    // While every channel passes, a pending change waits for the next channel chosen.
    if (channelChanged && selected != 0)
    {
        channelChanged = false;
        out->add(0, 0xB0, 123, 0, 2, 0);
    }
    const MidiEventList *in = midiInput(1);
    for (int64_t i = 0; in != nullptr && i < in->size(); ++i)
    {
        t_midi_event e = in->eventAt(i);
        if ((int64_t)e.time >= numFrames)
            break;
        if (!select(e, selected))
            continue;
        if (midi_is_note_on(e) || midi_is_note_off(e))
            passNote(*out, e);
        else
            out->insert(e);
    }
}
