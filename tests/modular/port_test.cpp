/*
 * Pins down how ports are joined into nets and how the poly helpers map voices to ports and port
 * numbers. A port carries a state and a pointer to the first node of its net, so the tests compare
 * states, sets of members or that shared pointer. Modules hang below a tree whose destructor frees
 * them, also when an ASSERT leaves a test early. Buffers exist only once a signal pool has been
 * assigned, which has to follow the connections.
 */
#include "modular/MidiEventList.h"
#include "modular/wires.h"
#include "platform/last_error.h"
#include "tests/modular/probe_module.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

namespace
{
// A root holding the modules of one test, freed as a whole.
struct Tree
{
    t_module *root = probe_new("root");
    ~Tree() { module_free(root); }
    t_module *add(const char *name, int n_in, int n_out)
    {
        t_module *m = probe_new(name, nullptr, n_in, n_out);
        module_append_child(root, m);
        return m;
    }
};

// Collecting into a set drops the node order, so comparisons say who belongs to a net but not in
// which order the nodes are linked.
std::set<t_port *> net_members(const t_port *port)
{
    std::set<t_port *> out;
    for (const t_net_node *node = port->net; node != nullptr; node = node->next)
        out.insert(node->port);
    return out;
}

// Puts a fresh port into one of the four states.
t_port *port_in_state(Tree &tree, int state)
{
    // Each call adds two new modules, so the two ports of a table row never start in the same net.
    // Otherwise a refusal could come from the rule against joining a net with itself instead of
    // from the states.
    t_module *m = tree.add("p", 1, 1);
    t_module *peer = tree.add("q", 1, 1);
    switch (state)
    {
        case PORT_FED_INPUT:
            module_connect(peer, 1, m, 1);
            return m->inputs[0];
        case PORT_DRIVING_OUTPUT:
            module_connect(m, 1, peer, 1);
            return m->outputs[0];
        case PORT_FREE_INPUT:
            return m->inputs[0];
        // Covers PORT_FREE_OUTPUT: the output is returned unconnected.
        default:
            return m->outputs[0];
    }
}
} // namespace

TEST(Ports, ConnectFollowsTheStateTable)
{
    const int F = -1; // refused
    struct Case
    {
        // In each accepted row the second port is free, and the only free second port that is
        // refused is an output offered to a fed input. Order matters: a driving output takes a
        // free output, but not the other way round. Joining two free inputs marks only the second
        // as fed, so the first can still be given a source.
        int a, b, result, a_after, b_after;
    } cases[] = {
        {PORT_FREE_OUTPUT, PORT_FREE_OUTPUT, 1, PORT_DRIVING_OUTPUT, PORT_DRIVING_OUTPUT},
        {PORT_FREE_OUTPUT, PORT_FREE_INPUT, 1, PORT_DRIVING_OUTPUT, PORT_FED_INPUT},
        {PORT_FREE_OUTPUT, PORT_DRIVING_OUTPUT, F, PORT_FREE_OUTPUT, PORT_DRIVING_OUTPUT},
        {PORT_FREE_OUTPUT, PORT_FED_INPUT, F, PORT_FREE_OUTPUT, PORT_FED_INPUT},
        {PORT_FREE_INPUT, PORT_FREE_OUTPUT, 1, PORT_FED_INPUT, PORT_DRIVING_OUTPUT},
        {PORT_FREE_INPUT, PORT_FREE_INPUT, 1, PORT_FREE_INPUT, PORT_FED_INPUT},
        {PORT_FREE_INPUT, PORT_DRIVING_OUTPUT, F, PORT_FREE_INPUT, PORT_DRIVING_OUTPUT},
        {PORT_FREE_INPUT, PORT_FED_INPUT, F, PORT_FREE_INPUT, PORT_FED_INPUT},
        {PORT_DRIVING_OUTPUT, PORT_FREE_OUTPUT, 1, PORT_DRIVING_OUTPUT, PORT_DRIVING_OUTPUT},
        {PORT_DRIVING_OUTPUT, PORT_FREE_INPUT, 1, PORT_DRIVING_OUTPUT, PORT_FED_INPUT},
        {PORT_DRIVING_OUTPUT, PORT_DRIVING_OUTPUT, F, PORT_DRIVING_OUTPUT, PORT_DRIVING_OUTPUT},
        {PORT_DRIVING_OUTPUT, PORT_FED_INPUT, F, PORT_DRIVING_OUTPUT, PORT_FED_INPUT},
        {PORT_FED_INPUT, PORT_FREE_OUTPUT, F, PORT_FED_INPUT, PORT_FREE_OUTPUT},
        {PORT_FED_INPUT, PORT_FREE_INPUT, 1, PORT_FED_INPUT, PORT_FED_INPUT},
        {PORT_FED_INPUT, PORT_DRIVING_OUTPUT, F, PORT_FED_INPUT, PORT_DRIVING_OUTPUT},
        {PORT_FED_INPUT, PORT_FED_INPUT, F, PORT_FED_INPUT, PORT_FED_INPUT},
    };
    for (const Case &c : cases)
    {
        Tree tree;
        t_port *a = port_in_state(tree, c.a);
        t_port *b = port_in_state(tree, c.b);
        // Both nets are recorded before the call, because a successful join merges them and the
        // old membership could no longer be read.
        const std::set<t_port *> a_net = net_members(a), b_net = net_members(b);
        EXPECT_EQ(port_connect(a, b), c.result) << c.a << " -> " << c.b;
        EXPECT_EQ(a->state, c.a_after) << c.a << " -> " << c.b;
        EXPECT_EQ(b->state, c.b_after) << c.a << " -> " << c.b;
        if (c.result == 1)
        {
            std::set<t_port *> joined = a_net;
            joined.insert(b_net.begin(), b_net.end());
            EXPECT_EQ(net_members(a), joined);
            for (t_port *p : joined)
                EXPECT_EQ(p->net, a->net); // every port points at the first node
        }
        else
        {
            // A refusal must leave both nets exactly as they were, not partly merged.
            EXPECT_EQ(net_members(a), a_net);
            EXPECT_EQ(net_members(b), b_net);
        }
    }
}

