// The polyphonic velocity keyboard inside a graph fed through its MIDI bus: voices, gates with
// their retrigger gap, pitch and velocity, the pitch-bend ramp, settings and state text.
#include "modular/midi_bus.h"
#include "modular/setup_messages.h"
#include "modular/signals.h"
#include "modular/state_text.h"
#include "modules/control/creators.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <math.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Runs one keyboard in a small graph: render() puts a chunk's events on the bus and renders it,
// then gate(), pitch() and velocity() read the keyboard's output buffers. A frame index k
// therefore counts from the start of the latest chunk, and samples needed later must be copied out
// before the next one.
struct KeyboardGraph
{
    // The arguments are bend range in volts, MIDI channel and voice count; the default 4 voices
    // give 12 outputs, three to a voice.
    explicit KeyboardGraph(const char *arguments = "0.1666667 1 4")
        : synth(
              [arguments](TestSynth &g)
              {
                  t_module *created = g.add("keys", create_polyvkey, true, arguments);
                  // Unconnected outputs share one sink: every output gets a reader.
                  const int outputs = created != nullptr ? created->num_outputs : 0;
                  g.addType("reader", "test_node", node_args(outputs, 0).c_str());
                  for (int port = 1; port <= outputs; ++port)
                      g.connect("keys", port, "reader", port, false);
                  return true;
              })
    {
        bus = midi_bus_new();
        midi_bus_set_omni(bus, 1);
        synth.setup(nullptr, nullptr, nullptr, nullptr, 48000, bus, nullptr, 32, 1);
        keys = synth.findModule("keys");
    }
    ~KeyboardGraph()
    {
        // The synth was handed the bus in setup, so it is torn down while the bus still exists.
        // The synth member's own destructor runs after this body, too late to give that order.
        synth.teardown();
        midi_bus_free(bus);
    }

    // One chunk of n frames with the events (time, status, data 1, data 2).
    void render(int n, std::vector<t_midi_event> events = {})
    {
        // The bus is kept from chunk to chunk, so it is emptied first; render(512) without events
        // then means a chunk in which nothing new arrives.
        midi_bus_clear(bus);
        for (const t_midi_event &e : events)
            midi_bus_dispatch_raw(bus, &e);
        synth.render(bus, nullptr, n, nullptr);
    }
    // Output numbers start at 1 and each voice takes three in a row, so voice 2 has its gate on
    // output 7, pitch on 8 and velocity on 9.
    float gate(int voice, int k) const { return module_output(keys, 3 * voice + 1)[k]; }
    float pitch(int voice, int k) const { return module_output(keys, 3 * voice + 2)[k]; }
    float velocity(int voice, int k) const { return module_output(keys, 3 * voice + 3)[k]; }

    TestSynth synth;
    t_midi_bus *bus = nullptr;
    t_module *keys = nullptr;
};

t_midi_event noteOn(uint32_t time, int note, int velocity)
{
    // The low four bits of the status byte hold the channel, so 0x90 is a note-on for channel 1.
    // The time is a frame within the chunk.
    return t_midi_event{time, 0x90, (uint8_t)note, (uint8_t)velocity, 0, 0};
}

t_midi_event noteOff(uint32_t time, int note)
{
    return t_midi_event{time, 0x80, (uint8_t)note, 0, 0, 0};
}
} // namespace

