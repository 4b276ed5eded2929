/*
 * Collects a block's MIDI events and sorts them into per-channel states that readers look at
 * afterwards. Each dispatch stores the event in the bus list and updates the state of its channel
 * and, with omni on, the omni state. Readers then take notes and flags from the states or walk the
 * changed controllers, and midi_bus_clear readies the bus for the next block while controller
 * values, pitch and damper carry over. A state exists just while its reference count is above
 * zero, so events for an unsubscribed channel reach only the event list.
 */
#include "modular/midi_bus.h"

#include <new>
#include <stdlib.h>
#include <string.h>

t_midi_channel_state *midi_channel_state_new(int index)
{
    auto *state = (t_midi_channel_state *)calloc(1, sizeof(t_midi_channel_state));
    if (state == nullptr)
        return nullptr;
    state->channel = index;
    // The middle of the 14-bit range, 64 x 128; the zeroed block would otherwise mean a full
    // downward bend.
    state->pitch = 8192;
    return state;
}

static void midi_channel_state_mark(t_midi_channel_state *state, int slot)
{
    // The flag lets a slot into the list once between clears, so 130 entries are enough however
    // many events arrive. A controller moved three times is listed once, with its last value in
    // controllers.
    if (state->changed[slot])
        return;
    state->changed[slot] = 1;
    state->changed_list[state->changed_count++] = slot;
}

// The entry a note-off takes the place of in a full table: the latest note-on of its note when
// the note's latest entry is one; else, when the note has no entry at all, the latest note-on,
// or without one the latest note-off that repeats the note of an earlier one (there always is
// one: 1024 entries hold at most 128 notes). -1 when the note's latest entry is a note-off: the
// note is ended already and the new note-off adds nothing.
static int midi_channel_state_room_for_off(const t_midi_channel_state *state, int note)
{
    int latest_on = -1;
    // Walks backwards because the table is ordered by time, so the first match is the note's
    // latest entry.
    for (int i = state->note_count - 1; i >= 0; --i)
    {
        if (state->notes[i].note == note)
            return state->notes[i].velocity != 0 ? i : -1;
        if (latest_on < 0 && state->notes[i].velocity != 0)
            latest_on = i;
    }
    if (latest_on >= 0)
        return latest_on;
    // The latest entry with an earlier one of its note is the latest whose note is repeated at
    // all: a later twin would itself be a later such entry.
    bool seen[128] = {};
    // For note-offs of 60, 62, 60 and 64 this ends at index 2, the second 60; dropping it loses no
    // ending, since index 0 still ends that note.
    int latest_repeat = -1;
    for (int i = 0; i < state->note_count; ++i)
    {
        const int key = state->notes[i].note & 0x7F;
        if (seen[key])
            latest_repeat = i;
        seen[key] = true;
    }
    return latest_repeat >= 0 ? latest_repeat : state->note_count - 1;
}

// Answers the entries lost (0 or 1). A full table drops a note-on, never a note-off that ends a
// note: such a note-off takes the place of a note-on, so a flood cannot leave a note hanging.
static int midi_channel_state_add_note(t_midi_channel_state *state, int time, int note,
                                       int velocity)
{
    int dropped = 0;
    if (state->note_count >= MIDI_STATE_NOTES)
    {
        // Velocity 0 marks a note-off, including a note-on message sent with velocity 0.
        if (velocity != 0)
            return 1;
        const int gone = midi_channel_state_room_for_off(state, note);
        if (gone < 0)
            return 1;
        // Closes the gap left by the dropped entry. With 1024 entries and gone at 1000, the 23
        // after it move down by one.
        memmove(state->notes + gone, state->notes + gone + 1,
                (size_t)(state->note_count - gone - 1) * sizeof(t_midi_note));
        --state->note_count;
        dropped = 1;
    }
    int position = state->note_count;
    // Events may arrive out of time order. The strict comparison puts an equal time after those
    // already there: a note at 10 added to 0, 10, 20 lands at index 2, so a note-on and note-off
    // at the same time keep their arrival order.
    while (position > 0 && state->notes[position - 1].time > time)
        --position;
    // There is room for one more entry here, since a full table has either returned or given one
    // up above.
    memmove(state->notes + position + 1, state->notes + position,
            (size_t)(state->note_count - position) * sizeof(t_midi_note));
    state->notes[position] = t_midi_note{time, note, velocity};
    ++state->note_count;
    return dropped;
}