TEST(Ports, ANetIsNeverJoinedWithItself)
{
    Tree tree;
    t_module *m = tree.add("m", 2, 1);
    // By state alone two free outputs may be joined, so this refusal comes from the check for a
    // shared net.
    EXPECT_EQ(port_connect(m->outputs[0], m->outputs[0]), -1);
    ASSERT_EQ(port_connect(m->inputs[0], m->inputs[1]), 1);
    // After the first join input 2 is fed and input 1 still free, a pair the state table accepts.
    // Only their common net makes this fail.
    EXPECT_EQ(port_connect(m->inputs[1], m->inputs[0]), -1);
    EXPECT_EQ(port_connect(nullptr, m->inputs[0]), -1);
}

TEST(Ports, AnInputTakesOneNetAnOutputDrivesMany)
{
    Tree tree;
    t_module *s = tree.add("src", 0, 1);
    t_module *t = tree.add("other", 0, 1);
    t_module *d = tree.add("dst", 2, 0);
    ASSERT_EQ(module_connect(s, 1, d, 1), 1);
    EXPECT_EQ(module_connect(t, 1, d, 1), -1);
    EXPECT_EQ(t->outputs[0]->state, PORT_FREE_OUTPUT);
    EXPECT_EQ(net_members(s->outputs[0]), (std::set<t_port *>{s->outputs[0], d->inputs[0]}));
    // The source is already driving a net here. Adding another free input to it is allowed, which
    // is how one output reaches several inputs.
    ASSERT_EQ(module_connect(s, 1, d, 2), 1);
    EXPECT_TRUE(module_input_connected(d, 1));
    EXPECT_TRUE(module_input_connected(d, 2));
    EXPECT_TRUE(module_output_connected(s, 1));
    EXPECT_FALSE(module_output_connected(t, 1));
    // Port numbers start at 1, so for two inputs both 3 and 0 are out of range. They answer false
    // instead of being used as an index.
    EXPECT_FALSE(module_input_connected(d, 3));
    EXPECT_FALSE(module_input_connected(d, 0));
    EXPECT_FALSE(module_input_connected(nullptr, 1));

    t_signal_pool *pool = signal_pool_new(64);
    signal_pool_assign_tree(pool, tree.root);
    EXPECT_EQ(module_input_buffer(d, 1), module_output_buffer(s, 1));
    EXPECT_EQ(module_input_buffer(d, 2), module_output_buffer(s, 1));
    // The refused output kept its own net, so after assignment it must not share the buffer that s
    // writes.
    EXPECT_NE(module_output_buffer(s, 1), module_output_buffer(t, 1));
    signal_pool_free(pool);
}

