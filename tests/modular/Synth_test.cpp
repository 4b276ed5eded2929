/*
 * Builds small graphs of tracing test nodes and checks what the engine does with them from setup
 * to teardown. A build callback adds and connects modules, setup sorts them by what they take, and
 * render drains the queue, hands over buffers and MIDI and then runs the modules in sub-blocks.
 * The nodes write each call into one shared trace, which the tests clear just before the step of
 * interest and then read by letter. Modules added at the top level get indexes from 600 in the
 * order of adding, with voices counted too, and index 1 is the root. The bus must outlive the
 * graph, so teardown comes first.
 */
#include "modular/CSyncInputPort.h"
#include "modular/QelSimpleSynthQueue.h"
#include "modular/Synth.h"
#include "modular/controller_map.h"
#include "modular/midi_bus.h"
#include "modular/time_saver.h"
#include "tests/support/NoAllocGuard.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{

using Strings = std::vector<std::string>;

// Keeps every value reported to the listener.
class RecordingListener : public QelGuiQueueWriter
{
public:
    void write(const t_message &message) override { messages.push_back(message); }
    std::vector<t_message> messages;
};

// A set-up graph with a listener, a queue and a MIDI bus.
struct Host
{
    RecordingListener listener;
    QelSimpleSynthQueue queue;
    t_midi_bus *bus = midi_bus_new();
    TestSynth synth;

    explicit Host(std::function<bool(TestSynth &)> build) : synth(std::move(build))
    {
        // The trace is shared by all tests, so what earlier ones left behind is dropped before
        // this graph is built.
        trace.clear();
    }
    ~Host()
    {
        // Modules hold the bus pointer and subscriptions in it, so the graph goes before the bus
        // is freed. Some tests have already called teardown or failed in setup; this call then
        // meets an empty graph.
        synth.teardown();
        midi_bus_free(bus);
    }
    bool setup(int rate = 44100, CSyncInputPort *sync = nullptr)
    {
        return synth.setup(nullptr, nullptr, &listener, &queue, rate, bus, sync, 4, 1);
    }
    // The cast holds only for indexes of test_node modules; the root at index 1 and groups are of
    // other types.
    t_test_node *node(int index) { return (t_test_node *)synth.moduleByIndex(index); }
};

// source (600) -> gain (601) -> out (602, writes the output pair); 603 takes MIDI on channel 3.
bool chain(TestSynth &s)
{
    s.addType("source", "test_node", node_args(0, 1, 0.25f).c_str());
    s.addType("gain", "test_node", node_args(1, 1, 1.0f).c_str());
    s.addType("out", "test_node", node_args(2, 0, 0.0f, 0, NODE_AUDIO_OUT).c_str());
    s.addType("keys", "test_node",
              node_args(0, 0, 0.0f, 3, NODE_AUDIO_IN | NODE_HOST_SYNC).c_str());
    s.connect("source", 1, "gain", 1, false);
    s.connect("gain", 1, "out", 1, false);
    s.connect("gain", 1, "out", 2, false);
    return true;
}

} // namespace

TEST(Synth, ConstructionAndSetupValues)
{
    Host h(chain);
    EXPECT_EQ(h.synth.sampleRate(), 44100);
    EXPECT_EQ(h.synth.subBlockLength(), 1024);
    ASSERT_TRUE(h.setup(48000));
    EXPECT_EQ(h.synth.sampleRate(), 48000);
    // The sub-block length is known only after setup: it goes from the initial 1024 to 512.
    EXPECT_EQ(h.synth.subBlockLength(), 512);
    EXPECT_TRUE(h.synth.controllerDispatchEnabled());
    EXPECT_FALSE(h.synth.timeSaversOn());
    t_module *root = h.synth.moduleByIndex(1);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->type_name, "main_synth");
    EXPECT_STREQ(root->name, "ls");
    EXPECT_STREQ(h.synth.moduleByIndex(600)->name, "source");
    EXPECT_STREQ(h.synth.moduleByIndex(603)->name, "keys");
    // Four modules take 600 to 603, so 604 is the first free index. Both it and the much larger
    // 4096 give null.
    EXPECT_EQ(h.synth.moduleByIndex(604), nullptr);
    EXPECT_EQ(h.synth.moduleByIndex(4096), nullptr);
    EXPECT_EQ(h.synth.moduleByIndex(600)->listener, &h.listener);
}

