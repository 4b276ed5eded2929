/*
 * A MIDI setup message stores the bus and channel in the link, and the two queries read them back,
 * the pedal one looking up live state on every call.
 */
#include "modules/modal/modal_midi_link.h"

#include "modular/midi_bus.h"
#include "modular/setup_messages.h"

int modal_midi_link_take(t_modal_midi_link *link, int kind, va_list args)
{
    // Tested before the list is read, because the arguments are unpacked as a MIDI setup only for
    // this kind.
    if (kind != SETUP_MIDI_IN)
        return 0;
    const t_midi_in_setup setup = setup_read_midi_in(args);
    link->midi_bus = setup.bus;
    if (setup.bus != nullptr)
        link->midi_channel = midi_bus_omni(setup.bus) ? MIDI_BUS_OMNI : midi_bus_channel(setup.bus);
    return 1;
}

int modal_midi_link_accepts(const t_modal_midi_link *link, int kind)
{
    return kind == SETUP_MIDI_IN ? link->midi_channel + 1 : 0;
}

bool modal_midi_link_pedal_down(const t_modal_midi_link *link)
{
    const t_midi_bus *bus = link->midi_bus;
    if (bus == nullptr || link->midi_channel < 0 || link->midi_channel >= MIDI_BUS_STATES)
        return false;
    const t_midi_channel_state *state = bus->states[link->midi_channel];
    return state != nullptr && state->damper != 0;
}
