/*
 * Copies the bus events once per message, then serves them by sub-block. takeEvents must be called
 * once for each sub-block, since each call moves the list on by the length given to the previous
 * one.
 */
#include "modules/control/MidiInModule.h"

#include "modular/midi_bus.h"
#include "modular/setup_messages.h"

int MidiInModule::acceptsMessage(int kind)
{
    return kind == SETUP_MIDI_IN ? 1 : 0;
}

int MidiInModule::handleMessage(int kind, va_list &args)
{
    if (kind != SETUP_MIDI_IN)
        return 0;
    const t_midi_bus *bus = setup_read_midi_in(args).bus;
    events.clear();
    if (bus != nullptr)
        for (int64_t i = 0; i < bus->events.size(); ++i)
            events.insert(bus->events.eventAt(i));
    takenLength = 0;
    return 1;
}

MidiEventList &MidiInModule::takeEvents(int numFrames)
{
    // After a first call for 64 frames, the second shifts the list by 64, so an event at 70 is
    // handed out at 6.
    if (takenLength > 0)
        events.advance((uint32_t)takenLength);
    takenLength = numFrames > 0 ? numFrames : 0;
    return events;
}
