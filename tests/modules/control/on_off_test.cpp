// Click-free switches on_off to on_off4: gain ramps on the block and per-sample paths, switch and
// indicator ids, and their state text.
#include "modular/type_repository_interfaces.h"
#include "modules/control/creators.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <math.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Checks the click-free switches by feeding ones into each input, so that an output sample is
// simply its channel's gain. Tables of cases turn channels on or off by message or by loading a
// state text, then run process or tick and compare the gain with multiples of 1/250, the ramp
// step. A recording listener shows which ids a change posts; each channel has a switch id and an
// indicator id. The channel count in a table row picks the creator from a four-entry array, so it
// must lie between 1 and 4.
module_creator switch_creator(int channels)
{
    const module_creator creators[] = {create_on_off, create_on_off2, create_on_off3,
                                       create_on_off4};
    return creators[channels - 1];
}

// Has to run before the first process or tick, because the expected gains are read straight from
// the outputs.
void feed_ones(ModuleBench &t)
{
    for (auto &in : t.in)
        std::fill(in.begin(), in.end(), 1.0f);
}

} // namespace

TEST(OnOff, SwitchRampsAdvanceAsTheirPathsDo)
{
    struct Point
    {
        int sample; // 1-based
        float gain;
    };
    // Per sample, and in on_off's first block, the gain after n samples is n/250. In later blocks
    // on_off gains one extra step at each start: with blocks of 100, sample 101 is at 102/250,
    // sample 201 at 203/250, and sample 248 already reaches 1. The block path of the other types
    // starts with one step and then takes two a sample, (2n - 1)/250, so sample 125 is at 249/250
    // and 126 is capped at 1. Switching off mirrors this down to 0.
    const struct
    {
        const char *what;
        int channels, channel; // the channel switched (1-based)
        int block;             // frames per process call; 0 for the per-sample path
        bool on;               // switched on from off, else off from fully on
        std::vector<Point> points;
    } cases[] = {
        {"on_off block",
         1,
         1,
         512,
         true,
         {{1, 1 / 250.0f}, {2, 2 / 250.0f}, {249, 249 / 250.0f}, {250, 1.0f}, {512, 1.0f}}},
        {"on_off takes an extra step at each block start",
         1,
         1,
         100,
         true,
         {{100, 100 / 250.0f}, {101, 102 / 250.0f}, {201, 203 / 250.0f}, {248, 1.0f}}},
        {"on_off per sample", 1, 1, 0, true, {{1, 1 / 250.0f}, {249, 249 / 250.0f}, {250, 1.0f}}},
        {"on_off block off", 1, 1, 512, false, {{1, 249 / 250.0f}, {249, 1 / 250.0f}, {250, 0}}},
        {"on_off2 block: two steps a sample",
         2,
         2,
         512,
         true,
         {{1, 1 / 250.0f}, {2, 3 / 250.0f}, {125, 249 / 250.0f}, {126, 1.0f}, {300, 1.0f}}},
        {"on_off2 does the same over short blocks",
         2,
         1,
         32,
         true,
         {{33, 65 / 250.0f}, {125, 249 / 250.0f}, {126, 1.0f}}},
        {"on_off3 block off",
         3,
         1,
         512,
         false,
         {{1, 249 / 250.0f}, {125, 1 / 250.0f}, {126, 0.0f}}},
        {"on_off4 per sample", 4, 4, 0, true, {{1, 1 / 250.0f}, {249, 249 / 250.0f}, {250, 1.0f}}},
    };
    for (const auto &c : cases)
    {
        ModuleBench t(switch_creator(c.channels)("44100 512 sw"));
        ASSERT_NE(t.m, nullptr) << c.what;
        feed_ones(t);
        // An off ramp has to start from full gain. 300 ticks are more than the 250 the on ramp
        // needs, and the per-sample path is used whatever path the case then tests.
        if (!c.on)
        {
            t.set(c.channel, MESSAGE_MIDI_INT, 1);
            for (int i = 0; i < 300; ++i)
                t.m->tick(t.m);
        }
        t.set(c.channel, MESSAGE_MIDI_INT, c.on ? 1 : 0);
        const int last = c.points.back().sample;
        std::vector<std::vector<float>> seen((size_t)c.channels);
        // Whole blocks are run until the last point is covered, so more samples than needed may be
        // collected.
        while ((int)seen[0].size() < last)
        {
            const int n = c.block > 0 ? c.block : 1;
            if (c.block > 0)
                t.process(n);
            else
                t.m->tick(t.m);
            // After a tick only the first sample of each output is new, hence n = 1 on that path.
            for (int k = 0; k < c.channels; ++k)
                seen[(size_t)k].insert(seen[(size_t)k].end(), t.out[(size_t)k].begin(),
                                       t.out[(size_t)k].begin() + n);
        }
        for (const Point &p : c.points)
        {
            const float got = seen[(size_t)(c.channel - 1)][(size_t)(p.sample - 1)];
            // The ends of a ramp must be hit exactly, so that a switch that is off is silent and
            // one that is on passes its input unchanged. In between, rounding may add up; 2e-5 is
            // still far below one step of 0.004.
            if (p.gain == 0.0f || p.gain == 1.0f)
            {
                EXPECT_EQ(got, p.gain) << c.what << ", sample " << p.sample;
            }
            else
            {
                EXPECT_NEAR(got, p.gain, 2e-5f) << c.what << ", sample " << p.sample;
            }
            // The other inputs carry ones too, so a switch acting on the wrong channel would show
            // here.
            for (int k = 1; k <= c.channels; ++k)
            {
                if (k != c.channel)
                {
                    EXPECT_EQ(seen[(size_t)(k - 1)][(size_t)(p.sample - 1)], 0.0f)
                        << c.what << ", channel " << k << " stays off";
                }
            }
        }
    }
}