TEST(Synth, SetupSortsModulesByCapability)
{
    CSyncInputPort sync;
    Host h(chain);
    ASSERT_TRUE(h.setup(44100, &sync));
    // The MIDI module subscribes its channel (1-based 3 -> bus state 2) and gets the bus at once;
    // the sync port reaches every module that takes it.
    EXPECT_EQ(h.bus->references[2], 1);
    EXPECT_NE(h.bus->states[2], nullptr);
    EXPECT_EQ(h.node(603)->bus, h.bus);
    EXPECT_EQ(h.node(603)->source, (void *)&sync);
    // Only 603 appears: the other nodes did not ask for MIDI or sync and must not be bothered with
    // either.
    EXPECT_EQ(trace.list("ms"), (Strings{"m603:0", "s603:8"}));
}

TEST(Synth, RenderSplitsBlocksIntoSubBlocksWithHooks)
{
    Host h(chain);
    ASSERT_TRUE(h.setup());
    // One event for each of the three sub-blocks, which cover frames 0 to 511, 512 to 1023 and
    // 1024 to 1299.
    for (uint32_t t : {100u, 600u, 1200u})
        h.bus->events.add(t, 0x90, 60, 100);
    std::vector<float> left(1300, -1.0f), right(1300, -1.0f);
    t_output_pair pair{left.data(), right.data()};
    trace.clear();
    EXPECT_EQ(h.synth.render(h.bus, &pair, 1300, nullptr), 1);
    // Input modules hear of every chunk, one without input too (a null source).
    EXPECT_EQ(trace.list("BSEKAoam"),
              (Strings{"B1300:0", "o602:3", "a603:2", "m603:0", "S512:0", "E512:0", "S512:0",
                       "E512:0", "S276:0", "E276:0", "K0:0", "A1300:0"}));
    // All four modules finish one sub-block before the next begins, in the order they were added,
    // so a module finds its input already computed.
    EXPECT_EQ(trace.list("p"),
              (Strings{"p600:512", "p601:512", "p602:512", "p603:512", "p600:512", "p601:512",
                       "p602:512", "p603:512", "p600:276", "p601:276", "p602:276", "p603:276"}));
    // The bus list moved on by 512 twice, not after the last sub-block.
    ASSERT_EQ(h.bus->events.size(), 1);
    // The times were moved back by 512 twice, so the event at 1200 now stands at 176; those at 100
    // and 600 have dropped out.
    EXPECT_EQ(h.bus->events.eventAt(0).time, 1200u - 1024u);
    // source 0.25 plus gain's own 1.0, through the output pair, every frame of the block.
    for (int i : {0, 511, 512, 1023, 1024, 1299})
    {
        EXPECT_FLOAT_EQ(left[i], 1.25f) << i;
        EXPECT_FLOAT_EQ(right[i], 1.25f) << i;
    }
}

