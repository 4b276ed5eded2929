/*
 * Builds small graphs in a callback that runs during setup, then checks the result: names,
 * indexes, voices, connections and the order in which messages arrive. Expectations inside the
 * callback see the graph while it grows, those after setup see it finished. Test nodes write what
 * happens to them into a shared trace, which is cleared before a step so that the next comparison
 * shows that step alone. Indexes are expected to start at 600 and to rise by one for each module
 * or voice added.
 */
#include "modular/SimpleSynth.h"
#include "modular/controller_map.h"
#include "platform/last_error.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>

#include <string.h>
#include <string>
#include <vector>

namespace
{

using Strings = std::vector<std::string>;

// Filled by the two creators below. The setup helper clears the trace but not this list, so a test
// that reads it clears it first.
std::vector<std::string> creationTexts;

// Keeps the text it was handed but builds the node from a fixed one, so the text under test need
// not be readable by a test node.
t_module *recording_creator(const char *text)
{
    creationTexts.push_back(text);
    return create_test_node("0 0 0 1 0 0 0 recorded");
}

// Logs the call before failing, which lets a test tell a creator that refused from one that was
// never called.
t_module *failing_creator(const char *text)
{
    creationTexts.push_back(text);
    return nullptr;
}

// Clears the trace before the build, so afterwards it holds what setup itself caused. The reload
// test depends on that.
bool setup(TestSynth &s, int rate = 44100)
{
    trace.clear();
    return s.setup(nullptr, nullptr, nullptr, nullptr, rate, nullptr, nullptr, 4, 1);
}

// Follows the sibling chain, so the names come in graph order and include the voices of polyphonic
// modules.
Strings children(const SimpleSynth &s)
{
    Strings names;
    for (t_module *m = s.root()->first_child; m != nullptr; m = m->next_sibling)
        names.push_back(m->name);
    return names;
}

} // namespace

TEST(SimpleSynth, CreationTextsAsTheHostWritesThem)
{
    creationTexts.clear();
    TestSynth s(
        [](TestSynth &g)
        {
            g.add("lfo1", recording_creator, true, "0.5 2");
            g.add(nullptr, recording_creator, true, nullptr);
            g.add("plain", recording_creator, true, "");
            return true;
        });
    ASSERT_TRUE(setup(s, 44100));
    // The text is the rate, 1024, the arguments and the name. Null and empty arguments both drop
    // out without leaving a second space, and a null name becomes "anonymous".
    EXPECT_EQ(creationTexts,
              (Strings{"44100 1024 0.5 2 lfo1", "44100 1024 anonymous", "44100 1024 plain"}));
    EXPECT_NE(s.findModule("anonymous"), nullptr);
    EXPECT_EQ(s.root()->index, 1);
    EXPECT_STREQ(s.root()->type_name, "main_synth");
}

TEST(SimpleSynth, PolyphonicModulesAreVoiceCopies)
{
    TestSynth s(
        [](TestSynth &g)
        {
            // Takes index 600 ahead of the polyphonic module, so osc and its three voices get 601
            // to 604.
            g.addType("first", "test_node", node_args(0, 1).c_str());
            g.setPolyphony(4);
            t_module *slots[4] = {};
            g.addPolyInto(slots, "osc", g.repository.findModuleType("test_node")->creator(), true,
                          node_args(0, 1).c_str());
            EXPECT_EQ(slots[0], g.findModule("osc"));
            EXPECT_EQ(slots[3], g.findModule("osc_4"));
            return true;
        });
    ASSERT_TRUE(setup(s));
    EXPECT_EQ(children(s), (Strings{"first", "osc", "osc_2", "osc_3", "osc_4"}));
    t_module *osc = s.findModule("osc");
    EXPECT_EQ(s.findModule("first")->index, 600);
    EXPECT_EQ(osc->index, 601);
    EXPECT_EQ(s.findModule("osc_4")->index, 604);
    // The last module is the master, although osc_4 was created after it. Calls that fall back on
    // the last module therefore reach the whole voice group.
    EXPECT_EQ(s.lastModule(), osc);
    EXPECT_EQ(module_voice_count(osc), 4u);
    EXPECT_EQ(osc->slaves->module, s.findModule("osc_4")) << "voices are pushed at the head";
    // Only the master is marked as saved; its voices hang on it through their master pointer.
    EXPECT_EQ(osc->saved, 1);
    EXPECT_EQ(s.findModule("osc_2")->saved, 0);
    EXPECT_EQ(s.findModule("osc_2")->master, osc);
}

