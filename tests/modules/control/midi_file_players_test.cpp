// The two MIDI file players: files handed over as bytes, played on their clocks into MIDI output
// 1, the controller resets the loaders leave to the audio thread, and the multi player's slots,
// song switching, velocity scaling and reload from a saved state.
#include "modular/module_parameters.h"
#include "modular/setup_messages.h"
#include "modular/state_text.h"
#include "modules/adapters/standard_module_adapter.h"
#include "modules/control/MidiFilePlayer2Module.h"
#include "modules/control/MultiMidiFilePlayerModule.h"
#include "plugin/graph/lua_synth_extra_types.h"
#include "tests/modules/control/control_bench.h"
#include "tests/modules/control/midi_file_builder.h"
#include "tests/modules/control/midi_rig.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace
{
// One track at division 96: note 60 on at tick 0, off at 90; note 62 on at tick 96, off at 190.
const Bytes two_quarters =
    file(0, 96,
         {Bytes{0x00, 0x90, 60, 100, 90, 0x80, 60, 0, 6, 0x90, 62, 100, 94, 0x80, 62, 0} +
          end_of_track()});

int send_bytes(t_module *m, const Bytes &b)
{
    return setup_send_data_buffer(m, b.empty() ? nullptr : (const char *)b.data(),
                                  (uint32_t)b.size());
}

int send_text(t_module *m, const std::string &s)
{
    return setup_send_data_buffer(m, s.data(), (uint32_t)s.size());
}

std::string text_of(t_module *m, int id)
{
    return standard_module_of(m)->parameterById(id)->getDisplayText();
}

MidiList at_time(const MidiList &events, uint32_t time)
{
    MidiList out;
    for (const Midi &e : events)
        if (e.time == time)
            out.push_back(e);
    return out;
}

// Pitch bend centre, pressure, controllers but 120 and 123 (and 64 unless asked), poly pressure.
MidiList reset_burst(uint32_t time, bool withDamper)
{
    MidiList out = {{time, 0xE0, 0x00, 0x40}, {time, 0xD0, 0x00, 0x00}};
    for (int c = 1; c <= 127; ++c)
        if (c != 120 && c != 123 && (withDamper || c != 64))
            out.push_back({time, 0xB0, c, 0});
    for (int k = 0; k <= 127; ++k)
        out.push_back({time, 0xA0, k, 0});
    return out;
}

const Midi *find(const MidiList &events, int status, int data1)
{
    for (const Midi &e : events)
        if (e.status == status && e.data1 == data1)
            return &e;
    return nullptr;
}
} // namespace

TEST(MidiFilePlayer2, TempoTextBeforeAndAfterALoad)
{
    MidiRig r(create_standard_module<MidiFilePlayer2Module>("48000 512 player"), 3u);
    ASSERT_NE(r.dut, nullptr);
    EXPECT_EQ(text_of(r.dut, 10), "120 BPM, 4/4");
    EXPECT_EQ(send_bytes(r.dut, two_quarters), 1);
    EXPECT_EQ(text_of(r.dut, 10), "4/4, (120 BPM)");

    // The widest values a file can carry still fit the text: 255 beats, 2^31, 1 microsecond.
    const Bytes extreme =
        file(0, 96,
             {Bytes{0x00, 0xFF, 0x58, 0x04, 255, 31, 24, 8, 0x00, 0xFF, 0x51, 0x03, 0, 0, 1} +
              end_of_track()});
    EXPECT_EQ(send_bytes(r.dut, extreme), 1);
    EXPECT_EQ(text_of(r.dut, 10), "255/2147483648, (60000000 BPM)");
    r.render(512); // finite positions from a beat of a tiny fraction of a tick

    EXPECT_EQ(send_bytes(r.dut, Bytes{'M', 'T', 'h'}), 0);
    EXPECT_EQ(text_of(r.dut, 10), "4/4, (120 BPM)");
    EXPECT_EQ(send_text(r.dut, "stop"), 1); // another 4-byte message: accepted, nothing else
}