TEST(Ports, ConnectionRangeErrorsLeaveTheLastErrorText)
{
    Tree tree;
    t_module *s = tree.add("osc", 1, 2);
    t_module *d = tree.add("vcf", 3, 1);
    EXPECT_EQ(module_connect(s, 3, d, 1), -1);
    EXPECT_EQ(last_error_text(),
              "can't connect osc output 3 to vcf input 1\nosc has only 2 output\n");
    // The text now holds only this failure. The message about output 3 was replaced, not extended.
    EXPECT_EQ(module_connect(s, 2, d, 4), -1);
    EXPECT_EQ(last_error_text(),
              "can't connect osc output 2 to vcf input 4\nvcf has only 3 input\n");
    for (t_port *p : {s->outputs[0], s->outputs[1], d->inputs[0], d->inputs[1], d->inputs[2]})
        EXPECT_EQ(p->net->next, nullptr);
    EXPECT_EQ(module_connect(s, 0, d, 1), -1); // refused, not read before the port array
}

namespace
{
// A master and its voices under the tree's root; voices are enslaved in the order created.
t_module *poly(Tree &tree, const char *name, int voices, int n_in, int n_out,
               std::vector<t_module *> *created = nullptr)
{
    t_module *master = tree.add(name, n_in, n_out);
    for (int k = 0; k < voices; ++k)
    {
        // Voices carry the name of their master, so an error text that says "g" can mean one of
        // g's voices.
        t_module *v = tree.add(name, n_in, n_out);
        // The created list runs oldest first, while the master's own slave list runs newest first.
        // The expectations below depend on keeping the two apart.
        module_enslave(master, v);
        if (created != nullptr)
            created->push_back(v);
    }
    return master;
}

bool joined(const t_port *a, const t_port *b)
{
    // Comparing pointers is enough, because the members of a net all point at the same first node.
    return a->net == b->net;
}
} // namespace

TEST(Ports, PolyConnectionPairsVoicesAndRefusesUnequalPolyphony)
{
    Tree tree;
    std::vector<t_module *> sv, dv;
    t_module *s = poly(tree, "s", 3, 0, 1, &sv);
    t_module *d = poly(tree, "d", 2, 1, 0, &dv);
    // Plants a known text, so the message checked below must have been set by the call under test.
    last_error_set("none");
    EXPECT_EQ(module_connect_poly(s, 1, d, 1), -1);
    EXPECT_EQ(last_error_text(),
              "Module connection failed: polyphony of source differs from destination.\n");
    // A result of -1 does not undo anything: the masters and the voice pairs made before the
    // shorter list ran out stay connected.
    EXPECT_TRUE(joined(s->outputs[0], d->inputs[0]));
    // Slave lists run newest first: the last two voices of each side were paired.
    EXPECT_TRUE(joined(sv[2]->outputs[0], dv[1]->inputs[0]));
    EXPECT_TRUE(joined(sv[1]->outputs[0], dv[0]->inputs[0]));
    // Three source voices meet two destination voices, so the oldest source voice finds no partner
    // and stays free.
    EXPECT_EQ(sv[0]->outputs[0]->state, PORT_FREE_OUTPUT);

    std::vector<t_module *> ev, fv;
    t_module *e = poly(tree, "e", 2, 0, 1, &ev);
    t_module *f = poly(tree, "f", 2, 1, 0, &fv);
    EXPECT_EQ(module_connect_poly(e, 1, f, 1), 1);
    EXPECT_TRUE(joined(ev[0]->outputs[0], fv[0]->inputs[0]));
    EXPECT_TRUE(joined(ev[1]->outputs[0], fv[1]->inputs[0]));
}

TEST(Ports, PolyConnectionFromAMonoSourceFeedsEveryVoice)
{
    Tree tree;
    std::vector<t_module *> dv;
    t_module *s = tree.add("s", 0, 1);
    t_module *d = poly(tree, "d", 2, 1, 0, &dv);
    EXPECT_EQ(module_connect_poly(s, 1, d, 1), 1);
    // The source has no voices of its own, so its single output takes both destination voices into
    // one net.
    for (t_module *v : dv)
        EXPECT_TRUE(joined(s->outputs[0], v->inputs[0]));

    // A polyphonic source into a mono destination connects only the masters.
    std::vector<t_module *> pv;
    t_module *p = poly(tree, "p", 2, 0, 1, &pv);
    t_module *q = tree.add("q", 1, 0);
    // Two voices against none is not treated as unequal polyphony, unlike three against two: the
    // call succeeds and leaves the source voices free.
    EXPECT_EQ(module_connect_poly(p, 1, q, 1), 1);
    EXPECT_TRUE(joined(p->outputs[0], q->inputs[0]));
    EXPECT_EQ(pv[0]->outputs[0]->state, PORT_FREE_OUTPUT);

    // A failing last pair of equal lists keeps the pair's own message.
    std::vector<t_module *> gv, hv;
    t_module *g = poly(tree, "g", 1, 0, 1, &gv);
    t_module *h = poly(tree, "h", 1, 1, 0, &hv);
    // Takes the ports away from the voice only. The masters still connect, and the failure falls
    // on the last voice pair. Both lists end together, so the polyphony message does not replace
    // the message of that pair.
    module_set_port_counts(gv[0], 0, 0);
    EXPECT_EQ(module_connect_poly(g, 1, h, 1), -1);
    EXPECT_EQ(last_error_text(), "can't connect g output 1 to h input 1\ng has only 0 output\n");
}

