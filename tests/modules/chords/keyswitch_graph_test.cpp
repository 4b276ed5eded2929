// The second-generation keyswitch module in front of a second-generation chord detector inside a
// graph: both made by type name, the keyboard's MIDI into the keyswitch, its output into the
// detector, the detector named to the keyswitch by setup message kind 17, and every event the
// keyswitch sent, collected as each sub-block ends.
#include "modular/midi_bus.h"
#include "modular/module.h"
#include "modular/setup_messages.h"
#include "modular/signals.h"
#include "modules/adapters/standard_module_adapter.h"
#include "modules/catalogue/creator_links.h"
#include "modules/chords/Frelk2ChordDetectorModule.h"
#include "plugin/graph/lua_synth_extra_types.h"
#include "tests/modules/control/midi_rig.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
const int playingMode = Frelk2ChordDetectorModule::playingModeId;

class KeyswitchGraph : public TestSynth
{
public:
    // `more` adds further modules to the graph.
    explicit KeyswitchGraph(std::function<void(TestSynth &)> more = nullptr)
        : TestSynth(
              [more](TestSynth &g)
              {
                  register_lua_synth_extra_types(&g.repository);
                  g.addType("raw", "midi_raw_input", "");
                  g.addType("ks", "frelk_2_keyswitch", "");
                  g.addType("cd", "frelk_2_chord_detector", "");
                  g.connect("raw", 1, "ks", 1, false);
                  g.connect("ks", 1, "cd", 1, false);
                  if (more)
                      more(g);
                  return true;
              })
    {
        ready = setup(nullptr, nullptr, nullptr, nullptr, 44100, bus, nullptr, 4, 1);
        keyswitch = findModule("ks");
        detector = findModule("cd");
    }
    ~KeyswitchGraph() override
    {
        teardown();
        midi_bus_free(bus);
    }

    int link(t_module *m) { return setup_send_pointer(keyswitch, m); }
    // The keyboard's events at the start of a block of 512 frames, then that block.
    void play(const MidiList &events)
    {
        for (const Midi &e : events)
            bus->events.add(e.time, (uint8_t)e.status, (uint8_t)e.data1, (uint8_t)e.data2);
        render(bus, nullptr, 512, nullptr);
        bus->events.clear();
    }
    void endSubBlock(t_midi_bus *, t_output_pair *, int n) override
    {
        const MidiEventList *list = module_output_events(keyswitch, 1);
        for (int64_t i = 0; list != nullptr && i < list->size(); ++i)
        {
            const t_midi_event &e = list->eventAt(i);
            if (e.time < (uint32_t)n)
                sent.push_back({e.time + rendered, e.status, e.data1, e.data2});
        }
        rendered += (uint32_t)n;
    }

    t_midi_bus *bus = midi_bus_new();
    bool ready = false;
    t_module *keyswitch = nullptr;
    t_module *detector = nullptr;
    MidiList sent;
    uint32_t rendered = 0;
};

// Notes 74 and 30 at once: switches sending 17, then 54 = 0 (74 is latched) and 20.
const MidiList switchKeys = {{0, 0x90, 74, 100}, {0, 0x90, 30, 100}};
MidiList asSwitches(uint32_t t)
{
    return {{t, 0xB6, 17, 100}, {t, 0xB6, 54, 0}, {t, 0xB6, 20, 100}};
}
} // namespace

// The detector's playing mode is read as each block runs: in "Keyboard" 74 is a played note and
// 30 (below the lowest string) is dropped; in "Guitarist" and "Loops" both are switches.
TEST(Frelk2KeyswitchGraph, LinkedDetectorsPlayingModeDecidesWhetherSwitchKeysAreNotes)
{
    const struct
    {
        const char *name;
        std::vector<int> modes; // one block of the switch keys per mode
        MidiList sent;
    } cases[] = {
        {"Keyboard: 74 passes, 30 is dropped", {0}, {{0, 0x90, 74, 100}}},
        {"Guitarist", {1}, asSwitches(0)},
        {"Loops", {2}, asSwitches(0)},
        {"Keyboard, then Guitarist",
         {0, 1},
         {{0, 0x90, 74, 100}, {512, 0xB6, 17, 100}, {512, 0xB6, 54, 0}, {512, 0xB6, 20, 100}}},
    };
    for (const auto &c : cases)
    {
        KeyswitchGraph g;
        ASSERT_TRUE(g.ready);
        ASSERT_NE(g.detector, nullptr);
        ASSERT_EQ(g.link(g.detector), 1) << c.name;
        for (int mode : c.modes)
        {
            send_midi_value(g.detector, playingMode, mode);
            g.play(switchKeys);
        }
        EXPECT_EQ(g.sent, c.sent) << c.name;
    }
}

// Only a live second-generation detector of the keyswitch's own graph, made by that class under
// its exact type name, is linked. Every other record answers 0 and leaves the link as it was:
// unlinked, the keys stay switches; once linked, the detector in "Keyboard" still rules.
TEST(Frelk2KeyswitchGraph, LinkRefusesAnyOtherModuleAndKeepsTheLinkAsItWas)
{
    t_module *impostor = nullptr, *alike = nullptr, *first = nullptr;
    KeyswitchGraph g(
        [&](TestSynth &s)
        {
            impostor = s.addType("impostor", "test_node", node_args(1, 1).c_str());
            alike = s.add("alike", create_standard_module<Frelk2ChordDetectorModule>, true, "");
            first = s.add("first", findLinkedCreator("frelk_chord_detector"), true, "");
        });
    ASSERT_TRUE(g.ready);
    ASSERT_NE(impostor, nullptr);
    ASSERT_NE(alike, nullptr);
    ASSERT_NE(first, nullptr);
    module_set_names(impostor, "frelk_2_chord_detector", "impostor");
    module_set_names(alike, "frelk_2_chord_detector_2", "alike");
    KeyswitchGraph other;
    ASSERT_TRUE(other.ready);
    const struct
    {
        const char *name;
        t_module *record;
    } refused[] = {
        {"another class under the detector's type name", impostor},
        {"the detector's class under a longer type name", alike},
        {"the first-generation detector", first},
        {"the detector of another graph", other.detector},
        {"no record", nullptr},
    };
    for (const auto &r : refused)
        EXPECT_EQ(g.link(r.record), 0) << r.name;
    g.play(switchKeys);
    EXPECT_EQ(g.sent, asSwitches(0)) << "not linked";

    g.sent.clear();
    ASSERT_EQ(g.link(g.detector), 1);
    for (const auto &r : refused)
        EXPECT_EQ(g.link(r.record), 0) << r.name;
    g.play(switchKeys);
    EXPECT_EQ(g.sent, (MidiList{{512, 0x90, 74, 100}})) << "still linked";
}
