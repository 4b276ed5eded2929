// Builder helpers of the network modules: element arrays, cylinders named "init" and their number,
// two-port junctions, endings, inputs and outputs, and the linking of rows to their pipes.
#include "modules/wave_guide/waveguide_module.h"
#include "platform/text_scan.h"

#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

bool waveguide_dimensions_valid(float sample_rate, float radius, float length)
{
    // The comparisons are negated so that a NaN fails them too, along with a zero or negative
    // radius; a length of 0 passes.
    if (!(radius > 0.0f) || !isfinite(radius) || !(length >= 0.0f) || !isfinite(length))
        return false;
    // The cell estimate for the bore: at 44100 Hz a length of 1 gives about 128.4. A product that
    // overflows to infinity, or a NaN sample rate, fails the comparison and is turned away before
    // anything is allocated.
    const float n = 0.0029108692f * sample_rate * length;
    return n < (float)(INT_MAX / 2 - 1);
}

// Cylinders are stored under index + 1, and junctions, endings, inputs and outputs ask for them by
// the same rule, so index 0 is "init1" throughout. The caller owns the text, which is null when
// strdup fails.
char *waveguide_cylinder_name(int number)
{
    char name[24];
    text_printf(name, sizeof name, "init%d", number);
    return strdup(name);
}

// Counts are stored before the arrays exist, and on failure the arrays that were obtained stay in
// the network for its teardown. The zeroes from calloc matter: an element not built yet has a null
// name and line. At least one cylinder is expected, since a null cylinder array counts as failure
// whatever its count.
int waveguide_allocate(t_resonator *network, int cylinders, int nodes, int endings, int inputs,
                       int outputs)
{
    network->cylinder_count = cylinders;
    network->node_count = nodes;
    network->ending_count = endings;
    network->input_count = inputs;
    network->output_count = outputs;
    network->cylinders = (t_cylinder *)calloc((size_t)cylinders, sizeof(t_cylinder));
    network->nodes = nodes > 0 ? (t_node *)calloc((size_t)nodes, sizeof(t_node)) : nullptr;
    network->endings =
        endings > 0 ? (t_ending *)calloc((size_t)endings, sizeof(t_ending)) : nullptr;
    network->inputs =
        inputs > 0 ? (t_wg_input *)calloc((size_t)inputs, sizeof(t_wg_input)) : nullptr;
    network->outputs =
        outputs > 0 ? (t_wg_output *)calloc((size_t)outputs, sizeof(t_wg_output)) : nullptr;
    network->input_samples =
        inputs > 0 ? (const float **)calloc((size_t)inputs, sizeof(float *)) : nullptr;
    network->output_samples =
        outputs > 0 ? (float **)calloc((size_t)outputs, sizeof(float *)) : nullptr;
    // Every element can be freed from here on, whether or not it gets built.
    for (int i = 0; network->cylinders != nullptr && i < cylinders; ++i)
        network->cylinders[i].free = cylinder_free;
    for (int i = 0; network->nodes != nullptr && i < nodes; ++i)
        network->nodes[i].free = node_free;
    for (int i = 0; network->endings != nullptr && i < endings; ++i)
        network->endings[i].free = ending_free;
    for (int i = 0; network->inputs != nullptr && i < inputs; ++i)
        network->inputs[i].free = input_element_free;
    for (int i = 0; network->outputs != nullptr && i < outputs; ++i)
        network->outputs[i].free = output_element_free;
    if (network->cylinders == nullptr || (nodes > 0 && network->nodes == nullptr) ||
        (endings > 0 && network->endings == nullptr) ||
        (inputs > 0 && network->inputs == nullptr) ||
        (outputs > 0 && network->outputs == nullptr) ||
        (inputs > 0 && network->input_samples == nullptr) ||
        (outputs > 0 && network->output_samples == nullptr))
        return -1;
    return 0;
}