TEST(Synth, ZeroFramesStillRunHooksDrainAndHandOver)
{
    Host h(chain);
    ASSERT_TRUE(h.setup());
    t_message message{};
    message.kind = MESSAGE_MIDI_FLOAT;
    message.id = 1;
    message.module = 601;
    message.value.f = 3.0f;
    h.queue.push(message);
    t_message none{};
    // Addressed to an existing module, so that it is the kind, and not an unknown target, that
    // makes the engine pass over it.
    none.module = 600;
    h.queue.push(none); // kind 0: skipped
    int dummy = 0;
    trace.clear();
    // The address of an int serves as the audio source; the nodes just store and report the
    // pointer, so nothing reads through it.
    h.synth.render(h.bus, nullptr, 0, (AudioInSource *)&dummy);
    // The queued value comes before the buffers are handed over. No p, S or E appears, since zero
    // frames make no sub-block.
    EXPECT_EQ(trace.list("BvoamKAp"),
              (Strings{"B0:0", "v601:2", "o602:3", "a603:2", "m603:0", "K0:0", "A0:0"}));
    EXPECT_FLOAT_EQ(h.synth.parameterValue(601, 1), 3.0f);
    EXPECT_EQ(h.node(603)->source, (void *)&dummy);
    t_message left;
    // The skipped message was taken out as well, so it does not come up again in the next block.
    EXPECT_FALSE(h.queue.pop(left));
}

TEST(Synth, OnlyActiveLeafModulesRunInPreOrder)
{
    Host h(
        [](TestSynth &s)
        {
            s.addType("a", "test_node", node_args(0, 1).c_str());
            s.addType("group", "test_group", "2");
            s.addType("off", "test_node", node_args(0, 1).c_str());
            s.addType("idle", "test_node",
                      node_args(0, 1, 0, 0, NODE_NO_PROCESS | NODE_IDLE).c_str());
            s.addType("z", "test_node", node_args(0, 1).c_str());
            // The inactive module keeps its place in the processing order and is passed over only
            // when rendering.
            s.setProcessable(s.findModule("off"), false);
            return true;
        });
    ASSERT_TRUE(h.setup());
    Strings order;
    for (const t_module_node *node = h.synth.processingOrder(); node != nullptr; node = node->next)
        order.push_back(node->module->name);
    // The order lists every module, root and container included, with the group's children right
    // after the group. Whether a module runs is decided later.
    EXPECT_EQ(order, (Strings{"ls", "a", "group", "group.1", "group.2", "off", "idle", "z"}));
    trace.clear();
    h.synth.render(h.bus, nullptr, 64, nullptr);
    // The group's children carry no index of their own; the container, the inactive module and
    // the one with only process_idle (no time saver) are skipped.
    EXPECT_EQ(trace.list("pi"), (Strings{"p600:64", "p0:64", "p0:64", "p604:64"}));
}

TEST(Synth, ParameterSettersReachModulesAndVoices)
{
    // The replacement slot below is a plain function pointer, so its lambda cannot capture the
    // host. A static gives it access to the synth.
    static Synth *current = nullptr;
    Host h(
        [](TestSynth &s)
        {
            s.setPolyphony(2);
            s.addType("osc", "test_node", node_args(0, 1).c_str(), true);
            return true;
        });
    ASSERT_TRUE(h.setup());
    current = &h.synth;
    // Notes the message and the echo state during the call and then passes the message on to the
    // default, so the value is still stored and can be read back.
    h.node(600)->module.set_parameter = [](t_module *m, t_message *message)
    {
        ((t_test_node *)m)->echo_seen = current->echoing();
        ((t_test_node *)m)->last_message = *message;
        return module_set_parameter_default(m, message);
    };

    struct Case
    {
        int index;
        int kind;
        bool echo;
    } cases[] = {{600, MESSAGE_MIDI_FLOAT, false},
                 {(int)(600u | 0x80000000u), MESSAGE_MIDI_FLOAT, true},
                 {600, MESSAGE_MIDI_INT, false},
                 {600, MESSAGE_VALUE, false}};
    for (const Case &c : cases)
    {
        if (c.kind == MESSAGE_MIDI_INT)
            h.synth.setParameterInt(c.index, 1, 7);
        else if (c.kind == MESSAGE_VALUE)
            h.synth.setParameterAlt(c.index, 1, 7.0f);
        else
            h.synth.setParameterFloat(c.index, 1, 7.0f);
        const t_message &got = h.node(600)->last_message;
        EXPECT_EQ(got.kind, c.kind) << c.index;
        EXPECT_EQ(got.module, 600) << c.index;
        EXPECT_EQ(h.node(600)->echo_seen, c.echo) << c.index;
        EXPECT_FALSE(h.synth.echoing());
        EXPECT_FLOAT_EQ(h.synth.parameterValue(600, 1), 7.0f);
        // With a polyphony of 2 the module takes 600 and its second voice 601. A setter on the
        // first must reach the second too.
        EXPECT_EQ(h.node(601)->last_message.kind, c.kind) << "the voice osc_2";
    }

    h.synth.setParameterText(600, 9, "some text");
    const t_message &text = h.node(600)->last_message;
    EXPECT_EQ(text.kind, MESSAGE_BYTES);
    EXPECT_EQ(text.id, 9);
    EXPECT_EQ(text.owns.flag, 0);
    // Read after the setter has returned, so the message has to point at a string that outlives
    // the call, not at a temporary.
    EXPECT_EQ(*(const std::string *)text.value.p, "some text");
    // Far more room than the nine characters need, so the capacity does not follow the length of
    // this text.
    EXPECT_GE(((const std::string *)text.value.p)->capacity(), 16384u);

    // An unknown module and an unknown parameter both read as 0, which a caller cannot tell from a
    // real value of 0.
    EXPECT_FLOAT_EQ(h.synth.parameterValue(700, 1), 0.0f);
    EXPECT_FLOAT_EQ(h.synth.parameterValue(600, 99), 0.0f);
    h.synth.setParameterFloat(700, 1, 1.0f); // no module: dropped
}