TEST(MidiFilePlayer2, AQuarterAtDivision96TakesHalfASecondAtTheFilesTempo)
{
    MidiRig r(create_standard_module<MidiFilePlayer2Module>("48000 512 player"), 3u);
    ASSERT_NE(r.dut, nullptr);
    r.set(3, 0.0f, MESSAGE_MIDI_INT); // internal clock
    ASSERT_EQ(send_bytes(r.dut, two_quarters), 1);
    for (int block = 0; block < 60; ++block)
    {
        float *gate = r.signal(2);
        for (int i = 0; i < 512; ++i)
            gate[i] = 1.0f;
        r.render(512);
    }
    const Midi *first = find(r.events[0], 0x90, 60);
    const Midi *second = find(r.events[0], 0x90, 62);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_LT(first->time, 10u); // the gate's first clock edge plays tick 0 at once
    // 96 ticks at 0.4 tick per edge and 240 edges per quarter at 120 BPM: 0.5 s, to one tick
    // (250 samples) as the start lands on tick 1.
    EXPECT_NEAR((double)(second->time - first->time), 24000.0, 250.0);
}

TEST(MidiFilePlayer2, PlayOnceEndsWithTheResetOneSampleLaterAndStop)
{
    MidiRig r(create_standard_module<MidiFilePlayer2Module>("48000 512 player"), 3u);
    ASSERT_NE(r.dut, nullptr);
    r.set(3, 0.0f, MESSAGE_MIDI_INT);
    ASSERT_EQ(send_bytes(r.dut, two_quarters), 1);
    ASSERT_EQ(send_text(r.dut, "play"), 1);
    EXPECT_EQ(standard_module_of(r.dut)->parameterById(2)->getMidiValue(), 1);
    // One bar of 384 ticks: 2 s at 120 BPM.
    int block = 0;
    while (standard_module_of(r.dut)->parameterById(2)->getMidiValue() == 1 && block < 250)
    {
        r.render(512);
        ++block;
    }
    ASSERT_LT(block, 250);
    EXPECT_EQ(text_of(r.dut, 2), "Stop");
    const Midi *last = find(r.events[0], 0x80, 62);
    ASSERT_NE(last, nullptr);
    const Midi *bend = find(r.events[0], 0xE0, 0x00);
    ASSERT_NE(bend, nullptr);
    EXPECT_GT(bend->time, last->time);
    EXPECT_EQ(at_time(r.events[0], bend->time), reset_burst(bend->time, false));

    const size_t before = r.events[0].size();
    r.render(512);
    ASSERT_GT(r.events[0].size(), before);
    EXPECT_EQ(r.events[0][before], (Midi{(uint32_t)(block + 1) * 512u - 512u, 0xB0, 123, 0}));
    EXPECT_EQ(find(MidiList(r.events[0].begin() + (long)before, r.events[0].end()), 0x90, 60),
              nullptr);
}

// The loader only asks: the reset reaches the output list at the next block, from process.
TEST(MidiFilePlayer2, AReloadLeavesTheResetWithDamperToTheNextBlock)
{
    MidiRig r(create_standard_module<MidiFilePlayer2Module>("48000 512 player"), 3u);
    ASSERT_NE(r.dut, nullptr);
    ASSERT_EQ(send_bytes(r.dut, two_quarters), 1);
    r.render(64);
    ASSERT_EQ(send_bytes(r.dut, two_quarters), 1);
    EXPECT_EQ(module_output_events(r.dut, 1)->size(), 0);
    r.render(64);
    MidiList expected = reset_burst(64, true);
    expected.push_back({64, 0xB0, 123, 0});
    EXPECT_EQ(at_time(r.events[0], 64), expected);
}