TEST(SimpleSynth, FailedAdditionsLeaveTheGraphAsItWas)
{
    creationTexts.clear();
    TestSynth s(
        [](TestSynth &g)
        {
            g.addType("a", "test_node", node_args(0, 1).c_str());
            EXPECT_EQ(g.add("bad", failing_creator, true, "1"), nullptr);
            EXPECT_EQ(g.addPoly("badpoly", failing_creator, true, "1"), nullptr);
            EXPECT_EQ(g.addType("x", "no_such_type", ""), nullptr);
            // Texts the creator cannot read.
            for (const char *args : {"", "1 1", "1 1 zero 0 0", "99 1 0 0 0"})
                EXPECT_EQ(g.addType("unread", "test_node", args), nullptr) << '"' << args << '"';
            EXPECT_EQ(g.add("nocreator", nullptr, true, ""), nullptr);
            g.addType("b", "test_node", node_args(0, 1).c_str());
            return true;
        });
    ASSERT_TRUE(setup(s));
    EXPECT_EQ(children(s), (Strings{"a", "b"}));
    EXPECT_EQ(s.findModule("b")->index, 601) << "no index is spent on a failure";
    EXPECT_EQ(s.findModule("bad"), nullptr);
    EXPECT_EQ(s.findModule("unread"), nullptr);
    EXPECT_EQ(s.lastModule(), s.findModule("b"));
    // One entry each for bad and badpoly. The other failures never reach the recording creators.
    EXPECT_EQ(creationTexts.size(), 2u);
    EXPECT_EQ(s.moduleByIndex(602), nullptr);
}

TEST(SimpleSynth, ConnectionsMonoPolyAndTheirFailures)
{
    TestSynth s(
        [](TestSynth &g)
        {
            g.addType("mono", "test_node", node_args(0, 4, 1.0f).c_str());
            // Each setPolyphony call governs the polyphonic modules added after it: eight and
            // eight2 get 8 voices, four and quad 4, mp 3.
            g.setPolyphony(8);
            g.addType("eight", "test_node", node_args(1, 1).c_str(), true);
            g.addType("eight2", "test_node", node_args(1, 1).c_str(), true);
            g.setPolyphony(4);
            g.addType("four", "test_node", node_args(0, 1, 2.0f).c_str(), true);
            g.addType("quad", "test_node", node_args(1, 1).c_str(), true);
            g.setPolyphony(3);
            g.addType("mp", "test_node", node_args(1, 1).c_str(), true);
            g.setPolyphony(1);
            g.addType("sum", "test_node", node_args(8, 0).c_str());

            g.connect("mono", 1, "eight", 1, false); // every voice
            g.connect("four", 1, "quad", 1, false);  // voice by voice
            // Starts at input 1 and moves on by 2 for each voice, so the four voices land on
            // inputs 1, 3, 5 and 7 of sum.
            g.connectPolyToMono("four", 1, "sum", 1, 2);
            g.connectMonoToPoly("mono", 2, 1, "mp", 1); // outputs 2, 3, 4 to the three voices
            // A marker text: if it is still there after the next four calls, none of them reported
            // an error.
            last_error_set("none");
            g.connect("nobody", 1, "eight", 1, false);
            g.connect("mono", 1, "nobody", 1, false);
            g.connectPolyToMono("nobody", 1, "sum", 1, 1);
            g.enslave("nobody", "mono");
            EXPECT_EQ(last_error_text(), "none") << "missing names do nothing";
            g.connect("mono", 9, "sum", 1, false);
            EXPECT_NE(last_error_text().find("has only 4 output"), std::string::npos);
            g.connect("four", 1, "eight2", 1, false);
            EXPECT_EQ(last_error_text(),
                      "Module connection failed: polyphony of source differs from destination.\n");
            return true;
        });
    ASSERT_TRUE(setup(s));
    trace.clear();
    // One block makes the sources write their constants, 1 for mono and 2 for four, so the first
    // sample of an input tells which source feeds it.
    s.render(nullptr, nullptr, 32, nullptr);
    // What each voice reads (free outputs all write one shared sink, so inputs tell the nets).
    auto in = [&](const char *name) { return module_input(s.findModule(name), 1)[0]; };
    for (const char *voice : {"eight", "eight_2", "eight_8"})
        EXPECT_FLOAT_EQ(in(voice), 1.0f) << voice << ": mono, not four";
    for (const char *voice : {"quad", "quad_2", "quad_4"})
        EXPECT_FLOAT_EQ(in(voice), 2.0f) << voice;
    t_module *mono = s.findModule("mono");
    // Compares buffer addresses instead of samples, since a connected input points straight at the
    // output buffer of its source.
    EXPECT_EQ(module_input(s.findModule("mp"), 1), module_output(mono, 2));
    EXPECT_EQ(module_input(s.findModule("mp_2"), 1), module_output(mono, 3));
    EXPECT_EQ(module_input(s.findModule("mp_3"), 1), module_output(mono, 4));
    t_module *sum = s.findModule("sum");
    for (int input : {1, 3, 5, 7})
        EXPECT_TRUE(module_input_connected(sum, input)) << input;
    for (int input : {2, 4, 6, 8})
        EXPECT_FALSE(module_input_connected(sum, input)) << input;
    // The masters and three voice pairs were joined, newest voices first, before the polyphony
    // check failed.
    for (const char *voice : {"eight2", "eight2_6", "eight2_8"})
        EXPECT_FLOAT_EQ(in(voice), 2.0f) << voice;
    // The voice lists run newest first, so four_4, four_3 and four_2 pair with eight2_8, eight2_7
    // and eight2_6. Then the source has no voices left, and eight2_5 down to eight2_2 stay
    // unconnected.
    for (const char *voice : {"eight2_2", "eight2_5"})
        EXPECT_FALSE(module_input_connected(s.findModule(voice), 1)) << voice;
}