TEST(Polyvkey, NoteStartsAVoiceAfterTheRetriggerGap)
{
    KeyboardGraph g;
    ASSERT_NE(g.keys, nullptr);
    EXPECT_EQ(g.keys->num_outputs, 12);
    // Note 67 is 7 semitones above note 60, which stands at 0 V, hence 7/12 V; velocity 96 gives
    // 96 / 128 = 0.75. The gate stays low for 16 samples, 100 to 115, and rises at 116.
    g.render(512, {noteOn(100, 67, 96)});
    // Which voice takes the note is left open: the one whose gate is high in the last frame is
    // picked.
    int voice = -1;
    for (int v = 0; v < 4; ++v)
        if (g.gate(v, 511) == 1.0f)
            voice = v;
    // Has to stop the test here: with voice still -1 the readers below would ask for output -2.
    ASSERT_GE(voice, 0);
    EXPECT_EQ(g.gate(voice, 99), 0.0f);
    for (int k = 100; k < 116; ++k)
        EXPECT_EQ(g.gate(voice, k), 0.0f) << k;
    EXPECT_EQ(g.gate(voice, 116), 1.0f);
    EXPECT_FLOAT_EQ(g.pitch(voice, 200), 7.0f / 12.0f);
    EXPECT_FLOAT_EQ(g.velocity(voice, 200), 0.75f);
    for (int v = 0; v < 4; ++v)
        EXPECT_TRUE(v == voice || g.gate(v, 511) == 0.0f) << v;

    // Held over the next chunk; released at its frame; replayed with a new gap.
    g.render(512);
    EXPECT_EQ(g.gate(voice, 0), 1.0f);
    // The release acts at its own frame, 10, without a gap. The second note-on at 300 gives a gate
    // from 316, and the checks expect it on the same voice as before.
    g.render(512, {noteOff(10, 67), noteOn(300, 67, 64)});
    EXPECT_EQ(g.gate(voice, 9), 1.0f);
    EXPECT_EQ(g.gate(voice, 10), 0.0f);
    EXPECT_EQ(g.gate(voice, 315), 0.0f);
    EXPECT_EQ(g.gate(voice, 316), 1.0f);
    EXPECT_FLOAT_EQ(g.velocity(voice, 400), 0.5f);
}

TEST(Polyvkey, ChordTakesSeparateVoicesAndStrayNoteOffsChangeNothing)
{
    KeyboardGraph g;
    g.render(256, {noteOn(0, 60, 127), noteOn(0, 64, 127), noteOn(0, 67, 127), noteOff(5, 50)});
    std::vector<float> pitches;
    // Pitches are turned back into semitones above note 60 and sorted below, so the test does not
    // depend on which voice got which note of the chord.
    for (int v = 0; v < 4; ++v)
        if (g.gate(v, 255) == 1.0f)
            pitches.push_back(g.pitch(v, 255) * 12.0f);
    ASSERT_EQ(pitches.size(), 3u);
    std::sort(pitches.begin(), pitches.end());
    EXPECT_NEAR(pitches[0], 0.0f, 1e-5f);
    EXPECT_NEAR(pitches[1], 4.0f, 1e-5f);
    EXPECT_NEAR(pitches[2], 7.0f, 1e-5f);
    // All notes off releases every voice.
    g.render(256, {t_midi_event{0, 0xB0, 123, 0, 0, 0}});
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(g.gate(v, 255), 0.0f) << v;
}

TEST(Polyvkey, PitchBendRampsOver800SamplesAcrossChunks)
{
    KeyboardGraph g;
    g.render(512, {noteOn(0, 60, 100)});
    int voice = 0;
    // The voice bound is tested before the gate is read, so the search ends at 4 without reading
    // an output that does not exist.
    while (voice < 4 && g.gate(voice, 511) != 1.0f)
        ++voice;
    ASSERT_LT(voice, 4);
    // Full bend up: (16383 - 8192) / 8192 of the 1/6 V range.
    const float full = (16383.0f - 8192.0f) / 8192.0f * 0.1666667f;
    // The bend value is 14 bits with the low seven first: 127 + 127 x 128 = 16383. The centre is
    // 8192, sent further down as 0 and 64.
    g.render(512, {t_midi_event{0, 0xE0, 127, 127, 0, 0}});
    EXPECT_NEAR(g.pitch(voice, 0), 0.0f, 1e-6f);
    EXPECT_NEAR(g.pitch(voice, 400), full * 400.0f / 800.0f, 1e-5f);
    // The ramp started at sample 0 of the chunk before, so index 287 here is its sample 512 + 287
    // = 799 and index 288 is sample 800, where the full bend is reached.
    g.render(512);
    EXPECT_NEAR(g.pitch(voice, 287), full * 799.0f / 800.0f, 1e-5f);
    EXPECT_NEAR(g.pitch(voice, 288), full, 1e-6f);
    // Released: back to the note over 800 samples.
    g.render(512, {t_midi_event{0, 0xE0, 0, 64, 0, 0}});
    // The way back starts from the bend in force, so the first sample has not moved yet. The chunk
    // after it ends at sample 1023, well past the 800 of the ramp.
    EXPECT_NEAR(g.pitch(voice, 0), full, 1e-6f);
    g.render(512);
    EXPECT_NEAR(g.pitch(voice, 511), 0.0f, 1e-6f);
}

