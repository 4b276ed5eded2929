// Wave-guide elements: delay lines, their creation and binding, the per-sample steps and the
// frees. Every position an element holds moves one cell back after each step that used it.
#include "modules/wave_guide/wave_guide_elements.h"

#include "platform/debug_trace.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace
{
// The sound speed pair and the admittance and impedance pair are reciprocals of each other, so a
// change to one value has to be carried into its partners, or delays, junctions and radiation
// would assume different air.
const float INVERSE_SOUND_SPEED = 0.0029108692f; // s/m
const float SOUND_SPEED = 343.54f;
const float CYLINDER_ADMITTANCE = 0.0076206373f; // pi / (rho c)
const float INPUT_ADMITTANCE = 0.0076206378f;    // the same, one bit apart, for inputs
const float IMPEDANCE_FACTOR = 131.22261f;       // rho c / pi
const float PI_F = 3.1415927f;
} // namespace

// Builds a ring in one block of cells, all zero, so the line starts silent. A count of zero or
// less skips the second malloc and takes the same failure path, which frees the record and returns
// null.
t_chained_list_float *create_chained_list_float(int32_t count)
{
    t_chained_list_float *line = (t_chained_list_float *)malloc(sizeof(t_chained_list_float));
    if (line == nullptr)
    {
        fputs("create_chained_list_float(): Can't allocate memory for a t_chained_list_float "
              "structure \n",
              stderr);
        return nullptr;
    }
    t_cell_float *cells =
        count > 0 ? (t_cell_float *)malloc(sizeof(t_cell_float) * (size_t)count) : nullptr;
    if (cells == nullptr)
    {
        fputs("create_chained_list_float(): Can't allocate memory for t_cell_float structures \n",
              stderr);
        free(line);
        return nullptr;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        cells[i].value = 0.0f;
        // The ends wrap round: the last cell's next is cell 0 and cell 0's prev is the last one.
        // Positions can therefore step back forever without a bounds test.
        cells[i].next = &cells[i + 1 < count ? i + 1 : 0];
        cells[i].prev = &cells[i > 0 ? i - 1 : count - 1];
    }
    line->count = count;
    line->cells = cells;
    // Two read and write pairs, half a ring apart, each with the write cell just after the read
    // cell. With 10 cells the left end reads cell 9 and writes cell 0, and the right end reads
    // cell 4 and writes cell 5.
    line->first = &cells[0];
    line->last = &cells[count - 1];
    line->middle = &cells[count / 2];
    line->before_middle = &cells[(count / 2 + count - 1) % count];
    return line;
}

// The line must not be null, since its cells pointer is read first; cylinder_free tests for that
// before calling.
int free_chained_list_float(t_chained_list_float *line)
{
    free(line->cells);
    free(line);
    return 0;
}

// Returns the first match as a pointer into the network's own array, which callers keep in
// branches and must not free. A null name gives null without a trace line.
t_cylinder *find_cylinder(t_resonator *network, const char *name)
{
    if (name == nullptr)
        return nullptr;
    for (int32_t i = 0; i < network->cylinder_count; ++i)
        if (network->cylinders[i].name != nullptr && strcmp(network->cylinders[i].name, name) == 0)
            return &network->cylinders[i];
    debug_trace(__FILE__, __LINE__, "wave guide: no cylinder named %s\n", name);
    return nullptr;
}

// Cells of a section: twice its one-way delay in samples, plus two.
static int32_t cylinder_cell_count(const t_resonator *network, const t_cylinder *cylinder)
{
    // The cast drops the fraction: at 44100 Hz a length of 0.5 m gives 64.18, so n is 64 and the
    // ring has 130 cells. The count is even, which puts the two ends exactly half a ring apart,
    // and a very short section still gets 2 cells.
    const int32_t n = (int32_t)(INVERSE_SOUND_SPEED * network->sample_rate * cylinder->length);
    return 2 * n + 2;
}

int create_cylinder(t_resonator *network, t_cylinder *cylinder)
{
    const int32_t count = cylinder_cell_count(network, cylinder);
    debug_trace(__FILE__, __LINE__, "wave guide: cylinder %s, %d cells\n", cylinder->name, count);
    cylinder->line = create_chained_list_float(count);
    if (cylinder->line == nullptr)
        return -1;
    // The left radius serves both ends, as the bore is uniform. create_node sums these
    // admittances, so the cylinders have to be created before the nodes.
    const float admittance = cylinder->radius_left * cylinder->radius_left * CYLINDER_ADMITTANCE;
    cylinder->admittance_left = admittance;
    cylinder->admittance_right = admittance;
    return 0;
}