TEST(OnOff, SwitchIdsTurnTheirChannelAndPostItsIndicator)
{
    // Each row takes the type's last channel. Indicators follow directly after the switch ids,
    // except in on_off3, where id 4 is unused and the indicators are 5 to 7.
    const struct
    {
        int channels, id, indicator, unknown;
    } types[] = {{1, 1, 2, 3}, {2, 2, 4, 5}, {3, 3, 7, 4}, {4, 4, 8, 9}};
    for (const auto &type : types)
    {
        ModuleBench t(switch_creator(type.channels)("44100 512 sw"));
        RecordingListener listener;
        attach_listener(t.m, &listener);
        EXPECT_EQ(t.get(type.indicator).second.value.i, 0) << type.channels;
        // Setting a switch posts one message, and it carries the indicator's id, not the id that
        // was set.
        t.set(type.id, MESSAGE_MIDI_INT, 1);
        ASSERT_EQ(listener.messages.size(), 1u) << type.channels;
        EXPECT_EQ(listener.messages[0].id, type.indicator) << type.channels;
        EXPECT_EQ(listener.messages[0].kind, MESSAGE_MIDI_INT);
        EXPECT_EQ(listener.messages[0].value.i, 1) << type.channels;
        // Both ids read back the same state.
        for (int id : {type.id, type.indicator})
        {
            const auto answer = t.get(id);
            EXPECT_EQ(answer.first, 0) << type.channels << " id " << id;
            EXPECT_EQ(answer.second.value.i, 1) << type.channels << " id " << id;
        }
        // A get answers 1 for an id the type lacks and 0 for one it has.
        EXPECT_EQ(t.get(type.unknown).first, 1) << type.channels;
        t.set(type.unknown, MESSAGE_MIDI_INT, 1);
        EXPECT_EQ(listener.messages.size(), 1u) << "ids a type lacks are ignored";
    }

    // The value is the message's integer, or its float truncated toward zero; other kinds are 0.
    const struct
    {
        int kind;
        float value;
        int on;
    } messages[] = {{MESSAGE_MIDI_INT, 1, 1},       {MESSAGE_MIDI_FLOAT, 0.7f, 0},
                    {MESSAGE_MIDI_FLOAT, -1.5f, 1}, {MESSAGE_VALUE, 1, 0},
                    {MESSAGE_MIDI_INT, 127, 1},     {MESSAGE_MIDI_FLOAT, NAN, 0}};
    // One module serves all rows, and the expected states alternate between 1 and 0, so each
    // message must really change the switch. -1.5 truncates to -1, which is not zero and so counts
    // as on, while 0.7 truncates to 0.
    ModuleBench t(create_on_off2("44100 512 sw"));
    for (const auto &m : messages)
    {
        t.set(1, m.kind, m.value);
        EXPECT_EQ(t.get(1).second.value.i, m.on) << m.kind << " " << m.value;
        EXPECT_EQ(t.get(2).second.value.i, 0) << "channel 2 untouched";
    }
}

