/*
 * Keeps the channel choice of a module that reads one channel state of a MIDI bus. The creation
 * text fixes either a channel or following; the setup message then brings the bus and, for a
 * follower, the channel. Until that hand-over the state lookup answers null, so callers must test
 * it before reading.
 */
#include "modules/control/midi_channel_follower.h"

#include "modular/setup_messages.h"
#include "platform/text_scan.h"

#include <stdarg.h>

bool midi_channel_module_scan(t_midi_channel_module *x, const char *text, char name[64])
{
    float rate = 0.0f;
    int buffer_size = 0, channel = 0;
    if (text == nullptr ||
        text_scan(text, "%f %d %d %63s", &rate, &buffer_size, &channel, name) != 4)
        return false;
    x->sample_rate = rate;
    return midi_channel_module_rule(x, buffer_size, channel);
}

bool midi_channel_module_rule(t_midi_channel_module *x, int buffer_size, int channel)
{
    if (channel < 0 || channel > MIDI_BUS_OMNI)
        return false;
    if (buffer_size != 1 && channel == 1)
        channel = 0;
    // A follower stores 0 only as a placeholder until the hand-over; a text channel of 5 is stored
    // as 4.
    x->follow_bus = channel == 0 ? 1 : 0;
    x->channel = channel > 0 ? channel - 1 : 0;
    return true;
}

void midi_channel_module_hand_over(t_midi_channel_module *x, const t_midi_in_setup &setup)
{
    x->bus = setup.bus;
    // With a null bus the channel stays as it was.
    if (x->follow_bus && x->bus != nullptr)
        x->channel = midi_bus_omni(x->bus) ? MIDI_BUS_OMNI : midi_bus_channel(x->bus);
    x->event_index = 0;
    x->time = setup.time;
}

// The answer is one-based, so channel 0 answers 1 and stays distinct from the 0 that refuses a
// message.
static int midi_channel_module_accepts_message(t_module *m, int kind, ...)
{
    return kind == SETUP_MIDI_IN ? ((const t_midi_channel_module *)m)->channel + 1 : 0;
}

static int midi_channel_module_handle_message(t_module *m, int kind, ...)
{
    // The kind is checked before the arguments are read, as their layout belongs to this message.
    if (kind != SETUP_MIDI_IN)
        return 0;
    t_midi_channel_module *x = (t_midi_channel_module *)m;
    va_list args;
    va_start(args, kind);
    const t_midi_in_setup setup = setup_read_midi_in(args);
    va_end(args);
    midi_channel_module_hand_over(x, setup);
    return 1;
}

static int midi_channel_module_get_midi_channel(t_module *m)
{
    return ((const t_midi_channel_module *)m)->channel + 1;
}

// The old channel keeps its subscription; a channel set before the bus is handed is subscribed
// by the graph from accepts_message.
static int midi_channel_module_set_midi_channel(t_module *m, int channel)
{
    t_midi_channel_module *x = (t_midi_channel_module *)m;
    // Setting the current channel again returns here, so it is not subscribed twice.
    if (channel < 1 || channel > MIDI_BUS_STATES || channel == x->channel + 1)
        return 0;
    x->channel = channel - 1;
    if (x->bus != nullptr)
        midi_bus_subscribe(x->bus, x->channel);
    return 0;
}

void midi_channel_module_bind(t_module *m)
{
    m->accepts_message = midi_channel_module_accepts_message;
    m->handle_message = midi_channel_module_handle_message;
    m->get_midi_channel = midi_channel_module_get_midi_channel;
    m->set_midi_channel = midi_channel_module_set_midi_channel;
}

const t_midi_channel_state *midi_channel_module_state(const t_midi_channel_module *x)
{
    if (x->bus == nullptr || x->channel < 0 || x->channel >= MIDI_BUS_STATES)
        return nullptr;
    return x->bus->states[x->channel];
}