int create_chimney(t_resonator *network, t_cylinder *cylinder)
{
    int32_t count = cylinder_cell_count(network, cylinder);
    // In a 2-cell ring, last and middle are the same cell, so link_node_branches would start the
    // near read and the far position together. With 4 cells they are cells 3 and 2.
    if (count == 2)
        count = 4;
    debug_trace(__FILE__, __LINE__, "wave guide: chimney %s, %d cells\n", cylinder->name, count);
    cylinder->chimney_open = create_chained_list_float(count);
    cylinder->chimney_closed = create_chained_list_float(count);
    // If only one ring could be made, it stays attached to the cylinder, and cylinder_free
    // releases it.
    return cylinder->chimney_open != nullptr && cylinder->chimney_closed != nullptr ? 0 : -1;
}

// Sound speed over radius, per sample. A radius of 0.01 m at 44100 Hz gives about 0.779, from
// which the callers get coef_a = -0.779 / 2.779 = -0.280 and coef_b = -1.221 / 2.779 = -0.439.
static float radiation_pulsatance(float radius, float sample_rate)
{
    return (SOUND_SPEED / radius) * (1.0f / sample_rate);
}

// Chooses the node's mode: 2 if a branch names a cylinder of kind 1, 1 for one left and one right
// neighbour, otherwise 0. It overwrites node->step, so it has to run before bind_input, which may
// replace that step with an input variant.
int create_node(t_resonator *network, t_node *node)
{
    node->mode = 0;
    for (int32_t i = 0; i < node->branch_count; ++i)
    {
        const t_cylinder *c = find_cylinder(network, node->branches[i].name);
        if (c == nullptr)
            return -1;
        if (c->kind == 1)
        {
            node->mode = 2;
            // Releases the previous name first, so that a second chimney among the branches
            // replaces it without a leak.
            free(node->chimney_name);
            node->chimney_name = strdup(node->branches[i].name);
        }
    }
    if (node->mode == 2)
        return link_node_branches(network, node);
    node->chimney_name = nullptr;
    float sum = 0.0f;
    for (int32_t i = 0; i < node->branch_count; ++i)
    {
        t_node_branch *b = &node->branches[i];
        t_cylinder *c = find_cylinder(network, b->name);
        if (c->line == nullptr)
            return -1;
        // Orientation 0 means the node sits at this cylinder's right end, orientation 1 at its
        // left end. Other values are skipped here and again in the scatter loop, because their
        // cylinder pointer is not set.
        if (b->orientation == 0)
        {
            c->node_right = node;
            b->write = c->line->middle;
            b->read = c->line->before_middle;
            sum += c->admittance_right;
        }
        else if (b->orientation == 1)
        {
            c->node_left = node;
            b->write = c->line->first;
            b->read = c->line->last;
            sum += c->admittance_left;
        }
        else
            continue;
        b->cylinder = c;
        b->line = c->line;
    }
    node->step = node->branch_count > 0 ? node_scatter : node_no_op;
    node->left_read = node->left_write = node->right_read = node->right_write = nullptr;
    node->admittance_sum = sum;
    node->admittance_inverse = 1.0f / sum;
    for (int32_t i = 0; i < node->branch_count; ++i)
    {
        t_node_branch *b = &node->branches[i];
        // Each weight is twice the branch's share of the total admittance. Two equal branches get
        // 1 each, so the pressure is the sum of both incoming waves and each side is sent the
        // other's wave unchanged.
        if (b->orientation == 0 || b->orientation == 1)
            b->scatter = (b->orientation == 0 ? b->cylinder->admittance_right
                                              : b->cylinder->admittance_left) *
                         (2.0f * node->admittance_inverse);
    }
    // With one neighbour on each side the general scatter reduces to a single coefficient, so
    // node_two_port replaces the step set above.
    if (node->right_count == 1 && node->left_count == 1)
    {
        float s_left = 0.0f, s_right = 0.0f;
        int found_left = 0, found_right = 0;
        for (int32_t i = 0; i < 2 && i < node->branch_count; ++i)
        {
            const t_node_branch *b = &node->branches[i];
            if (b->orientation == 0)
            {
                node->left_read = b->line->before_middle;
                node->left_write = b->line->middle;
                s_left = PI_F * b->cylinder->radius_right * b->cylinder->radius_right;
                found_left = 1;
            }
            else if (b->orientation == 1)
            {
                node->right_read = b->line->last;
                node->right_write = b->line->first;
                s_right = PI_F * b->cylinder->radius_left * b->cylinder->radius_left;
                found_right = 1;
            }
        }
        if (!found_left || !found_right)
            return -1;
        node->mode = 1;
        node->step = node_two_port;
        // Radii of 0.02 on the left and 0.01 on the right have areas in the ratio 4 to 1, so k = 3
        // / 5 = 0.6; equal radii give 0, and the waves pass without reflection.
        node->k = (s_left - s_right) / (s_left + s_right);
    }
    return 0;
}

