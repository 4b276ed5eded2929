/*
 * Keeps the bus pointer from the latest message and copies the events of its channel from it in
 * each sub-block. The creation text either fixes the channel or leaves it to be read again from
 * the bus with each message.
 */
#include "modules/control/MidiInputModule.h"

#include "modular/MidiEventList.h"
#include "modular/midi_bus.h"
#include "modular/setup_messages.h"

#include <istream>

void MidiInputModule::setup(std::istream &args)
{
    int c = 0;
    args >> c;
    followBus = c == 0;
    // 1 to 16 become 0 to 15 and anything higher is held at 15. Text without a number leaves 0,
    // which follows the bus.
    channel = c < 1 ? 0 : (c > 16 ? 15 : c - 1);
    setOutputEventPort(1);
}

int MidiInputModule::acceptsMessage(int kind)
{
    // The answer is 17 while the channel stands for all channels.
    return kind == SETUP_MIDI_IN ? channel + 1 : 0;
}

int MidiInputModule::handleMessage(int kind, va_list &args)
{
    if (kind != SETUP_MIDI_IN)
        return 0;
    bus = setup_read_midi_in(args).bus;
    if (followBus && bus != nullptr)
        channel = midi_bus_omni(bus) ? allChannels : midi_bus_channel(bus);
    return 1;
}

void MidiInputModule::process(int numFrames)
{
    MidiEventList *out = midiOutput(1);
    if (bus == nullptr || out == nullptr)
        return;
    // The graph advances its bus after each sub-block: events beyond this one come again then.
    const MidiEventList &in = bus->events;
    for (int64_t i = 0; i < in.size(); ++i)
    {
        const t_midi_event &e = in.eventAt(i);
        if ((int64_t)e.time >= numFrames)
            break;
        if (midi_event_kind(&e) != 0)
            out->insert(e);
        else if (channel == allChannels || midi_event_channel(&e) == channel)
            out->add(e.time, (uint8_t)(e.status & 0xF0), e.data1, e.data2, 0, 0);
    }
}
