/*
 * Feeds hand-made MIDI events to the bus and checks the channel states it keeps. Subscribing
 * creates a channel's state and the last unsubscribe releases it; dispatch files an event under
 * its channel, and under omni when that is on. Clearing empties the events, notes and change list
 * but keeps controller values, so a state outlives many rounds of dispatch and clear. The note
 * table has fixed room, and the longest test follows what gives way once it is full.
 */
#include "modular/midi_bus.h"

#include <gtest/gtest.h>

namespace
{
// The high half of status is the kind of message and the low half the channel counted from 0, so
// 0xB1 is a controller change for states[1]. Fields not set here are zero.
t_midi_event event(uint32_t time, uint8_t status, uint8_t d1, uint8_t d2)
{
    t_midi_event e{};
    e.time = time;
    e.status = status;
    e.data1 = d1;
    e.data2 = d2;
    return e;
}

// The arrow operator reaches the bus fields, as in b->states, while b.bus is the plain pointer the
// C functions take.
struct Bus
{
    t_midi_bus *bus = midi_bus_new();
    ~Bus() { midi_bus_free(bus); }
    t_midi_bus *operator->() { return bus; }
};
} // namespace

TEST(MidiBus, NewBusHoldsChannelZeroAndOmni)
{
    Bus b;
    ASSERT_NE(b->states[0], nullptr);
    ASSERT_NE(b->states[MIDI_BUS_OMNI], nullptr);
    EXPECT_EQ(b->references[0], 1);
    // 8192 is the centre of the 14-bit pitch range, meaning no bend.
    EXPECT_EQ(b->states[0]->pitch, 8192);
    EXPECT_EQ(b->states[3], nullptr);
    midi_bus_free(nullptr);
}

TEST(MidiBus, SubscriptionsAreCounted)
{
    Bus b;
    midi_bus_subscribe(b.bus, 3);
    midi_bus_subscribe(b.bus, 3);
    // The return value is the number of references left; the state goes when it reaches 0.
    EXPECT_EQ(midi_bus_unsubscribe(b.bus, 3), 1);
    EXPECT_NE(b->states[3], nullptr);
    EXPECT_EQ(midi_bus_unsubscribe(b.bus, 3), 0);
    EXPECT_EQ(b->states[3], nullptr);
    EXPECT_EQ(midi_bus_unsubscribe(b.bus, 3), 0); // never below zero
    midi_bus_subscribe(b.bus, 3);
    // Had the surplus unsubscribe taken the count to -1, this would read 0.
    EXPECT_EQ(b->references[3], 1);
}

TEST(MidiBus, SetChannelMovesTheSubscription)
{
    Bus b;
    midi_bus_set_channel(b.bus, 5);
    EXPECT_EQ(midi_bus_channel(b.bus), 5);
    // The bus held the sole reference to channel 0, so moving to channel 5 releases that state.
    EXPECT_EQ(b->states[0], nullptr);
    EXPECT_NE(b->states[5], nullptr);
}

TEST(MidiBus, ControllersAreListedOnceWithTheLatestValueUntilCleared)
{
    Bus b;
    const t_midi_event first = event(0, 0xB0, 7, 20);
    const t_midi_event second = event(10, 0xB0, 7, 90);
    midi_bus_dispatch(b.bus, &first, nullptr);
    midi_bus_dispatch(b.bus, &second, nullptr);
    // The event list keeps both messages, while the change list names controller 7 once, with the
    // later value.
    EXPECT_EQ(b->events.size(), 2);
    int channel = -1, controller = -1, value = -1;
    ASSERT_EQ(midi_bus_next_controller(b.bus, &channel, &controller, &value), 1);
    EXPECT_EQ(channel, 0);
    EXPECT_EQ(controller, 7);
    EXPECT_EQ(value, 90);
    EXPECT_EQ(midi_bus_next_controller(b.bus, &channel, &controller, &value), 0);

    midi_bus_clear(b.bus);
    EXPECT_EQ(b->events.size(), 0);
    EXPECT_EQ(b->states[0]->controllers[7], 90);
    // The value 90 is still stored, but it no longer counts as a change.
    EXPECT_EQ(midi_bus_next_controller(b.bus, &channel, &controller, &value), 0);
}