TEST(SimpleSynth, EnslaveFreeSlavesProcessableAndVoiceMessages)
{
    TestSynth s(
        [](TestSynth &g)
        {
            // Indexes in the traces below: m is 600, v is 601, and p with its voices is 602 to
            // 604.
            g.addType("m", "test_node", node_args(0, 1).c_str());
            g.addType("v", "test_node", node_args(0, 1, 0, 0, NODE_HOST_SYNC).c_str());
            g.enslave("m", "v");
            g.setPolyphony(3);
            g.addType("p", "test_node", node_args(0, 1, 0, 0, NODE_HOST_SYNC).c_str(), true);
            return true;
        });
    ASSERT_TRUE(setup(s));
    t_module *m = s.findModule("m");
    // The count includes the master itself: m plus the enslaved v.
    EXPECT_EQ(module_voice_count(m), 2u);
    s.freeSlaves("m");
    EXPECT_EQ(m->slaves, nullptr);
    // Freeing only cuts the link. The module stays in the graph and still processes as 601 in the
    // next render.
    EXPECT_EQ(s.findModule("v")->master, nullptr);

    s.setProcessable(s.findModule("p"), false);
    trace.clear();
    s.render(nullptr, nullptr, 8, nullptr);
    // Switching off the master silences its voices too: 602, 603 and 604 are all missing.
    EXPECT_EQ(trace.list("p"), (Strings{"p600:8", "p601:8"}));
    s.setProcessable(s.findModule("p"), true);

    int resource = 0;
    trace.clear();
    s.sendMessageToVoices(nullptr, SETUP_HOST_SYNC, &resource); // the last module and its voices
    // The master comes first, then its voices from the newest down, because the voice list is
    // built at its head.
    EXPECT_EQ(trace.list("s"), (Strings{"s602:8", "s604:8", "s603:8"}));
    trace.clear();
    s.broadcastGraphResource((CSyncInputPort *)&resource);
    // The broadcast walks the graph in order instead, and reaches v as well. Module m was built
    // without the host sync flag and does not appear.
    EXPECT_EQ(trace.list("s"), (Strings{"s601:8", "s602:8", "s603:8", "s604:8"}));
    EXPECT_EQ(((t_test_node *)s.findModule("p_3"))->source, (void *)&resource);
}

TEST(SimpleSynth, BuiltGraphIsAnnouncedAndReloaded)
{
    TestSynth s(
        [](TestSynth &g)
        {
            // Only a and c have a set_data slot, so b at 601 appears among the l entries but not
            // among the d entries.
            g.addType("a", "test_node", node_args(0, 1, 0, 0, NODE_SET_DATA).c_str());
            g.addType("b", "test_node", node_args(0, 1).c_str());
            g.setPolyphony(2);
            g.addType("c", "test_node", node_args(0, 1, 0, 0, NODE_SET_DATA).c_str(), true);
            return true;
        });
    ASSERT_TRUE(setup(s));
    // The skeleton reload reaches every saved module and its voices, then "synth_created" every
    // module with a set_data slot.
    EXPECT_EQ(trace.list("ld"),
              (Strings{"l600:0", "l601:0", "l602:0", "l603:0", "d600:0", "d602:0", "d603:0"}));
    for (t_module *m = s.root()->first_child; m != nullptr; m = m->next_sibling)
        EXPECT_EQ(m->protect, 1) << m->name << ": protect flags are set again";
}

TEST(SimpleSynth, FindTransportModule)
{
    t_module *m = create_test_node("44100 1024 0 0 0 0 0 clock");
    EXPECT_EQ(find_transport_module(m), nullptr);
    // The node was called "clock" from the start and was not found, so it is "transport" that the
    // search goes by.
    module_set_names(m, "transport", "clock");
    EXPECT_EQ(find_transport_module(m), m);
    EXPECT_EQ(find_transport_module(nullptr), nullptr);
    // This node was never added to a synth, so the test has to free it itself.
    module_free(m);
}