TEST(Ports, PolyToMonoAndMonoToPolyStepThroughPortNumbers)
{
    Tree tree;
    std::vector<t_module *> sv;
    t_module *s = poly(tree, "s", 2, 0, 1, &sv);
    t_module *mix = tree.add("mix", 6, 0);
    // Starts at input 1 and steps by 2: the master takes 1, then the voices take 3 and 5 in the
    // order they were enslaved. Input 2 is stepped over and stays free.
    EXPECT_EQ(module_connect_poly_to_mono(s, 1, mix, 1, 2), 1);
    EXPECT_TRUE(joined(s->outputs[0], mix->inputs[0]));
    EXPECT_TRUE(joined(sv[0]->outputs[0], mix->inputs[2])); // A, enslaved first
    EXPECT_TRUE(joined(sv[1]->outputs[0], mix->inputs[4])); // B
    EXPECT_FALSE(module_input_connected(mix, 2));

    std::vector<t_module *> tv;
    t_module *split = tree.add("split", 0, 3);
    t_module *t = poly(tree, "t", 2, 1, 0, &tv);
    // The same stepping on the source side: output 1 goes to the master, and outputs 2 and 3 go to
    // its voices, oldest first.
    EXPECT_EQ(module_connect_mono_to_poly(split, 1, 1, t, 1), 1);
    EXPECT_TRUE(joined(split->outputs[0], t->inputs[0]));
    EXPECT_TRUE(joined(split->outputs[1], tv[0]->inputs[0]));
    EXPECT_TRUE(joined(split->outputs[2], tv[1]->inputs[0]));

    std::vector<t_module *> uv;
    t_module *u = poly(tree, "u", 2, 0, 1, &uv);
    t_module *small = tree.add("small", 3, 0);
    // The steps are 1, 3 and 5, and only the last lies beyond the three inputs. The call reports
    // failure but keeps the connections to 1 and 3.
    EXPECT_EQ(module_connect_poly_to_mono(u, 1, small, 1, 2), -1);
    EXPECT_EQ(last_error_text(),
              "can't connect u output 1 to small input 5\nsmall has only 3 input\n");
    EXPECT_TRUE(joined(uv[0]->outputs[0], small->inputs[2]));
}

// Port numbers past the int range (a script's step) are refused, not wrapped around.
TEST(Ports, StepsBeyondThePortNumberRangeAreRefused)
{
    Tree tree;
    std::vector<t_module *> sv;
    t_module *s = poly(tree, "s", 2, 0, 1, &sv);
    t_module *mix = tree.add("mix", 3, 1);
    // The master takes input 3, and the next number would be 3 + INT_MAX, which an int can't hold.
    // The first voice is refused and the master's connection stays.
    EXPECT_EQ(module_connect_poly_to_mono(s, 1, mix, 3, INT_MAX), -1);
    EXPECT_TRUE(module_input_connected(mix, 3));
    EXPECT_FALSE(module_input_connected(mix, 1));
    // The lower end of the range: 2 + INT_MIN still fits an int but is far below the first port
    // number.
    EXPECT_EQ(module_connect_poly_to_mono(s, 1, mix, 2, INT_MIN), -1);

    std::vector<t_module *> tv;
    t_module *t = poly(tree, "t", 2, 1, 0, &tv);
    // Output 1 plus INT_MAX is just one past the largest int. The master is fed before that step
    // is tried, and neither voice is.
    EXPECT_EQ(module_connect_mono_to_poly(mix, 1, INT_MAX, t, 1), -1);
    EXPECT_TRUE(module_input_connected(t, 1));
    EXPECT_FALSE(module_input_connected(tv[0], 1));
    EXPECT_FALSE(module_input_connected(tv[1], 1));
}