TEST(MidiBus, ChannelStateFollowsEachKindOfMessage)
{
    Bus b;
    midi_bus_set_omni(b.bus, 1);
    // The note-off at time 5 is sent after the note-on at time 6 to show that notes are inserted
    // by time.
    const t_midi_event events[] = {
        event(0, 0xE0, 0, 64),  event(1, 0xB0, 1, 33),  event(2, 0xB0, 2, 44),
        event(3, 0xB0, 64, 64), event(4, 0xD0, 55, 0),  event(6, 0x90, 60, 100),
        event(5, 0x80, 62, 10), event(7, 0xB0, 123, 0), event(8, 0xB0, 120, 0),
        event(9, 0xB1, 7, 99), // channel 2: nobody listens, except omni
    };
    for (const t_midi_event &e : events)
        midi_bus_dispatch(b.bus, &e, nullptr);
    const t_midi_channel_state *s = b->states[0];
    // The two data bytes join as 64 * 128 + 0 = 8192; the controller slot keeps just the upper
    // byte, 64.
    EXPECT_EQ(s->pitch, 8192);
    EXPECT_EQ(s->controllers[MIDI_SLOT_PITCH_BEND], 64);
    EXPECT_EQ(s->modulation, 33);
    EXPECT_EQ(s->breath, 44);
    EXPECT_EQ(s->damper, 1);
    EXPECT_EQ(s->after_touch, 55);
    EXPECT_EQ(s->controllers[MIDI_SLOT_PRESSURE], 55);
    ASSERT_EQ(s->note_count, 2);
    EXPECT_EQ(s->notes[0].note, 62); // time order, not arrival order
    // A note-off is stored with velocity 0, whatever release velocity it carried (10 here), so
    // velocity alone tells the two kinds apart.
    EXPECT_EQ(s->notes[0].velocity, 0);
    EXPECT_EQ(s->notes[1].velocity, 100);
    EXPECT_EQ(s->all_notes_off, 1);
    EXPECT_EQ(s->all_notes_off_time, 7);
    EXPECT_EQ(s->all_sound_off_time, 8);
    EXPECT_EQ(s->controllers[7], 0);
    EXPECT_EQ(b->states[MIDI_BUS_OMNI]->controllers[7], 99);

    midi_bus_clear(b.bus);
    EXPECT_EQ(s->note_count, 0);
    EXPECT_EQ(s->all_notes_off, 0);
    EXPECT_EQ(s->damper, 1); // values survive a clear
    EXPECT_EQ(s->changed_count, 0);
}

TEST(MidiBus, NoteTableDropsNotesPastItsRoom)
{
    t_midi_channel_state *s = midi_channel_state_new(0);
    for (int i = 0; i < MIDI_STATE_NOTES + 10; ++i)
    {
        // These are all note-ons, so nothing gives way and the last ten are refused.
        const t_midi_event e = event((uint32_t)i, 0x90, 60, 1);
        midi_channel_state_dispatch(s, &e);
    }
    EXPECT_EQ(s->note_count, MIDI_STATE_NOTES);
    free(s);
}