TEST(OnOff, SavedLinesUseTheirFieldWidths)
{
    // on_off indents by one space more than it is given and pads the name to 13 characters;
    // on_off4 uses the indent as given and pads to 12. One shared format would change the saved
    // text.
    ModuleBench one(create_on_off("44100 512 sw"));
    one.set(1, MESSAGE_MIDI_INT, 1);
    std::ostringstream a;
    one.m->save_state(one.m, a, "  ");
    EXPECT_EQ(a.str(), "   on_off       1\n");

    ModuleBench four(create_on_off4("44100 512 sw"));
    four.set(2, MESSAGE_MIDI_INT, 1);
    std::ostringstream b;
    four.m->save_state(four.m, b, "  ");
    EXPECT_EQ(b.str(), "  on_off      0\n  on_off2     1\n  on_off3     0\n  on_off4     0\n");
}

TEST(OnOff, StateLoadsPositionalAndNamedForms)
{
    // The first output sample tells a jump from a ramp: 1 means the gain was set at once, 1/250
    // that a ramp has begun. When a positional text has more numbers than channels, they start
    // again at channel 1 and the later ones win, so 1 1 followed by 0 1 leaves channel 1 off. A
    // name the type lacks is skipped along with its value.
    const struct
    {
        const char *what;
        int channels;
        const char *text;
        std::vector<float> first; // each channel's first output for an input of 1
        std::vector<int> posts;
    } cases[] = {
        {"on_off: no ramp, 0.5 passes the input", 1, "on_off 0.5\n}", {1.0f}, {1, 2}},
        {"on_off2 positional: no ramp", 2, "1 0\n}", {1.0f, 0.0f}, {1, 2, 3, 4}},
        {"on_off2 positional, a second round", 2, "1 1\n0 1 }", {0.0f, 1.0f}, {1, 2, 3, 4}},
        {"on_off3 positional: ramps",
         3,
         "1 0 1\n}",
         {1 / 250.0f, 0.0f, 1 / 250.0f},
         {1, 2, 3, 5, 6, 7}},
        {"on_off4 named", 4, " on_off3 1\n on_off9 1\n}", {0, 0, 1, 0}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"on_off4 positional: ramps",
         4,
         "0 1 0 0 }",
         {0, 1 / 250.0f, 0, 0},
         {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const auto &c : cases)
    {
        ModuleBench t(switch_creator(c.channels)("44100 512 sw"));
        RecordingListener listener;
        attach_listener(t.m, &listener);
        // The extra word lies after the brace, so it can still be read only if loading stopped
        // there.
        std::istringstream in(std::string(c.text) + " next");
        EXPECT_EQ(t.m->load_state(t.m, in), 0);
        std::string rest;
        in >> rest;
        EXPECT_EQ(rest, "next") << c.what << ": reading stops at the closing brace";
        // A load posts switch and indicator ids for every channel, including those the text leaves
        // out, and once each even after a second round of numbers.
        EXPECT_EQ(listener.ids(), c.posts) << c.what;
        feed_ones(t);
        t.process(4);
        for (int k = 0; k < c.channels; ++k)
            EXPECT_NEAR(t.out[(size_t)k][0], c.first[(size_t)k], 1e-6f)
                << c.what << ", channel " << k + 1;
    }

    ModuleBench unsaved(create_on_off2("44100 512 sw"));
    RecordingListener listener;
    // The listener is set by hand, not through attach_listener, so the module does not count as
    // saved.
    unsaved.m->listener = &listener;
    std::istringstream in("on_off2 1 }");
    unsaved.m->load_state(unsaved.m, in);
    EXPECT_TRUE(listener.messages.empty()) << "only a saved module posts after a load";
    // The loaded value takes effect even though nothing was posted.
    EXPECT_EQ(unsaved.get(2).second.value.i, 1);
}