TEST(MultiMidiFilePlayer, EventsLeaveOneMillisecondLate)
{
    MidiRig r(create_standard_module<MultiMidiFilePlayerModule>("44100 512 multi"), 1u);
    ASSERT_NE(r.dut, nullptr);
    Bytes message = Bytes{0} + two_quarters;
    ASSERT_EQ(send_bytes(r.dut, message), 1);
    r.play(2, 0, 0xFA, 0, 0);
    float *clock = r.signal(1);
    for (int i = 0; i < 512; ++i)
        clock[i] = i >= 500 ? 1.0f : 0.0f;
    r.render(512); // the first pulse after the start reaches tick 1
    r.render(512);
    const Midi *first = find(r.events[0], 0x90, 60);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->time, 544u);
}

TEST(MultiMidiFilePlayer, SlotBytesOutsideTheSlotsAreRefused)
{
    MidiRig r(create_standard_module<MultiMidiFilePlayerModule>("44100 512 multi"), 1u);
    ASSERT_NE(r.dut, nullptr);
    ASSERT_EQ(send_bytes(r.dut, Bytes{3} + two_quarters), 1);
    for (uint8_t slot : {(uint8_t)0x07, (uint8_t)0x80})
    {
        EXPECT_EQ(send_bytes(r.dut, Bytes{slot} + two_quarters), 0) << (int)slot;
        EXPECT_EQ(send_bytes(r.dut, Bytes{slot}), 0) << (int)slot;
    }
    EXPECT_EQ(*standard_module_of(r.dut)->parameterById(53)->getStringValue(),
              as_text(Bytes{3} + two_quarters));
    EXPECT_EQ(send_bytes(r.dut, Bytes{3, 'x', 'y'}), 0); // a failed read keeps the bytes
    EXPECT_EQ(*standard_module_of(r.dut)->parameterById(53)->getStringValue(),
              as_text(Bytes{3} + two_quarters));
    EXPECT_EQ(send_bytes(r.dut, Bytes{3}), 1);
    EXPECT_TRUE(standard_module_of(r.dut)->parameterById(53)->getStringValue()->empty());
}

TEST(MultiMidiFilePlayer, IntensityScalesAndDropsNoteOnVelocities)
{
    const struct
    {
        float intensity;
        int velocity;
        int expected; // -1: dropped
    } cases[] = {{0.5f, 9, -1},    {0.5f, 100, 50}, {0.8f, 5, 4},
                 {2.0f, 100, 127}, {1.0f, 3, 3},    {0.1f, 9, -1}};
    for (const auto &c : cases)
    {
        MidiRig r(create_standard_module<MultiMidiFilePlayerModule>("44100 512 multi"), 1u);
        ASSERT_NE(r.dut, nullptr);
        const Bytes f =
            file(0, 96, {Bytes{0x00, 0x90, 60, (uint8_t)c.velocity} + end_of_track(100)});
        ASSERT_EQ(send_bytes(r.dut, Bytes{0} + f), 1);
        r.set(19, c.intensity);
        r.play(2, 0, 0xFA, 0, 0);
        r.signal(1)[10] = 1.0f;
        r.render(512);
        const Midi *on = find(r.events[0], 0x90, 60);
        if (c.expected < 0)
            EXPECT_EQ(on, nullptr) << c.intensity << ' ' << c.velocity;
        else
        {
            ASSERT_NE(on, nullptr) << c.intensity << ' ' << c.velocity;
            EXPECT_EQ(on->data2, c.expected) << c.intensity << ' ' << c.velocity;
        }
    }
}

// Reloading the playing slot: the loader requests the burst, the next block writes it 1 ms in.
TEST(MultiMidiFilePlayer, ReloadingThePlayingSlotSendsTheResetBurst)
{
    MidiRig r(create_standard_module<MultiMidiFilePlayerModule>("44100 512 multi"), 1u);
    ASSERT_NE(r.dut, nullptr);
    ASSERT_EQ(send_bytes(r.dut, Bytes{0} + two_quarters), 1);
    r.render(512);
    ASSERT_EQ(send_bytes(r.dut, Bytes{0} + two_quarters), 1);
    EXPECT_EQ(module_output_events(r.dut, 1)->size(), 0);
    r.render(512);
    EXPECT_EQ(at_time(r.events[0], 512 + 44), reset_burst(512 + 44, true));
}

