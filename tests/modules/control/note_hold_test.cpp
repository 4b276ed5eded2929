// The hold tracker and the arpeggiator on their own: sustained notes and their release order,
// re-struck notes, velocity smoothing, the note orders, octave widening, step timing free running
// and synced, the pattern length and the latch.
#include "modular/module.h"
#include "modules/control/arpeggiator.h"
#include "modules/control/note_hold.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <vector>

namespace
{
// Drives the hold tracker and the arpeggiator directly, without a MIDI bus, and turns their output
// into plain values that can be compared as lists. A velocity of 0 means a release on both the
// input and the output side. The two fixtures keep their state between calls, so successive runs
// in one test continue the same performance. Hold hands its event times and block start to the
// tracker unchanged, while Arp takes absolute key times, converts them to block-relative ones and
// adds the block start back to the results.
struct Event
{
    int time, note, velocity;
    bool operator==(const Event &o) const
    {
        return time == o.time && note == o.note && velocity == o.velocity;
    }
};

// Copies just the first count entries, the ones the latest call reported, so the result no longer
// depends on the tracker's or arpeggiator's own buffer.
std::vector<Event> outEvents(const t_note_event *events, int count)
{
    std::vector<Event> out;
    for (int i = 0; i < count; ++i)
        out.push_back({events[i].time, events[i].note, events[i].velocity});
    return out;
}

// Runs at 44100 Hz, which the smoothing test relies on when it counts 88200 samples as two
// seconds.
struct Hold
{
    t_note_hold t;
    Hold() { note_hold_init(&t, 44100.0f); }
    std::vector<Event> run(bool hold, std::vector<t_note_event> in, int start, int length,
                           bool retrigger = true, bool smoothing = false)
    {
        // The read index starts at 0 on each call, so the whole input list is offered to that one
        // block.
        int index = 0;
        note_hold_process(&t, hold, in.data(), (int)in.size(), &index, start, length, false,
                          retrigger, smoothing);
        return outEvents(t.out_events, t.out_count);
    }
};

// Owns a bare module and an arpeggiator whose parameters are created on it. Both start as zeroed
// memory.
struct Arp
{
    t_module *m = (t_module *)calloc(1, sizeof(t_module));
    t_arpeggiator *a = (t_arpeggiator *)calloc(1, sizeof(t_arpeggiator));
    int now = 0; // absolute sample of the next block

    // The module has to be initialised and the arpeggiator constructed before the parameters are
    // created, since that call works on both.
    Arp()
    {
        module_init(m, 1, 0);
        arp_construct(a);
        arp_create_parameters(a, m, 44100.0f, true);
    }
    // The arpeggiator goes first, while the module its parameters were created on still exists.
    ~Arp()
    {
        arp_destroy(a);
        free(a);
        module_free(m);
    }
    // Plays `samples` samples in blocks of 512; keys at absolute times; sync per sample when
    // given. Returns the arpeggiator's events with absolute times.
    std::vector<Event> play(int samples, std::vector<t_note_event> keys = {},
                            const std::vector<float> &sync = {})
    {
        std::vector<Event> out;
        for (int end = now + samples; now < end;)
        {
            // The last block is shortened so that now ends exactly at the requested sample and the
            // next play continues from there.
            const int n = end - now < 512 ? end - now : 512;
            std::vector<t_note_event> block;
            // Each key falls into exactly one block. For a block starting at 512, a key at 600 is
            // passed on with time 88; a key before now or at or past the end is never played.
            for (const t_note_event &k : keys)
                if (k.time >= now && k.time < now + n)
                    block.push_back({k.time - now, k.note, k.velocity});
            int index = 0;
            // The sync signal is indexed by absolute sample, so it must reach to the end of
            // everything played on this fixture, not just of this call.
            arp_step(a, block.data(), &index, (int)block.size(),
                     sync.empty() ? nullptr : sync.data() + now, 0, n, false);
            for (const Event &e : outEvents(a->out_events, a->out_count))
                out.push_back({e.time + now, e.note, e.velocity});
            now += n;
        }
        return out;
    }
    static std::vector<int> notesOn(const std::vector<Event> &events)
    {
        std::vector<int> notes;
        for (const Event &e : events)
            if (e.velocity > 0)
                notes.push_back(e.note);
        return notes;
    }
    static std::vector<int> timesOn(const std::vector<Event> &events)
    {
        std::vector<int> times;
        for (const Event &e : events)
            if (e.velocity > 0)
                times.push_back(e.time);
        return times;
    }
};
} // namespace