// Looks only at the message type and ignores the channel bits; the caller has already chosen the
// state.
int midi_channel_state_dispatch(t_midi_channel_state *state, const t_midi_event *event)
{
    if (state == nullptr || event == nullptr)
        return 0;
    state->touched = 1;
    // Masking to 7 bits keeps the values within 0 to 127, so they can index controllers directly
    // and never reach the pressure and pitch bend slots.
    const int d1 = event->data1 & 0x7F;
    const int d2 = event->data2 & 0x7F;
    const int time = (int)event->time;
    switch (event->status & 0xF0)
    {
        case 0xB0:
            state->controllers[d1] = d2;
            midi_channel_state_mark(state, d1);
            if (d1 == 1)
                state->modulation = d2;
            else if (d1 == 2)
                state->breath = d2;
            else if (d1 == 64)
                state->damper = d2 >= 64 ? 1 : 0;
            else if (d1 == 120)
            {
                // Only the time of the latest such event is kept; the same goes for all notes off
                // below.
                state->all_sound_off = 1;
                state->all_sound_off_time = time;
            }
            else if (d1 == 123)
            {
                state->all_notes_off = 1;
                state->all_notes_off_time = time;
            }
            break;
        case 0x80:
            return midi_channel_state_add_note(state, time, d1, 0);
        case 0x90:
            return midi_channel_state_add_note(state, time, d1, d2);
        case 0xD0:
            // Channel pressure carries its value in the first data byte, unlike a controller
            // change.
            state->after_touch = d1;
            state->controllers[MIDI_SLOT_PRESSURE] = d1;
            midi_channel_state_mark(state, MIDI_SLOT_PRESSURE);
            break;
        case 0xE0:
            // The slot keeps the upper 7 bits so that it has the same 0 to 127 range as a
            // controller, while pitch holds all 14: data bytes 0 and 64 give 8192, and 127 and 127
            // give 16383.
            state->controllers[MIDI_SLOT_PITCH_BEND] = d2;
            state->pitch = d1 + 128 * d2;
            midi_channel_state_mark(state, MIDI_SLOT_PITCH_BEND);
            break;
        default:
            break;
    }
    return 0;
}

// Resets what belongs to one block. The note entries are not wiped; a count of 0 is enough to make
// them void.
void midi_channel_state_clear(t_midi_channel_state *state)
{
    if (state == nullptr)
        return;
    state->note_count = 0;
    state->touched = 0;
    state->all_sound_off = 0;
    state->all_sound_off_time = 0;
    state->all_notes_off = 0;
    state->all_notes_off_time = 0;
    // Only flags named in the list can be set, so clearing those avoids touching all 130. The
    // count must stay until the loop is done.
    for (int i = 0; i < state->changed_count; ++i)
        state->changed[state->changed_list[i]] = 0;
    state->changed_count = 0;
}

t_midi_bus *midi_bus_new(void)
{
    void *block = malloc(sizeof(t_midi_bus));
    if (block == nullptr)
        return nullptr;
    // The event list is a class that needs its constructor, hence the placement new on the
    // malloc'ed block, and the explicit destructor call before free in midi_bus_free. The plain
    // fields are not set by it and are filled in below.
    auto *bus = new (block) t_midi_bus;
    bus->iteration_channel = 0;
    bus->iteration_index = 0;
    bus->channel = 0;
    bus->omni = 0;
    bus->dropped_notes = 0;
    for (int i = 0; i < MIDI_BUS_STATES; ++i)
    {
        bus->states[i] = nullptr;
        bus->references[i] = 0;
    }
    // The bus itself holds one reference to its current channel, 0 at first, and one to the omni
    // state, whether or not omni is switched on.
    midi_bus_subscribe(bus, 0);
    midi_bus_subscribe(bus, MIDI_BUS_OMNI);
    return bus;
}

void midi_bus_free(t_midi_bus *bus)
{
    if (bus == nullptr)
        return;
    for (int i = 0; i < MIDI_BUS_STATES; ++i)
        free(bus->states[i]);
    bus->~t_midi_bus();
    free(bus);
}

void midi_bus_subscribe(t_midi_bus *bus, int index)
{
    if (bus == nullptr || index < 0 || index >= MIDI_BUS_STATES)
        return;
    if (bus->states[index] == nullptr)
    {
        bus->states[index] = midi_channel_state_new(index);
        // On a failed allocation the count is left alone, so a positive count still means that a
        // state exists.
        if (bus->states[index] == nullptr)
            return;
    }
    ++bus->references[index];
}