// Needs three branches, in any order: a bore ending at the node, a bore starting there and a
// chimney starting there. If one is absent or has no line yet, the result is -1 and node->step is
// left alone.
int link_node_branches(t_resonator *network, t_node *node)
{
    int found_left = 0, found_right = 0, found_chimney = 0;
    for (int32_t i = 0; i < 3 && i < node->branch_count; ++i)
    {
        t_node_branch *b = &node->branches[i];
        t_cylinder *c = find_cylinder(network, b->name);
        if (c == nullptr)
            return -1;
        if (b->orientation == 0 && c->kind == 0 && c->line != nullptr)
        {
            c->node_right = node;
            node->left_read = c->line->before_middle;
            node->left_write = c->line->middle;
            node->area_left = PI_F * c->radius_right * c->radius_right;
            found_left = 1;
        }
        else if (b->orientation == 1 && c->kind == 1 && c->chimney_open != nullptr &&
                 c->chimney_closed != nullptr)
        {
            c->node_left = node;
            node->open_read = c->chimney_open->last;
            node->open_write = c->chimney_open->first;
            node->open_far = c->chimney_open->middle;
            node->closed_read = c->chimney_closed->last;
            node->closed_write = c->chimney_closed->first;
            node->closed_far = c->chimney_closed->middle;
            const float r = c->radius_left;
            // The chimney starts fully open: the whole area counts as open, none as closed,
            // matching the gains of 1 and 0 set below.
            node->area_full = node->area_open = PI_F * r * r;
            node->area_closed = 0.0f;
            node->x1 = node->y1 = 0.0f;
            const float v = radiation_pulsatance(r, network->sample_rate);
            node->a_full = node->coef_a = -v / (v + 2.0f);
            node->b_full = node->coef_b = (v - 2.0f) / (v + 2.0f);
            found_chimney = 1;
        }
        else if (b->orientation == 1 && c->kind == 0 && c->line != nullptr)
        {
            c->node_left = node;
            node->right_read = c->line->last;
            node->right_write = c->line->first;
            node->area_right = PI_F * c->radius_left * c->radius_left;
            found_right = 1;
        }
    }
    if (!found_left || !found_right || !found_chimney)
        return -1;
    node->step = node_chimney;
    node->gain_open = 1.0f;
    node->gain_closed = 0.0f;
    // Areas of 2, 2 and 1 give k = 0.4 and weights 0.8, 0.8 and 0.4. They add up to 2, as the
    // branch weights in create_node do.
    node->k = 2.0f / (node->area_left + node->area_right + node->area_open);
    node->coef_left = node->area_left * node->k;
    node->coef_right = node->area_right * node->k;
    node->coef_open = node->area_open * node->k;
    node->coef_closed = node->k * node->area_closed;
    return 0;
}

// The read and write positions of one end of a cylinder's line; 0 when the side is neither end.
static int end_positions(const t_cylinder *c, int32_t side, t_cell_float **read,
                         t_cell_float **write)
{
    if (side == 0)
    {
        *read = c->line->last;
        *write = c->line->first;
        return 1;
    }
    if (side == 1)
    {
        *read = c->line->before_middle;
        *write = c->line->middle;
        return 1;
    }
    return 0;
}

// Nodes must exist first, because node_left and node_right are filled in while they are created.
// Without a node at that end, the input keeps the step it already had.
int bind_input(t_wg_input *input, t_resonator *network)
{
    const t_cylinder *c = find_cylinder(network, input->name);
    if (c == nullptr || c->line == nullptr)
        return -1;
    input->line = c->line;
    if (!end_positions(c, input->side, &input->read, &input->write))
        return 0;
    const float r = input->side == 0 ? c->radius_left : c->radius_right;
    t_node *node = input->side == 0 ? c->node_left : c->node_right;
    input->impedance = IMPEDANCE_FACTOR / (r * r);
    input->admittance = (r * r) * INPUT_ADMITTANCE;
    if (node == nullptr)
        return 0;
    input->node = node;
    input->step = wave_element_set_gain;
    // Only modes 0 and 1 have input variants; a chimney node keeps node_chimney.
    if (node->mode == 0 || node->mode == 1)
    {
        if (input->kind == 0)
            node->step =
                node->mode == 0 ? node_scatter_pressure_input : node_two_port_pressure_input;
        else if (input->kind == 1)
        {
            node->step = node->mode == 0 ? node_scatter_flow_input : node_two_port_flow_input;
            // This is the input's admittance as a share of the node's total: about 0.5 when the
            // bores on both sides have the input's radius.
            node->flow_scale = 1.0f / (input->impedance * node->admittance_sum);
        }
    }
    return 0;
}