TEST(NoteHold, PedalUpReleasesSustainedKeysAtTheBlockStartLastPlayedLast)
{
    // Keys released under the pedal emit nothing at first. They go up in the order 60, 62, 64, but
    // the pedal releases them in the order they were struck: 60, 64, 62.
    Hold h;
    EXPECT_EQ(h.run(true,
                    {{0, 60, 90}, {5, 64, 90}, {9, 62, 90}, {20, 60, 0}, {21, 62, 0}, {22, 64, 0}},
                    0, 100),
              (std::vector<Event>{{0, 60, 90}, {5, 64, 90}, {9, 62, 90}}));
    EXPECT_EQ(h.run(false, {}, 100, 100),
              (std::vector<Event>{{100, 60, 0}, {100, 64, 0}, {100, 62, 0}}));
    // Each sustained note is released once; a further block without the pedal has nothing left to
    // send.
    EXPECT_EQ(h.run(false, {}, 200, 100), std::vector<Event>{});
}

TEST(NoteHold, ReStruckSustainedKeySendsReleaseThenNote)
{
    Hold h;
    // Key 60 goes up at 10 but keeps sounding because hold is on, so the strike at 30 meets a
    // sounding note.
    h.run(true, {{0, 60, 90}, {10, 60, 0}}, 0, 100);
    EXPECT_EQ(h.run(true, {{30, 60, 50}, {40, 60, 51}}, 100, 100),
              (std::vector<Event>{{30, 60, 0}, {30, 60, 50}})); // a held key emits nothing more
}

TEST(NoteHold, SmoothedVelocityOfAReStruckNoteWithoutRetrigger)
{
    // With half the weight on the old velocity, 40 after 100 gives (100 + 40) / 2 = 70. For 120
    // the mean would be 110, but a strike louder than the mean keeps its own velocity.
    const struct
    {
        int velocity, sounds;
    } cases[] = {{40, 70}, {120, 120}};
    for (const auto &c : cases)
    {
        Hold h;
        // Retrigger is off, so the second strike sends no release first and only its velocity
        // shows the effect.
        h.run(true, {{0, 60, 100}, {10, 60, 0}}, 0, 88200, false, true);
        // Two seconds after its note-on the old velocity weighs one half.
        EXPECT_EQ(h.run(true, {{88200, 60, c.velocity}}, 88200, 100, false, true),
                  (std::vector<Event>{{88200, 60, c.sounds}}))
            << c.velocity;
    }
}

TEST(Arpeggiator, NoteOrdersAndOctaveWidening)
{
    // Orders 0 and 1 run up and down, 2 goes up and down without repeating the end notes, and 3
    // repeats them. With range 1, span 0 adds the octave below, span 1 the octave above and span 2
    // both; range 0 adds none, whatever the span.
    const struct
    {
        int order, range, span;
        std::vector<int> held, expected;
    } cases[] = {
        {0, 1, 1, {60, 64}, {60, 64, 72, 76, 60}},
        {0, 0, 1, {60, 64, 67}, {60, 64, 67, 60}},
        {1, 0, 1, {60, 64, 67}, {67, 64, 60, 67}},
        {2, 0, 1, {60, 64, 67}, {60, 64, 67, 64, 60, 64}},
        {3, 0, 1, {60, 64, 67}, {60, 64, 67, 67, 64, 60, 60, 64}},
        {1, 0, 1, {60, 61}, {61, 60, 61}},
        {2, 0, 1, {60}, {60, 60, 60}},
        {0, 1, 0, {60}, {48, 60, 48}},
        {0, 1, 2, {60}, {48, 60, 72, 48}},
        {5, 0, 1, {60, 64}, {}},
    };
    for (const auto &c : cases)
    {
        Arp a;
        a.a->note_order.updateValue((float)c.order);
        a.a->octave_range.updateValue((float)c.range);
        a.a->octave_span.updateValue((float)c.span);
        a.a->sync.updateValue(0.0f);
        a.a->rate.updateValue(50.0f); // 882 samples a step
        std::vector<t_note_event> keys;
        for (int note : c.held)
            keys.push_back({0, note, 100});
        // Stops 400 samples into the last expected step, before another can begin: five notes take
        // 4 * 882 + 400 = 3928 samples, and a sixth would start at 4410.
        const std::vector<Event> out = a.play(882 * ((int)c.expected.size() - 1) + 400, keys);
        EXPECT_EQ(Arp::notesOn(out), c.expected) << "order " << c.order;
    }
}