TEST(Synth, ControllerChangesReachTheirAssignments)
{
    Host h(
        [](TestSynth &s)
        {
            s.addType("target", "test_node", node_args(0, 1).c_str());
            return true;
        });
    ASSERT_TRUE(h.setup());
    t_module *target = h.synth.moduleByIndex(600);
    // Assigns controller 7 to the same parameter once for each of the rows 1 to 17. Rows 1 to 16
    // are the channels counted from 1; row 17 has no channel number of its own and, when omni is
    // off, matches the bus's current channel.
    for (int row = 1; row <= 17; ++row)
        controller_map_add_assignment(h.synth.controllerMap(), target, 1, row, 7, 0.0f, 1.0f);
    midi_bus_set_channel(h.bus, 4);
    for (int state = 0; state < 16; ++state)
        midi_bus_subscribe(h.bus, state);
    // Channel states only: an omni state would report each change a second time.
    while (h.bus->references[MIDI_BUS_OMNI] > 0)
        midi_bus_unsubscribe(h.bus, MIDI_BUS_OMNI);

    struct Case
    {
        const char *what;
        bool omni;
        bool dispatch;
        // Channels here count from 0. An event on 4 meets row 5 and, as the current channel, row
        // 17, which makes 2; an event on 9 meets only row 10. Omni lets all 17 rows match.
        int channel;
        int applied;
    } cases[] = {{"omni", true, true, 9, 17},
                 {"current channel", false, true, 4, 2},
                 {"other channel", false, true, 9, 1},
                 {"dispatch off", false, false, 4, 0}};
    for (const Case &c : cases)
    {
        midi_bus_set_omni(h.bus, c.omni ? 1 : 0);
        h.synth.setControllerDispatchEnabled(c.dispatch);
        // Removes the controller change of the previous case, which would otherwise be counted
        // again.
        midi_bus_clear(h.bus);
        t_midi_event cc{0, (uint8_t)(0xB0 | c.channel), 7, 100, 0, 0};
        midi_bus_dispatch(h.bus, &cc, nullptr);
        trace.clear();
        h.listener.messages.clear();
        h.synth.render(h.bus, nullptr, 16, nullptr);
        EXPECT_EQ(trace.countOf('v', 600), c.applied) << c.what;
        EXPECT_EQ((int)h.listener.messages.size(), c.applied) << c.what;
        if (c.applied > 0)
        {
            // With 0 and 1 as the limits of the assignment the controller's 100 arrives unchanged,
            // and the listener is told of it as an integer.
            EXPECT_FLOAT_EQ(h.synth.parameterValue(600, 1), 100.0f) << c.what;
            EXPECT_EQ(h.listener.messages[0].kind, MESSAGE_MIDI_INT);
            EXPECT_EQ(h.listener.messages[0].value.i, 100);
        }
    }
}