int midi_bus_unsubscribe(t_midi_bus *bus, int index)
{
    if (bus == nullptr || index < 0 || index >= MIDI_BUS_STATES)
        return 0;
    if (bus->references[index] <= 0)
        return 0; // nothing to drop: never let the count go negative
    // The last subscriber is leaving, so the state goes with all its values; a later subscription
    // starts from a fresh one. The answer is the number of references left.
    if (bus->references[index] == 1)
    {
        free(bus->states[index]);
        bus->states[index] = nullptr;
    }
    return --bus->references[index];
}

void midi_bus_set_channel(t_midi_bus *bus, int index)
{
    if (bus == nullptr || index < 0 || index >= MIDI_BUS_STATES)
        return;
    // Moves the bus's own reference. On a new bus, going from 0 to 5 frees state 0 and creates
    // state 5; had another subscriber held channel 0, its state would have stayed.
    midi_bus_unsubscribe(bus, bus->channel);
    bus->channel = index;
    midi_bus_subscribe(bus, index);
}

int midi_bus_channel(const t_midi_bus *bus)
{
    return bus != nullptr ? bus->channel : 0;
}

void midi_bus_set_omni(t_midi_bus *bus, int omni)
{
    if (bus != nullptr)
        bus->omni = omni;
}

int midi_bus_omni(const t_midi_bus *bus)
{
    return bus != nullptr ? bus->omni : 0;
}

void midi_bus_dispatch(t_midi_bus *bus, const t_midi_event *raw, const t_midi_event *copy)
{
    if (bus == nullptr || (raw == nullptr && copy == nullptr))
        return;
    t_midi_event event;
    if (copy != nullptr)
        event = *copy;
    else
    {
        event = t_midi_event{};
        event.time = raw->time;
        event.status = raw->status;
        event.data1 = raw->data1;
        event.data2 = raw->data2;
    }
    bus->events.insert(event);
    const t_midi_event &source = copy != nullptr ? *copy : event;
    // The low four bits of the status are the channel: 0x93 goes to state 3.
    t_midi_channel_state *state = bus->states[source.status & 0x0F];
    if (state != nullptr)
        bus->dropped_notes += midi_channel_state_dispatch(state, &source);
    // With omni on, the event is recorded a second time, so one event can add two to the loss
    // count when both tables are full.
    if (bus->omni && bus->states[MIDI_BUS_OMNI] != nullptr)
        bus->dropped_notes += midi_channel_state_dispatch(bus->states[MIDI_BUS_OMNI], &source);
}

void midi_bus_dispatch_raw(t_midi_bus *bus, const t_midi_event *event)
{
    if (bus == nullptr || event == nullptr)
        return;
    bus->events.insert(*event);
    // Uses state 0 whatever channel the status names. The state may be null, for which the
    // dispatch answers 0.
    bus->dropped_notes += midi_channel_state_dispatch(bus->states[0], event);
    if (bus->omni)
        bus->dropped_notes += midi_channel_state_dispatch(bus->states[MIDI_BUS_OMNI], event);
}

void midi_bus_clear(t_midi_bus *bus)
{
    if (bus == nullptr)
        return;
    bus->events.clear();
    for (int i = 0; i < MIDI_BUS_STATES; ++i)
        midi_channel_state_clear(bus->states[i]);
    // The changed lists are empty now, so a walk left half done must begin again.
    bus->iteration_channel = 0;
    bus->iteration_index = 0;
}

// Answers one changed controller per call, and 0 at the end, which also rewinds for the next walk.
// With controller 7 changed on state 0, and 7 then 1 on omni, the calls give (0, 7), (16, 7), (16,
// 1) and then 0. The position lives in the bus, so only one walk can run at a time, and one that
// is broken off resumes where it stopped. Channels count from 0 here, but from 1 in the controller
// map.
int midi_bus_next_controller(t_midi_bus *bus, int *channel, int *controller, int *value)
{
    if (bus == nullptr)
        return 0;
    while (bus->iteration_channel < MIDI_BUS_STATES)
    {
        const t_midi_channel_state *state = bus->states[bus->iteration_channel];
        if (state != nullptr && bus->iteration_index < state->changed_count)
        {
            const int slot = state->changed_list[bus->iteration_index++];
            if (channel != nullptr)
                *channel = bus->iteration_channel;
            if (controller != nullptr)
                *controller = slot;
            if (value != nullptr)
                *value = state->controllers[slot];
            return 1;
        }
        ++bus->iteration_channel;
        bus->iteration_index = 0;
    }
    bus->iteration_channel = 0;
    bus->iteration_index = 0;
    return 0;
}