TEST(Polyvkey, ChunkStartingAtAnOffsetLosesNoEventBeforeOrAfterIt)
{
    KeyboardGraph g;
    midi_bus_clear(g.bus);
    const t_midi_event early = noteOn(50, 60, 100), late = noteOn(300, 64, 100);
    midi_bus_dispatch_raw(g.bus, &early); // before the offset
    midi_bus_dispatch_raw(g.bus, &late);
    // Hands the events to the keyboard with frame 100 as the start of its next block, and
    // process() is then called directly, so the test chooses the block lengths itself.
    ASSERT_EQ(setup_send_midi_in(g.keys, g.bus, 100), 1);
    // Frames 100..109, then 110..411: the first note's gap spans both blocks.
    g.keys->process(g.keys, 10);
    // The gates are copied because the next process() call writes the same output buffers again.
    std::vector<float> firstGates;
    for (int v = 0; v < 4; ++v)
        firstGates.push_back(g.gate(v, 9));
    g.keys->process(g.keys, 302);
    int low = -1, high = -1;
    for (int v = 0; v < 4; ++v)
    {
        if (g.gate(v, 301) != 1.0f)
            continue;
        // The voices are told apart by pitch: 0 V is note 60, the early one, and 4/12 V is note
        // 64.
        if (fabsf(g.pitch(v, 301)) < 1e-5f)
            low = v;
        else if (fabsf(g.pitch(v, 301) - 4.0f / 12.0f) < 1e-5f)
            high = v;
    }
    ASSERT_GE(low, 0) << "the note before the offset plays from the block start";
    ASSERT_GE(high, 0) << "the note after it plays too";
    // The early note is moved to sample 0 of the first block, so its 16-sample gap covers all 10
    // samples there and the first 6 of the second block.
    EXPECT_EQ(firstGates[(size_t)low], 0.0f);
    EXPECT_EQ(g.gate(low, 5), 0.0f); // 16 samples of gap: 10 + 6
    EXPECT_EQ(g.gate(low, 6), 1.0f);
    // Frame 300 lies 200 samples after the offset and 190 after the first block; with 16 samples
    // of gap the gate rises at 206.
    EXPECT_EQ(g.gate(high, 205), 0.0f); // frame 300 is sample 190 of the second block
    EXPECT_EQ(g.gate(high, 206), 1.0f);
}

TEST(Polyvkey, ChannelRuleAndNoBus)
{
    // An expected 0 stands for no usable channel in the text, for which the module answers 1;
    // channel 3 is kept as given.
    for (const auto &c : {std::pair<const char *, int>{"1024 0.2 1 4 k", 0},
                          {"1 0.2 1 4 k", 1},
                          {"1024 0.2 3 4 k", 3},
                          {"1024 0.2 0 4 k", 0}})
    {
        const std::string text = std::string("48000 ") + c.first;
        t_module *m = create_polyvkey(text.c_str());
        ASSERT_NE(m, nullptr) << c.first;
        EXPECT_EQ(m->get_midi_channel(m), c.second == 0 ? 1 : c.second) << c.first;
        module_free(m);
    }
    // A bend range that is no finite number would turn every pitch to NaN for good.
    for (const char *bad : {"", "48000 1024 0.2 1", "48000 1024 x 1 4 k", "48000 1024 nan 1 4 k",
                            "48000 1024 -inf 1 4 k"})
        EXPECT_EQ(create_polyvkey(bad), nullptr) << bad;
    // A voice count that is too large is cut down instead of refused: 100 becomes 32 voices of
    // three outputs, 96 in all.
    t_module *many = create_polyvkey("48000 1024 0.2 1 100 k");
    ASSERT_NE(many, nullptr);
    EXPECT_EQ(many->num_outputs, 96); // 32 voices at most
    module_free(many);
}