TEST(Synth, MidiLearnAssignsTheNextControllerAndForgetsIt)
{
    Host h(
        [](TestSynth &s)
        {
            s.addType("target", "test_node", node_args(0, 1, 0.0f, 1).c_str());
            return true;
        });
    ASSERT_TRUE(h.setup());
    // Counts before learning; after unlearning they must be back at these values, or a
    // subscription has leaked.
    const int before[3] = {h.bus->references[0], h.bus->references[5], h.bus->references[6]};
    h.synth.beginLearn(h.bus, 600, 1);
    EXPECT_FALSE(h.synth.learnQuery());
    EXPECT_EQ(h.synth.learnedModule(), h.synth.moduleByIndex(600));
    EXPECT_EQ(h.synth.learnedParameter(), 1);

    // Plays a single controller change through the bus. The render call matters: learning,
    // assignments and forgetting all take effect there.
    auto play = [&](int channel, int controller, int value)
    {
        midi_bus_clear(h.bus);
        t_midi_event cc{0, (uint8_t)(0xB0 | channel), (uint8_t)controller, (uint8_t)value, 0, 0};
        midi_bus_dispatch(h.bus, &cc, nullptr);
        h.synth.render(h.bus, nullptr, 8, nullptr);
    };
    play(5, 21, 10); // learned: channel 6, controller 21
    EXPECT_TRUE(h.synth.learnQuery());
    // The first event was used up by making the assignment; it takes a second one for the value to
    // be checked.
    play(5, 21, 64);
    EXPECT_FLOAT_EQ(h.synth.parameterValue(600, 1), 64.0f);
    play(6, 21, 90); // another channel: not assigned
    EXPECT_FLOAT_EQ(h.synth.parameterValue(600, 1), 64.0f);
    EXPECT_EQ(h.bus->references[5], before[1] + 1); // the assignment keeps its channel

    h.synth.setParameterFloat(600, 1, 127.0f * 0.25f);
    h.synth.learnSetMinimum(); // offset 127 x 0.25 + 0.4
    play(5, 21, 0);
    // The parameter stood at 31.75 when the minimum was taken, so controller value 0 now gives
    // 31.75 + 0.4 = 32.15 instead of 0.
    EXPECT_NEAR(h.synth.parameterValue(600, 1), 127.0f * 0.25f + 0.4f, 1e-4f);

    // Forgetting works like learning: the next controller that moves names the assignment to
    // remove, here controller 21 on channel 6 again.
    h.synth.beginUnlearn(h.bus);
    play(5, 21, 5);
    EXPECT_FALSE(h.synth.learnQuery());
    EXPECT_EQ(h.bus->references[0], before[0]);
    EXPECT_EQ(h.bus->references[5], before[1]);
    EXPECT_EQ(h.bus->references[6], before[2]);
    EXPECT_NE(h.bus->states[0], nullptr) << "the module's own channel stays subscribed";
}

