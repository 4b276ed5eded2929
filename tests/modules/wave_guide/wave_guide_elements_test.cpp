#include "tests/modules/wave_guide/wave_guide_network.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

using wave_guide_fixture::Network;

TEST(WaveGuideLine, CellsFormARingWithTheEndPositions)
{
    t_chained_list_float *line = create_chained_list_float(6);
    ASSERT_NE(nullptr, line);
    EXPECT_EQ(&line->cells[0], line->first);
    EXPECT_EQ(&line->cells[5], line->last);
    EXPECT_EQ(&line->cells[3], line->middle);
    EXPECT_EQ(&line->cells[2], line->before_middle);
    EXPECT_EQ(&line->cells[0], line->cells[5].next);
    EXPECT_EQ(&line->cells[5], line->cells[0].prev);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(0.0f, line->cells[i].value);
    EXPECT_EQ(0, free_chained_list_float(line));
}

TEST(WaveGuideCylinder, CellCountsFollowLengthAndRate)
{
    struct Case
    {
        float length;
        int kind;
        int cells;
    } cases[] = {{0.3f, 0, 78}, {0.01f, 0, 4}, {0.005f, 0, 2}, {0.005f, 1, 4}, {0.3f, 1, 78}};
    for (const Case &c : cases)
    {
        Network n(1);
        t_cylinder &t = n.tube(0, "t", 0.01f, c.length, c.kind);
        EXPECT_EQ(c.cells, (c.kind == 0 ? t.line : t.chimney_open)->count) << c.length;
        if (c.kind == 1)
        {
            EXPECT_EQ(c.cells, t.chimney_closed->count);
            EXPECT_EQ(nullptr, t.line);
        }
    }
}

TEST(WaveGuideCylinder, ImpulseAtLeftEndReachesRightEndAfterOneWayDelay)
{
    Network n(1, 0, 0, 1, 1);
    n.tube(0, "p", 0.01f, 0.3f);
    n.r.loss = 1.0f;
    n.input(0, "p", 0);
    n.output(0, "p", 1, false); // the wave arriving at the right end, read without an ending
    // delay_node_read_step reads what the right end writes; listen at the right end's read cell
    t_wg_output &o = n.r.outputs[0];
    ASSERT_TRUE(n.ok);
    int arrival = -1;
    for (int i = 0; i < 100; ++i)
    {
        const float arriving = o.read->value;
        n.step(i == 0 ? 1.0f : 0.0f);
        if (arriving != 0.0f && arrival < 0)
            arrival = i;
    }
    EXPECT_EQ(38, arrival);
}

TEST(WaveGuideEnding, ClosedReflects099AndOpenInvertsAConstant)
{
    {
        Network n(1, 0, 1, 1, 0);
        n.tube(0, "p", 0.01f, 0.3f);
        n.r.loss = 1.0f;
        t_ending &e = n.ending(0, "p", 1, false);
        n.input(0, "p", 0);
        ASSERT_TRUE(n.ok);
        float reflected = 0.0f;
        for (int i = 0; i < 80 && reflected == 0.0f; ++i)
        {
            n.step(i == 0 ? 1.0f : 0.0f);
            reflected = e.write->next->value; // the cell the ending just wrote
        }
        EXPECT_FLOAT_EQ(0.99f, reflected);
    }
    {
        Network n(1, 0, 1);
        n.tube(0, "p", 0.01f, 0.3f);
        t_ending &e = n.ending(0, "p", 1, true);
        float y = 0.0f;
        for (int i = 0; i < 20000; ++i)
        {
            e.read->value = 0.5f;
            t_cell_float *w = e.write;
            e.step(&e);
            y = w->value;
        }
        EXPECT_NEAR(-0.5f, y, 1e-5f);
    }
}

TEST(WaveGuideOutput, PressureAtAnInputEndWithoutJunctionIsTheInput)
{
    Network n(1, 0, 1, 1, 1);
    n.tube(0, "p", 0.02f, 0.3f);
    n.r.loss = 0.9f;
    n.ending(0, "p", 1, true);
    n.input(0, "p", 0);
    n.output(0, "p", 0, true);
    ASSERT_TRUE(n.ok);
    for (int i = 0; i < 300; ++i)
    {
        const float x = (float)((i * 7919) % 23) / 23.0f - 0.5f;
        EXPECT_NEAR(x, n.step(x), 1e-6f) << i;
    }
}

TEST(WaveGuideJunction, TwoPortBetweenEqualRadiiPassesBothWaves)
{
    Network n(2, 1);
    n.tube(0, "a", 0.01f, 0.1f);
    n.tube(1, "b", 0.01f, 0.1f);
    t_node &j = n.node(0, {{"a", 0}, {"b", 1}});
    ASSERT_EQ(0, j.bind(&n.r, &j));
    EXPECT_EQ(1, j.mode);
    EXPECT_EQ(node_two_port, j.step);
    EXPECT_EQ(0.0f, j.k);
    EXPECT_EQ(nullptr, j.chimney_name);
    j.left_read->value = 0.25f;
    j.right_read->value = -0.75f;
    t_cell_float *lw = j.left_write, *rw = j.right_write;
    j.step(&j);
    EXPECT_EQ(-0.75f, lw->value);
    EXPECT_EQ(0.25f, rw->value);
}