// A full table drops a note-on; a note-off takes the place of the latest note-on of its note,
// else of the latest note-on, else of a note-off that repeats an earlier one's note; only a
// note-off of a note the table has ended already is dropped.
TEST(MidiBus, FullNoteTableDropsNoteOnsButNeverANoteOff)
{
    Bus b;
    t_midi_channel_state *s = b->states[0];
    // Sending through the bus, not straight to the state, lets the test watch dropped_notes as
    // well.
    const auto send = [&](uint32_t time, uint8_t status, uint8_t note, uint8_t velocity)
    {
        const t_midi_event e = event(time, status, note, velocity);
        midi_bus_dispatch(b.bus, &e, nullptr);
    };
    const auto onsOf = [&](int note)
    {
        int count = 0;
        for (int i = 0; i < s->note_count; ++i)
            count += s->notes[i].note == note && s->notes[i].velocity != 0;
        return count;
    };
    // Times run from 0 to 255, so the events sent from 300 on come after everything in the table.
    for (int i = 0; i < MIDI_STATE_NOTES; ++i) // notes 0 to 63, 16 note-ons each
        send((uint32_t)(i / 4), 0x90, (uint8_t)(i % 64), 100);
    EXPECT_EQ(b->dropped_notes, 0);

    send(300, 0x91, 5, 100); // another channel: not this table's
    send(300, 0x90, 5, 100);
    EXPECT_EQ(onsOf(5), 16);
    EXPECT_EQ(b->dropped_notes, 1);

    send(301, 0x80, 5, 0); // the latest note-on of note 5 gives way
    EXPECT_EQ(onsOf(5), 15);
    // A note-on with velocity 0 counts as a note-off, so it may claim a place in a full table.
    send(302, 0x90, 100, 0); // note 100 holds nothing: the latest note-on (note 63) gives way
    EXPECT_EQ(onsOf(63), 15);
    ASSERT_EQ(s->note_count, MIDI_STATE_NOTES);
    // Removing an entry closes the gap: the last note-on left is note 62, followed by the two
    // note-offs in time order.
    EXPECT_EQ(s->notes[MIDI_STATE_NOTES - 3].note, 62);
    EXPECT_EQ(s->notes[MIDI_STATE_NOTES - 2].note, 5);
    EXPECT_EQ(s->notes[MIDI_STATE_NOTES - 2].velocity, 0);
    EXPECT_EQ(s->notes[MIDI_STATE_NOTES - 1].note, 100);
    EXPECT_EQ(s->notes[MIDI_STATE_NOTES - 1].velocity, 0);
    // One note-on was refused and two gave up their places, so entries pushed out count as drops
    // too.
    EXPECT_EQ(b->dropped_notes, 3);

    // This message sets a flag and a time instead of taking a place in the table, so a full table
    // cannot block it.
    const t_midi_event allOff = event(303, 0xB0, 123, 0);
    midi_bus_dispatch(b.bus, &allOff, nullptr);
    EXPECT_EQ(s->all_notes_off, 1);

    // A table of note-offs only: a new note's note-off takes the place of a repeated one.
    t_midi_channel_state *offs = midi_channel_state_new(0);
    for (int i = 0; i < MIDI_STATE_NOTES; ++i)
    {
        const t_midi_event e = event(0, 0x80, (uint8_t)(i % 64), 0);
        EXPECT_EQ(midi_channel_state_dispatch(offs, &e), 0);
    }
    const t_midi_event on = event(1, 0x90, 70, 90), off = event(1, 0x80, 70, 0);
    // The result is 1 whenever a note is lost. Here that is the note-on itself; in the next call
    // it is the repeated note-off that gives way, although the new one is stored.
    EXPECT_EQ(midi_channel_state_dispatch(offs, &on), 1);
    EXPECT_EQ(midi_channel_state_dispatch(offs, &off), 1);
    ASSERT_EQ(offs->note_count, MIDI_STATE_NOTES);
    EXPECT_EQ(offs->notes[MIDI_STATE_NOTES - 1].note, 70);
    // Note 70 has ended in the table already: another note-off of it adds nothing.
    const t_midi_event again = event(2, 0x80, 70, 0);
    EXPECT_EQ(midi_channel_state_dispatch(offs, &again), 1);
    // Time 1 shows that the earlier note-off of note 70 stayed and the one at time 2 was not
    // stored.
    EXPECT_EQ(offs->notes[MIDI_STATE_NOTES - 1].time, 1);
    int distinct = 0;
    for (int note = 0; note < 128; ++note)
        for (int i = 0; i < offs->note_count; ++i)
            if (offs->notes[i].note == note)
            {
                ++distinct;
                break;
            }
    // The 64 starting notes plus note 70 make 65, so the entry that gave way was not the last one
    // of its note.
    EXPECT_EQ(distinct, 65); // every note that had a note-off still has one
    free(offs);
}

TEST(MidiBus, DispatchRawFeedsChannelZeroWhateverTheStatusChannel)
{
    Bus b;
    // The status names channel 6, yet the raw path files the value under state 0.
    const t_midi_event e = event(0, 0xB5, 10, 12);
    midi_bus_dispatch_raw(b.bus, &e);
    EXPECT_EQ(b->states[0]->controllers[10], 12);
    EXPECT_EQ(b->states[MIDI_BUS_OMNI]->controllers[10], 0); // omni off
}