int bind_output(t_wg_output *output, t_resonator *network)
{
    const t_cylinder *c = find_cylinder(network, output->name);
    if (c == nullptr || c->line == nullptr)
        return -1;
    output->line = c->line;
    end_positions(c, output->side, &output->read, &output->write);
    return 0;
}

int bind_ending(t_ending *ending, t_resonator *network)
{
    const t_cylinder *c = find_cylinder(network, ending->name);
    if (c == nullptr || c->line == nullptr)
        return -1;
    ending->line = c->line;
    end_positions(c, ending->side, &ending->read, &ending->write);
    return 0;
}

int bind_radiating_ending(t_ending *ending, t_resonator *network)
{
    if (bind_ending(ending, network) != 0)
        return -1;
    // No null test is needed, since bind_ending has just found the same name.
    const t_cylinder *c = find_cylinder(network, ending->name);
    ending->x1 = ending->y1 = 0.0f;
    const float r = ending->side == 0 ? c->radius_left : c->radius_right;
    const float v = radiation_pulsatance(r, network->sample_rate);
    ending->coef_a = -v / (v + 2.0f);
    ending->coef_b = (v - 2.0f) / (v + 2.0f);
    return 0;
}


void pipes_chimneys_flute_no_op(t_cylinder *, float) {}

// create_node gives this to a node without branches, so its step can still be called.
void node_no_op(t_node *) {}


// Each outgoing wave is the junction pressure minus the incoming one. The callers work out the
// pressure in full before the first write, and read and write move back together so that they stay
// neighbours.
static void scatter_branches(t_node *node, float pressure)
{
    for (int32_t i = 0; i < node->branch_count; ++i)
    {
        t_node_branch *b = &node->branches[i];
        if (b->read == nullptr)
            continue;
        b->write->value = pressure - b->read->value;
        b->read = b->read->prev;
        b->write = b->write->prev;
    }
}

static float scatter_sum(const t_node *node)
{
    float p = 0.0f;
    for (int32_t i = 0; i < node->branch_count; ++i)
        if (node->branches[i].read != nullptr)
            p += node->branches[i].scatter * node->branches[i].read->value;
    return p;
}

void node_scatter(t_node *node)
{
    scatter_branches(node, scatter_sum(node));
}

// The input value is itself the junction pressure, so the incoming waves are not summed: with
// input 1 and an incoming 0.25, that branch is sent 0.75.
void node_scatter_pressure_input(t_node *node)
{
    scatter_branches(node, node->input_value);
}

void node_scatter_flow_input(t_node *node)
{
    scatter_branches(node, scatter_sum(node) - node->input_value);
}


// Each side gets back the input minus its own wave; nothing crosses from one bore to the other.
void node_two_port_pressure_input(t_node *node)
{
    const float a = node->left_read->value, b = node->right_read->value;
    const float x = node->input_value;
    node->right_write->value = x - b;
    node->left_write->value = x - a;
    junction_move_two_ports(node);
}

void node_two_port_flow_input(t_node *node)
{
    const float a = node->left_read->value, b = node->right_read->value;
    const float s = node->flow_scale * node->input_value;
    // With no flow, a = 1, b = 0.5 and k = 0.6, d is 0.3, so the left gets 0.8 and the right 1.3.
    // Incoming plus outgoing is then 1.8 on both sides, the shared pressure. The flow term lowers
    // both outgoing waves equally.
    const float d = (a - b) * node->k;
    node->left_write->value = (b - s) + d;
    node->right_write->value = (a - s) + d;
    junction_move_two_ports(node);
}


// Releases what the cylinder holds but not the record itself. The pointers are not cleared, so
// call it once per cylinder.
int cylinder_free(t_cylinder *cylinder)
{
    free(cylinder->name);
    if (cylinder->line != nullptr)
        free_chained_list_float(cylinder->line);
    if (cylinder->chimney_open != nullptr)
        free_chained_list_float(cylinder->chimney_open);
    if (cylinder->chimney_closed != nullptr)
        free_chained_list_float(cylinder->chimney_closed);
    return 0;
}

// The names go before the array that holds them. Each branch's line and cylinder are borrowed and
// stay with the network.
int node_free(t_node *node)
{
    free(node->chimney_name);
    for (int32_t i = 0; i < node->branch_count; ++i)
        free(node->branches[i].name);
    free(node->branches);
    return 0;
}

// Only the name is owned here; the line and node set by bind_input belong to others.
int input_element_free(t_wg_input *input)
{
    free(input->name);
    return 0;
}

int output_element_free(t_wg_output *output)
{
    free(output->name);
    return 0;
}

int ending_free(t_ending *ending)
{
    free(ending->name);
    return 0;
}