TEST(WaveGuideJunction, TwoPortReflectionFromAreas)
{
    Network n(2, 1);
    n.tube(0, "a", 0.02f, 0.1f);
    n.tube(1, "b", 0.01f, 0.1f);
    t_node &j = n.node(0, {{"a", 0}, {"b", 1}});
    ASSERT_EQ(0, j.bind(&n.r, &j));
    EXPECT_NEAR(0.6f, j.k, 1e-6f);
}

TEST(WaveGuideJunction, BindInputInstallsTheStepOfModeAndKind)
{
    struct Case
    {
        int three_branches; // an N-port instead of a two-port
        int kind;
        void (*expected)(t_node *);
    } cases[] = {{0, 0, node_two_port_pressure_input},
                 {0, 1, node_two_port_flow_input},
                 {1, 0, node_scatter_pressure_input},
                 {1, 1, node_scatter_flow_input},
                 {1, 5, node_scatter}};
    for (const Case &c : cases)
    {
        Network n(3, 1, 0, 1);
        n.tube(0, "a", 0.01f, 0.1f);
        n.tube(1, "b", 0.02f, 0.1f);
        n.tube(2, "c", 0.01f, 0.1f);
        t_node &j = c.three_branches ? n.node(0, {{"a", 0}, {"b", 1}, {"c", 1}})
                                     : n.node(0, {{"a", 0}, {"b", 1}});
        ASSERT_EQ(0, j.bind(&n.r, &j));
        t_wg_input &in = n.input(0, "a", 1, c.kind);
        EXPECT_TRUE(n.ok);
        EXPECT_EQ(c.expected, j.step) << c.three_branches << " " << c.kind;
        EXPECT_EQ(wave_element_set_gain, in.step);
        EXPECT_EQ(&j, in.node);
        if (c.kind == 1)
        {
            EXPECT_FLOAT_EQ(1.0f / (in.impedance * j.admittance_sum), j.flow_scale);
        }
    }
}

TEST(WaveGuideJunction, ScatterConstantsAddUpToTwo)
{
    Network n(3, 1);
    n.tube(0, "a", 0.01f, 0.1f);
    n.tube(1, "b", 0.01f, 0.1f);
    n.tube(2, "c", 0.01f, 0.1f);
    t_node &j = n.node(0, {{"a", 0}, {"b", 1}, {"c", 1}});
    ASSERT_EQ(0, j.bind(&n.r, &j));
    EXPECT_EQ(0, j.mode);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(2.0f / 3.0f, j.branches[i].scatter, 1e-6f);
}

TEST(WaveGuideJunction, ChimneyJunctionKeepsTheChimneyName)
{
    Network n(3, 1);
    n.tube(0, "tube_1", 0.01f, 0.1f);
    n.tube(1, "chimney_1", 0.004f, 0.005f, 1);
    n.tube(2, "tube_2", 0.01f, 0.1f);
    t_node &j = n.node(0, {{"tube_1", 0}, {"chimney_1", 1}, {"tube_2", 1}});
    ASSERT_EQ(0, j.bind(&n.r, &j));
    EXPECT_EQ(2, j.mode);
    EXPECT_EQ(node_chimney, j.step);
    ASSERT_NE(nullptr, j.chimney_name);
    EXPECT_STREQ("chimney_1", j.chimney_name);
    EXPECT_EQ(j.area_full, j.area_open);
    EXPECT_EQ(0.0f, j.area_closed);
    EXPECT_NEAR(2.0f, j.coef_left + j.coef_right + j.coef_open, 1e-6f);
    EXPECT_EQ(&j, n.r.cylinders[1].node_left);
    EXPECT_EQ(&j, n.r.cylinders[0].node_right);
    EXPECT_EQ(&j, n.r.cylinders[2].node_left);
}

TEST(WaveGuideJunction, UnmatchedNamesAndMisfitBranchesFailCleanly)
{
    {
        Network n(2, 1);
        n.tube(0, "a", 0.01f, 0.1f);
        n.tube(1, "b", 0.01f, 0.1f);
        t_node &j = n.node(0, {{"a", 0}, {"nothing", 1}});
        EXPECT_EQ(-1, j.bind(&n.r, &j));
    }
    {
        Network n(2, 1);
        n.tube(0, "a", 0.01f, 0.1f);
        n.tube(1, "chimney", 0.01f, 0.1f, 1);
        t_node &j = n.node(0, {{"a", 0}, {"chimney", 1}}); // no tube on the right
        EXPECT_EQ(-1, j.bind(&n.r, &j));
    }
    {
        Network n(1, 0, 1, 1, 1);
        n.tube(0, "a", 0.01f, 0.1f);
        n.r.endings[0].name = strdup("b");
        n.r.inputs[0].name = strdup("b");
        n.r.outputs[0].name = strdup("b");
        EXPECT_EQ(-1, bind_ending(&n.r.endings[0], &n.r));
        EXPECT_EQ(-1, bind_radiating_ending(&n.r.endings[0], &n.r));
        EXPECT_EQ(-1, bind_input(&n.r.inputs[0], &n.r));
        EXPECT_EQ(-1, bind_output(&n.r.outputs[0], &n.r));
    }
}