TEST(Arpeggiator, FreeRunningStepsAndReleases)
{
    for (int longStep : {0, 1})
    {
        Arp a;
        a.a->sync.updateValue(0.0f);
        a.a->use_long_step.updateValue((float)longStep);
        const std::vector<Event> out = a.play(3 * 8820 + 100, {{0, 60, 100}});
        // 480 of these ticks make the 8820 samples between steps.
        EXPECT_FLOAT_EQ(a.a->tick_length, 18.375f);
        const std::vector<int> on = Arp::timesOn(out);
        ASSERT_EQ(on.size(), 4u);
        for (size_t s = 1; s < on.size(); ++s)
        {
            EXPECT_EQ(on[s] - on[s - 1], 8820);
            // Stays at -1 if no release lies between the two starts, which fails either check
            // below. The search includes the later start because a long step ends exactly there.
            int off = -1;
            for (const Event &e : out)
                if (e.velocity == 0 && e.time > on[s - 1] && e.time <= on[s])
                    off = e.time;
            // Two pulses (73.5 samples) before the next step, or on it with long steps.
            if (longStep)
                EXPECT_EQ(off, on[s]);
            else
                EXPECT_TRUE(on[s] - off == 73 || on[s] - off == 74) << on[s] - off;
        }
    }
}

TEST(Arpeggiator, SyncedStepsCountRisingEdges)
{
    // With an edge every 4 samples, 90 edges put the steps 360 samples apart.
    const struct
    {
        int division, edges;
    } cases[] = {{19, 90}, {17, 120}, {20, 60}};
    for (const auto &c : cases)
    {
        Arp a;
        a.a->sync.updateValue((float)c.division);
        std::vector<float> sync(20000);
        for (size_t i = 0; i < sync.size(); ++i)
            sync[i] = (i / 2) % 2 == 0 ? 0.0f : 1.0f; // a rising edge every 4 samples
        // Three full steps and 10 samples more leave room for the starts compared below, which
        // begin at sample 2 and not at 0.
        const std::vector<int> on =
            Arp::timesOn(a.play(4 * c.edges * 3 + 10, {{0, 60, 100}}, sync));
        ASSERT_GE(on.size(), 3u) << c.division;
        EXPECT_EQ(on[0], 2); // the first edge after the pool fills is a step
        EXPECT_EQ(on[1] - on[0], 4 * c.edges) << c.division;
        EXPECT_EQ(on[2] - on[1], 4 * c.edges) << c.division;
    }
}

TEST(Arpeggiator, PatternLengthCyclesTheFirstSteps)
{
    Arp a;
    a.a->sync.updateValue(0.0f);
    a.a->rate.updateValue(50.0f);
    // A length value of 3 gives a cycle of four steps, 0 to 3. Steps 1 to 3 are switched off, so
    // only step 0 sounds.
    a.a->length.updateValue(3.0f);
    for (int s : {1, 2, 3})
        a.a->step[s].updateValue(0.0f);
    // Rests still advance the pattern: only every fourth step sounds.
    const std::vector<int> on = Arp::timesOn(a.play(882 * 9 + 100, {{0, 60, 100}}));
    // The run covers steps 0 to 9, and of these 0, 4 and 8 sound.
    ASSERT_EQ(on.size(), 3u);
    EXPECT_EQ(on[1] - on[0], 4 * 882);
    EXPECT_EQ(on[2] - on[1], 4 * 882);
}

TEST(Arpeggiator, LatchKeepsPlayingAndANewKeyReplacesTheLatchedNotes)
{
    Arp a;
    a.a->sync.updateValue(0.0f);
    a.a->rate.updateValue(50.0f);
    a.a->latch.updateValue(1.0f);
    a.play(2000, {{0, 60, 100}, {0, 64, 100}, {500, 60, 0}, {500, 64, 0}});
    EXPECT_EQ(Arp::notesOn(a.play(882 * 4)).size(), 4u); // all keys up, still playing
    // Key times are absolute, so a.now puts the new key on the first sample of this call. Even the
    // first note heard must then be 67, with no latched note before it.
    const std::vector<Event> out = a.play(882 * 5, {{a.now, 67, 100}});
    const std::vector<int> notes = Arp::notesOn(out);
    ASSERT_FALSE(notes.empty());
    for (int note : notes)
        EXPECT_EQ(note, 67);
}