// Song select switches at the next beat; the new song's tempo shows.
TEST(MultiMidiFilePlayer, SongSelectSwitchesOnTheBeat)
{
    MidiRig r(create_standard_module<MultiMidiFilePlayerModule>("44100 512 multi"), 1u);
    ASSERT_NE(r.dut, nullptr);
    const Bytes other = file(0, 96, {Bytes{0x00, 0x90, 70, 100} + end_of_track(100)});
    ASSERT_EQ(send_bytes(r.dut, Bytes{0} + two_quarters), 1);
    ASSERT_EQ(send_bytes(r.dut, Bytes{2} + other), 1);
    r.set(18, 10.0f); // 960 sub-ticks a pulse: four ticks
    r.play(2, 0, 0xFA, 0, 0);
    r.play(2, 1, 0xF3, 2, 0);
    r.play(2, 2, 0xF3, 9, 0); // beyond the slots: ignored
    float *clock = r.signal(1);
    for (int i = 0; i < 512; ++i)
        clock[i] = (i / 4) % 2 == 1 ? 1.0f : 0.0f; // a pulse every 8 samples
    r.render(512);
    r.render(512);
    EXPECT_NE(find(r.events[0], 0x90, 70), nullptr);
    t_message reply{};
    ASSERT_EQ(module_query_parameter(r.dut, 20, &reply), 0);
    EXPECT_EQ(reply.value.f, 2.0f);
}

TEST(MultiMidiFilePlayer, ASavedStateReloadsItsSlotAndRequestsIt)
{
    const Bytes slow = file(
        0, 96,
        {Bytes{0x00, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0, 0x00, 0x90, 64, 90} + end_of_track(100)});
    t_module *made = nullptr;
    auto graph = [&made]()
    {
        return TestSynth(
            [&made](TestSynth &g)
            {
                register_lua_synth_extra_types(&g.repository);
                g.addType("raw", "midi_raw_input", "");
                made = g.addType("dut", "multi_midi_file_player", "");
                if (made != nullptr)
                    g.connect("raw", 1, "dut", 2, false);
                return made != nullptr;
            });
    };
    t_midi_bus *bus = midi_bus_new();
    TestSynth first = graph();
    ASSERT_TRUE(first.setup(nullptr, nullptr, nullptr, nullptr, 44100, bus, nullptr, 4, 1));
    t_module *dut = made;
    ASSERT_EQ(send_bytes(dut, Bytes{3} + slow), 1);
    bus->events.add(0, 0xF3, 3, 0);
    first.render(bus, nullptr, 512, nullptr);
    bus->events.clear();
    std::ostringstream out;
    module_write_state_top(first.root(), &out);
    const std::string text = out.str();
    EXPECT_NE(text.find("03"
                        "4D546864"),
              std::string::npos)
        << text; // slot byte, "MThd" in hex

    TestSynth second = graph();
    ASSERT_TRUE(second.setup(nullptr, nullptr, nullptr, nullptr, 44100, bus, nullptr, 4, 1));
    std::istringstream in(text);
    module_read_state_unnamed(second.root(), &in);
    EXPECT_EQ(*standard_module_of(made)->parameterById(53)->getStringValue(),
              as_text(Bytes{3} + slow));
    bus->events.add(0, 0xFA, 0, 0);
    second.render(bus, nullptr, 512, nullptr);
    t_message reply{};
    ASSERT_EQ(module_query_parameter(made, 13, &reply), 0);
    EXPECT_FLOAT_EQ(reply.value.f, 100.0f); // 600,000 microseconds a quarter: slot 3 plays
    ASSERT_EQ(module_query_parameter(made, 20, &reply), 0);
    EXPECT_EQ(reply.value.f, 3.0f);
    midi_bus_free(bus);
}