TEST(Polyvkey, SettingsAnswerQueriesAndSurviveStateText)
{
    KeyboardGraph g;
    // Id 4 is the velocity curve, where 64 means 1, so 96 gives 96 / 64 = 1.5. Id 2 is the
    // stretch.
    t_message set{MESSAGE_MIDI_INT, 4, g.keys->index, {}, {}};
    set.value.i = 96; // velocity curve 1.5
    g.keys->set_parameter(g.keys, &set);
    set.id = 2;
    set.value.i = 74; // stretch 1.003125
    g.keys->set_parameter(g.keys, &set);
    t_message reply{};
    ASSERT_EQ(g.keys->get_parameter(g.keys, 4, &reply), 0);
    EXPECT_EQ(reply.kind, MESSAGE_MIDI_INT);
    EXPECT_EQ(reply.value.i, 96);
    ASSERT_EQ(g.keys->get_parameter(g.keys, 2, &reply), 0);
    EXPECT_EQ(reply.value.i, 74);
    // get_parameter returns 0 when it has filled the reply and 1 for an id it does not know.
    EXPECT_EQ(g.keys->get_parameter(g.keys, 9, &reply), 1);

    std::ostringstream saved;
    // The stream prints six significant digits, so a stretch of 1.003125 is saved as 1.00312. The
    // text loaded below carries the full value instead of this saved one.
    g.keys->save_state(g.keys, saved, "  ");
    EXPECT_EQ(saved.str(), "   stretch           1.00312\n"
                           "   error             0\n"
                           "   velocity_curve    1.5\n");
    KeyboardGraph h;
    // An unknown name is passed over together with its value, so velocity_curve after it is still
    // read.
    std::istringstream in("stretch 1.003125\n bogus 3\n velocity_curve 1.5\n}\n");
    h.keys->load_state(h.keys, in);
    h.render(512, {noteOn(0, 72, 64)});
    int sounding = 0;
    while (sounding < 4 && h.gate(sounding, 511) != 1.0f)
        ++sounding;
    ASSERT_LT(sounding, 4);
    // Note 72 is an octave above note 60: 1 V times the stretch. Velocity 64 is 0.5 before the
    // curve and 0.5 to the power 1.5, about 0.354, after it.
    EXPECT_NEAR(h.pitch(sounding, 511), 1.003125f, 1e-6f);
    EXPECT_NEAR(h.velocity(sounding, 511), powf(0.5f, 1.5f), 1e-6f);
}

TEST(Polyvkey, StateTextValuesThatAreNoNumbersChangeNothing)
{
    // 1e39 is a proper number but beyond the largest float, about 3.4e38, and is turned away like
    // the infinities.
    for (const char *value : {"nan", "-nan", "inf", "-inf", "1e39"})
    {
        KeyboardGraph g;
        for (const char *name : {"stretch", "error", "velocity_curve"})
        {
            // Each setting gets a text of its own, so a refused value cannot keep the next name
            // from being read.
            std::istringstream in(std::string(name) + " " + value + "\n}\n");
            g.keys->load_state(g.keys, in);
        }
        std::ostringstream saved;
        g.keys->save_state(g.keys, saved, "");
        EXPECT_EQ(saved.str(), " stretch           1\n"
                               " error             0\n"
                               " velocity_curve    1\n")
            << value;
        g.render(512, {noteOn(0, 72, 64)});
        int sounding = 0;
        while (sounding < 4 && g.gate(sounding, 511) != 1.0f)
            ++sounding;
        ASSERT_LT(sounding, 4) << value;
        EXPECT_EQ(g.pitch(sounding, 511), 1.0f) << value;
        EXPECT_EQ(g.velocity(sounding, 511), 0.5f) << value;
    }
}

TEST(Polyvkey, QueriesOfHugeLoadedSettingsStayInRange)
{
    KeyboardGraph g;
    // 1e30 fits in a float and is therefore loaded, unlike 1e39 above, but no int can hold it. The
    // answers must be held at the int limits, since converting such a float directly is undefined.
    std::istringstream in("stretch 1e30\n error -1e30\n velocity_curve 1e30\n}\n");
    g.keys->load_state(g.keys, in);
    t_message reply{};
    ASSERT_EQ(g.keys->get_parameter(g.keys, 2, &reply), 0);
    EXPECT_EQ(reply.value.i, INT_MAX);
    ASSERT_EQ(g.keys->get_parameter(g.keys, 3, &reply), 0);
    EXPECT_EQ(reply.value.i, INT_MIN);
    ASSERT_EQ(g.keys->get_parameter(g.keys, 4, &reply), 0);
    EXPECT_EQ(reply.value.i, INT_MAX);
}