TEST(Synth, StateLoadAndSaveByModuleIndex)
{
    Host h(
        [](TestSynth &s)
        {
            s.addType("a", "test_node", node_args(0, 1, 1.5f).c_str());
            s.setPolyphony(2);
            s.addType("v", "test_node", node_args(0, 1, 2.0f).c_str(), true);
            return true;
        });
    ASSERT_TRUE(h.setup());
    std::ostringstream one;
    EXPECT_EQ(h.synth.saveModule(600, one), 0);
    EXPECT_EQ(one.str(), "test_node a version 1\n{\n   value 1.5\n}\n");
    std::ostringstream all;
    h.synth.saveModule(1, all);
    // Saving from the root nests each module's block by two spaces. The second voice of v is left
    // out, since it shares its master's block.
    EXPECT_EQ(all.str(), "main_synth ls version 1\n{\n"
                         "  test_node a version 1\n  {\n     value 1.5\n  }\n"
                         "  test_node v version 1\n  {\n     value 2\n  }\n}\n");

    std::istringstream changed("test_node v version 1\n{\n value 9\n}\n");
    trace.clear();
    EXPECT_EQ(h.synth.loadModule(601, changed, true), 0);
    EXPECT_FLOAT_EQ(h.synth.parameterValue(601, 1), 9.0f);
    EXPECT_FLOAT_EQ(h.synth.parameterValue(602, 1), 9.0f) << "the voice loads its master's block";
    EXPECT_EQ(trace.countOf('r'), 0) << "only index 1 resets after loading";

    std::istringstream graph(all.str());
    trace.clear();
    // Loads the text saved before the change, so v goes from 9 back to 2, and every node is reset
    // once.
    EXPECT_EQ(h.synth.loadModule(1, graph, true), 0);
    EXPECT_FLOAT_EQ(h.synth.parameterValue(601, 1), 2.0f);
    EXPECT_EQ(trace.list("r"), (Strings{"r600:0", "r601:0", "r602:0"}));

    // An index without a module gives -1 from all four calls, and the savers write nothing to the
    // stream.
    std::istringstream in("x");
    std::ostringstream out;
    EXPECT_EQ(h.synth.loadModule(999, in, true), -1);
    EXPECT_EQ(h.synth.saveModule(999, out), -1);
    EXPECT_EQ(h.synth.loadModulePart(999, in, 10000), -1);
    EXPECT_EQ(h.synth.saveModulePart(999, out, 10000), -1);
    EXPECT_EQ(out.str(), "");
}

TEST(Synth, FindModuleByPath)
{
    Host h(
        [](TestSynth &s)
        {
            s.addType("a", "test_node", node_args(0, 1).c_str());
            s.addType("group", "test_group", "2");
            return true;
        });
    EXPECT_EQ(h.synth.findModuleByPath("ls"), nullptr) << "no graph yet";
    ASSERT_TRUE(h.setup());
    EXPECT_EQ(h.synth.findModuleByPath("ls"), h.synth.moduleByIndex(1));
    EXPECT_EQ(h.synth.findModuleByPath("a"), h.synth.moduleByIndex(600));
    EXPECT_EQ(h.synth.findModuleByPath("group"), nullptr) << "a container";
    EXPECT_EQ(h.synth.findModuleByPath("b"), nullptr);
    const char *path[] = {"ls", "group", "group.2"};
    // Takes the names from the root downwards and their number. Unlike the lookup by a single name
    // above, it goes through the container to its child.
    t_module *child = module_find_by_path(path, 3, h.synth.moduleByIndex(1));
    ASSERT_NE(child, nullptr);
    EXPECT_STREQ(child->name, "group.2");
    EXPECT_EQ(module_find_by_path(path, 0, h.synth.moduleByIndex(1)), nullptr);
}

TEST(Synth, ResetAndTeardown)
{
    Host h(chain);
    ASSERT_TRUE(h.setup());
    std::vector<float> left(64), right(64);
    t_output_pair pair{left.data(), right.data()};
    h.synth.render(h.bus, &pair, 64, nullptr);
    // Points into the signal pool. It stays usable across reset, which clears the pool, but not
    // past teardown, which gives the pool up.
    float *net = module_output(h.synth.moduleByIndex(601), 1);
    EXPECT_FLOAT_EQ(net[0], 1.25f);
    trace.clear();
    h.synth.reset();
    EXPECT_FLOAT_EQ(net[0], 0.0f) << "the signal pool is cleared";
    EXPECT_EQ(trace.list("r"), (Strings{"r600:0", "r601:0", "r602:0", "r603:0"}));

    trace.clear();
    h.synth.teardown();
    // One entry for each node of the chain; the root leaves none in the trace.
    EXPECT_EQ(trace.countOf('x'), 4);
    EXPECT_EQ(h.synth.processingOrder(), nullptr);
    EXPECT_EQ(h.synth.controllerMap(), nullptr);
    EXPECT_EQ(h.synth.signalPool(), nullptr);
    EXPECT_EQ(h.synth.moduleByIndex(1), nullptr);
    EXPECT_EQ(h.synth.root(), nullptr);
}

