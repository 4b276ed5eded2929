// A wave-guide network built by hand the way the builders do it: cylinders first, then
// junctions, endings, inputs and outputs; stepped in the network's order and freed through
// free_resonator_network.
#pragma once

#include "modules/wave_guide/wave_guide_elements.h"

#include <initializer_list>
#include <stdlib.h>
#include <string.h>
#include <utility>

namespace wave_guide_fixture
{
struct Network
{
    t_resonator r{};
    bool ok = true; // every creation and binding so far succeeded

    explicit Network(int cylinders, int nodes = 0, int endings = 0, int inputs = 0, int outputs = 0)
    {
        r.sample_rate = 44100.0f;
        r.cylinders = (t_cylinder *)calloc((size_t)cylinders, sizeof(t_cylinder));
        r.cylinder_count = cylinders;
        r.nodes = nodes ? (t_node *)calloc((size_t)nodes, sizeof(t_node)) : nullptr;
        r.node_count = nodes;
        r.endings = endings ? (t_ending *)calloc((size_t)endings, sizeof(t_ending)) : nullptr;
        r.ending_count = endings;
        r.inputs = inputs ? (t_wg_input *)calloc((size_t)inputs, sizeof(t_wg_input)) : nullptr;
        r.input_count = inputs;
        r.outputs = outputs ? (t_wg_output *)calloc((size_t)outputs, sizeof(t_wg_output)) : nullptr;
        r.output_count = outputs;
        for (int i = 0; i < cylinders; ++i)
            r.cylinders[i].free = cylinder_free;
        for (int i = 0; i < nodes; ++i)
            r.nodes[i].free = node_free;
        for (int i = 0; i < endings; ++i)
            r.endings[i].free = ending_free;
        for (int i = 0; i < inputs; ++i)
            r.inputs[i].free = input_element_free;
        for (int i = 0; i < outputs; ++i)
            r.outputs[i].free = output_element_free;
    }
    ~Network() { free_resonator_network(&r); }

    t_cylinder &tube(int i, const char *name, float radius, float length, int kind = 0)
    {
        t_cylinder &c = r.cylinders[i];
        c.name = strdup(name);
        c.kind = kind;
        c.radius_left = c.radius_right = radius;
        c.length = length;
        c.step = kind == 0 ? cylinder_apply_loss : pipes_chimneys_flute_no_op;
        ok = (kind == 0 ? create_cylinder(&r, &c) : create_chimney(&r, &c)) == 0 && ok;
        return c;
    }
    t_node &node(int i, std::initializer_list<std::pair<const char *, int>> branches)
    {
        t_node &n = r.nodes[i];
        n.bind = create_node;
        n.branch_count = (int32_t)branches.size();
        n.branches = (t_node_branch *)calloc(branches.size(), sizeof(t_node_branch));
        int k = 0;
        for (const auto &b : branches)
        {
            n.branches[k].name = strdup(b.first);
            n.branches[k].orientation = b.second;
            (b.second == 0 ? n.left_count : n.right_count)++;
            ++k;
        }
        return n;
    }
    t_ending &ending(int i, const char *name, int side, bool open)
    {
        t_ending &e = r.endings[i];
        e.name = strdup(name);
        e.side = side;
        e.kind = open ? 0 : 1;
        e.step = open ? ending_reflect : delay_node_feedback_step;
        ok = (open ? bind_radiating_ending(&e, &r) : bind_ending(&e, &r)) == 0 && ok;
        return e;
    }
    t_wg_input &input(int i, const char *name, int side, int kind = 0)
    {
        t_wg_input &in = r.inputs[i];
        in.name = strdup(name);
        in.side = side;
        in.kind = kind;
        in.step = input_inject;
        ok = (bind_input(&in, &r)) == 0 && ok;
        return in;
    }
    t_wg_output &output(int i, const char *name, int side, bool pressure)
    {
        t_wg_output &o = r.outputs[i];
        o.name = strdup(name);
        o.side = side;
        o.step = pressure ? output_read : delay_node_read_step;
        ok = (bind_output(&o, &r)) == 0 && ok;
        return o;
    }
    // One sample in the network's order; returns output 0's sample.
    float step(float x)
    {
        for (int i = 0; i < r.cylinder_count; ++i)
            r.cylinders[i].step(&r.cylinders[i], r.loss);
        for (int i = 0; i < r.input_count; ++i)
            r.inputs[i].step(&r.inputs[i], x);
        for (int i = 0; i < r.node_count; ++i)
            r.nodes[i].step(&r.nodes[i]);
        for (int i = 0; i < r.ending_count; ++i)
            r.endings[i].step(&r.endings[i]);
        float y = 0.0f;
        for (int i = 0; i < r.output_count; ++i)
            y = i == 0 ? r.outputs[i].step(&r.outputs[i]) : y;
        return y;
    }
};
} // namespace wave_guide_fixture