// Makes a tube of equal radius at both ends. Cylinders have to be added before the elements that
// name them, because binding fails on a name that matches no cylinder.
int waveguide_add_cylinder(t_resonator *network, int index, float radius, float length)
{
    t_cylinder *c = &network->cylinders[index];
    c->step = cylinder_apply_loss;
    c->free = cylinder_free;
    c->name = waveguide_cylinder_name(index + 1);
    c->kind = 0;
    c->radius_left = c->radius_right = radius;
    c->length = length;
    if (c->name == nullptr)
        return -1;
    return create_cylinder(network, c);
}

// Joins the right end of cylinder `left` to the left end of cylinder `right`, both given as
// 0-based indices: left 0 and right 1 make "init1" run into "init2". The branch order and
// orientations express that direction, so swapping them turns the junction round.
int waveguide_add_two_port(t_resonator *network, int index, int left, int right)
{
    t_node *n = &network->nodes[index];
    n->bind = create_node;
    n->free = node_free;
    n->branches = (t_node_branch *)calloc(2, sizeof(t_node_branch));
    if (n->branches == nullptr)
        return -1;
    n->branch_count = 2;
    n->left_count = n->right_count = 1;
    n->branches[0].name = waveguide_cylinder_name(left + 1);
    n->branches[0].orientation = 0;
    n->branches[1].name = waveguide_cylinder_name(right + 1);
    n->branches[1].orientation = 1;
    return n->bind(network, n);
}

int waveguide_add_ending(t_resonator *network, int index, int cylinder, int side, int open)
{
    t_ending *e = &network->endings[index];
    e->name = waveguide_cylinder_name(cylinder + 1);
    e->side = side;
    e->free = ending_free;
    e->kind = open ? 0 : 1;
    // Kind, step and binding must agree: ending_reflect filters with coef_a and coef_b, while the
    // closed step uses neither.
    e->step = open ? ending_reflect : delay_node_feedback_step;
    return open ? bind_radiating_ending(e, network) : bind_ending(e, network);
}

int waveguide_add_input(t_resonator *network, int index, int cylinder, int side, int kind)
{
    t_wg_input *in = &network->inputs[index];
    in->name = waveguide_cylinder_name(cylinder + 1);
    in->side = side;
    in->kind = kind;
    in->step = input_inject;
    in->free = input_element_free;
    return bind_input(in, network);
}

// The step decides what is heard: output_read adds the two waves at the chosen end,
// delay_node_read_step returns just the one in the write cell.
int waveguide_add_output(t_resonator *network, int index, int cylinder, int side,
                         float (*step)(t_wg_output *))
{
    t_wg_output *out = &network->outputs[index];
    out->name = waveguide_cylinder_name(cylinder + 1);
    out->side = side;
    out->step = step;
    out->free = output_element_free;
    return bind_output(out, network);
}

void link_resonator_elements(t_resonator *network)
{
    for (int32_t i = 0; i < network->row_count; ++i)
    {
        t_resonator_row *row = &network->rows[i];
        row->index = i + 1;
        // Cleared first, so a row skipped below does not keep a pipe or ending from an earlier
        // linking.
        row->pipe = nullptr;
        row->ending = nullptr;
        if (row->junction_count == 0)
            continue;
        const char *name = row->names != nullptr ? row->names->name : row->pipe_name;
        t_cylinder *pipe = find_cylinder(network, name);
        if (pipe == nullptr || pipe->line == nullptr)
            continue;
        row->pipe = pipe;
        row->cell_count = pipe->line->count;
        row->first = pipe->line->first;
        // These are copies, not live cursors: cylinder_apply_loss moves the line's `last` and
        // `before_middle` back one cell per sample, so the row holds the positions as they stood
        // at linking.
        row->read = pipe->line->last;
        row->right_read = pipe->line->before_middle;
        // The first ending with the pipe's name wins; its side is not compared.
        for (int32_t e = 0; e < network->ending_count; ++e)
            if (network->endings[e].name != nullptr && strcmp(network->endings[e].name, name) == 0)
            {
                row->ending = &network->endings[e];
                break;
            }
    }
}