TEST(Synth, FailedBuildLeavesNoGraph)
{
    Host h(
        [](TestSynth &s)
        {
            s.addType("a", "test_node", node_args(0, 1).c_str());
            return false;
        });
    EXPECT_FALSE(h.setup());
    // The count starts at the host's construction, so the single x belongs to the one module added
    // before the callback gave up.
    EXPECT_EQ(trace.countOf('x'), 1) << "the half-built tree is freed";
    EXPECT_EQ(h.synth.controllerMap(), nullptr);
    EXPECT_EQ(h.synth.signalPool(), nullptr);
    EXPECT_EQ(h.synth.root(), nullptr);
    EXPECT_EQ(h.synth.lastModule(), nullptr);
}

TEST(Synth, RenderAllocatesNothing)
{
    // Keeps nothing, so that only the engine's own allocations count.
    class NullListener : public QelGuiQueueWriter
    {
    public:
        void write(const t_message &) override {}
    } listener;
    QelSimpleSynthQueue queue;
    t_midi_bus *bus = midi_bus_new();
    TestSynth synth(
        [](TestSynth &s)
        {
            s.setPolyphony(4);
            s.beginPolyTimeSaver();
            s.addType("v", "test_node", node_args(0, 1, 0.5f, 1).c_str(), true);
            s.endPolyTimeSaver();
            s.polyTimeSaverCheck("v", 1);
            // Back to one voice before the chain is added; the four voices of v have taken 600 to
            // 603 by then.
            s.setPolyphony(1);
            chain(s);
            s.timeSaverCheck("gain", 1);
            return true;
        });
    ASSERT_TRUE(synth.setup(nullptr, nullptr, &listener, &queue, 44100, bus, nullptr, 4, 1));
    controller_map_add_assignment(synth.controllerMap(), synth.moduleByIndex(601), 1, 1, 7, 0.0f,
                                  1.0f);
    std::vector<float> left(1300), right(1300);
    t_output_pair pair{left.data(), right.data()};
    int dummy = 0;
    t_message message{};
    message.kind = MESSAGE_MIDI_FLOAT;
    message.id = 1;
    message.module = 600;
    // Runs without the guard, so that what is built on first use does not count against the steady
    // state tested below.
    synth.render(bus, &pair, 1300, nullptr); // first touches of lazily built state
    for (int block = 0; block < 4; ++block)
    {
        queue.push(message);
        midi_bus_clear(bus);
        // The times 0, 300, 600 and 900 put the event into the first sub-block twice and into the
        // second twice. The values 0, 10, 20, 30 end at the 30 checked after the loop.
        t_midi_event cc{(uint32_t)(block * 300), 0xB0, 7, (uint8_t)(10 * block), 0, 0};
        midi_bus_dispatch(bus, &cc, nullptr);
        // Wakes another voice's saver in each round, so voices 0 to 3 each get a turn.
        time_saver_wake_saver(synth.voiceSaver(block));
        synth.setParameterFloat(604, 1, (float)block); // queues resets while savers are on
        // Starts only now, because filling the queue and the bus may allocate; render alone has to
        // get by without it.
        NoAllocGuard guard;
        synth.render(bus, &pair, 1300, (AudioInSource *)&dummy);
        EXPECT_EQ(guard.count(), 0) << "block " << block;
    }
    EXPECT_FLOAT_EQ(synth.parameterValue(601, 1), 30.0f) << "the controller reached its target";
    // No Host does this here, so the order is kept by hand: the graph first, then the bus it is
    // subscribed to.
    synth.teardown();
    midi_bus_free(bus);
}
