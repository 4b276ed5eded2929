// The seven step sequencers inside a graph: created by name through SimpleSynth::add, given
// patterns and, where they have them, song rows by message, rendered while playing, and their
// state text carried into a second graph unchanged.
#include "modular/state_text.h"
#include "modules/catalogue/creator_links.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>

#include <math.h>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Each output feeds an input of a sink of its own, so that every output has a buffer of its own.
TestSynth make_graph(const char *type, t_module **made)
{
    // The lambda keeps a copy of both pointers and writes through made when the graph is built, so
    // the caller's variable must still exist at that time.
    return TestSynth(
        [type, made](TestSynth &g)
        {
            *made = g.add("seq", findLinkedCreator(type), true, "");
            // Stops before num_outputs is read through a null pointer.
            if (*made == nullptr)
                return false;
            g.addType("sink", "test_node", node_args((*made)->num_outputs, 0).c_str());
            for (int port = 1; port <= (*made)->num_outputs; ++port)
                g.connect("seq", port, "sink", port, false);
            return true;
        });
}

int send(t_module *m, int id, int value)
{
    t_message message{};
    message.kind = MESSAGE_MIDI_INT;
    message.id = id;
    message.value.i = value;
    return m->set_parameter(m, &message);
}

} // namespace

TEST(SequencerGraph, EachTypeRendersWhilePlayingAndRoundTripsPatternsAndSongs)
{
    const struct
    {
        const char *type;
        bool songs;
        std::vector<std::pair<int, int>> steps; // messages that edit pattern 3
    } cases[] = {
        {"sequencer", true, {{96, 1}, {17, 17091}, {33, 64}, {50, 32}, {81, 1}, {113, 1}}},
        {"sequencer_cv", false, {{160, 127}, {161, 0}, {10004, 1}, {114, 1}}},
        {"sequencer_cv_s", true, {{160, 127}, {161, 0}, {10004, 1}, {114, 1}}},
        {"sequencer_dg", false, {{176, 1}, {193, 1}, {208, 64}, {225, 127}, {115, 1}}},
        {"sequencer_dg_s", true, {{176, 1}, {193, 1}, {208, 64}, {225, 127}, {115, 1}}},
        {"sequencer_sg", false, {{96, 1}, {100, 1}}},
        {"sequencer_sg_s", true, {{96, 1}, {100, 1}}},
    };
    for (const auto &c : cases)
    {
        t_module *seq = nullptr;
        TestSynth first = make_graph(c.type, &seq);
        ASSERT_TRUE(first.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1))
            << c.type;
        EXPECT_STREQ(seq->type_name, c.type);
        // Selects pattern 3 first, because the step messages after it edit whichever pattern is
        // selected.
        send(seq, 10000, 3);
        for (const auto &m : c.steps)
            EXPECT_EQ(send(seq, m.first, m.second), 0) << c.type << " " << m.first;
        send(seq, 4, 139); // 140 BPM
        send(seq, 6, 64);
        if (c.songs)
        {
            // Moves the edit window so that row 2 is its first line; 320, 384 and 416 then address
            // row 2, and 416 + 1 row 3.
            send(seq, 1010, 2);
            EXPECT_EQ(send(seq, 320, 4), 0); // row 2 plays pattern 3
            send(seq, 384, 1);
            send(seq, 416 + 1, 3);
            // Makes the window's first row, 2, the start and play row. Without it the song would
            // begin at row 0, which was given no pattern.
            send(seq, 15, 1);
            send(seq, 11, 1);
        }
        send(seq, 1, 1);
        bool finite = true, moved = false;
        // 40 blocks are 20480 samples. At 140 BPM a step, a quarter of a beat, lasts 4725 samples
        // at 44100, so a little over four steps are played.
        for (int block = 0; block < 40; ++block)
        {
            first.render(nullptr, nullptr, 512, nullptr);
            for (int port = 1; port <= seq->num_outputs; ++port)
                for (int i = 0; i < 512; ++i)
                {
                    finite = finite && isfinite(module_output(seq, port)[i]);
                    // Outputs 1 to 3 are left out because they can move without any note: output
                    // 2, for one, is high while the sequencer runs.
                    moved = moved || (port > 3 && module_output(seq, port)[i] != 0.0f);
                }
        }
        EXPECT_TRUE(finite) << c.type;
        EXPECT_TRUE(moved) << c.type; // pattern 3 sounds

        const std::string text = graph_state_text(first);
        EXPECT_NE(text.find(std::string(c.type) + " seq version"), std::string::npos) << text;
        EXPECT_NE(text.find("patterns          32\n"), std::string::npos) << c.type;
        EXPECT_EQ(text.find("songs             8\n") != std::string::npos, c.songs) << c.type;
        t_module *copy = nullptr;
        TestSynth second = make_graph(c.type, &copy);
        ASSERT_TRUE(
            second.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
        std::istringstream in(text);
        // The text is read at the root of a freshly built graph, so whatever matches below came
        // from the text and not from the messages sent above.
        module_read_state_unnamed(second.root(), &in);
        EXPECT_EQ(graph_state_text(second), text) << c.type;
        t_message reply{};
        // Asks the copy itself as well, since equal texts alone would not show that the pattern
        // number is in use.
        ASSERT_EQ(copy->get_parameter(copy, 10000, &reply), 0);
        EXPECT_EQ(reply.value.i, 3) << c.type;
    }
}
