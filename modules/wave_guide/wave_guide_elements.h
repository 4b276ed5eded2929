// Wave-guide network elements: the ring delay line that carries both travelling waves of a tube
// section, and the cylinders, junctions, inputs, outputs and endings that a network record holds
// by value in its arrays. Builders fill an element's configuration fields, call its creation or
// binding operation, then step every element once per sample in the network's fixed order.
#pragma once

#include <stdint.h>

#define RESONATOR_FADE_LIST_SIZE 128

typedef struct t_cell_float
{
    float value;
    struct t_cell_float *next;
    struct t_cell_float *prev;
} t_cell_float;

typedef struct t_chained_list_float
{
    int32_t count;
    t_cell_float *cells;
    t_cell_float *first;         // cell 0: write position of the left end
    t_cell_float *last;          // cell count - 1: read position of the left end
    t_cell_float *middle;        // cell count / 2: write position of the right end
    t_cell_float *before_middle; // cell count / 2 - 1: read position of the right end
} t_chained_list_float;

struct t_resonator;
struct t_node;

typedef struct t_cylinder
{
    void (*step)(struct t_cylinder *, float loss);
    int (*free)(struct t_cylinder *);
    char *name;
    int32_t kind; // 0 tube section, 1 chimney
    float admittance_left;
    float admittance_right;
    float radius_left;
    float radius_right;
    float length;
    struct t_node *node_left;
    struct t_node *node_right;
    t_chained_list_float *line;
    t_chained_list_float *chimney_open;
    t_chained_list_float *chimney_closed;
} t_cylinder;

typedef struct t_node_branch
{
    char *name;
    int32_t orientation; // 0: the cylinder's right end is attached, 1: its left end
    t_cell_float *write;
    t_cell_float *read;
    float scatter;
    t_cylinder *cylinder;
    t_chained_list_float *line;
} t_node_branch;

typedef struct t_node
{
    int (*bind)(struct t_resonator *, struct t_node *);
    void (*step)(struct t_node *);
    int (*free)(struct t_node *);
    int32_t mode; // 0 N-port, 1 two-port, 2 chimney junction
    char *chimney_name;
    int32_t branch_count;
    int32_t right_count;
    int32_t left_count;
    float input_value;
    float k;
    float flow_scale;
    float admittance_sum;
    float admittance_inverse;
    float area_full;
    float area_left;
    float area_right;
    float area_open;
    float area_closed;
    float gain_open;
    float gain_closed;
    float coef_left, coef_right, coef_open, coef_closed;
    float a_full, b_full;
    float coef_a, coef_b;
    float x1, y1;
    t_node_branch *branches;
    t_cell_float *left_read, *left_write;
    t_cell_float *right_read, *right_write;
    t_cell_float *open_read, *open_write, *open_far;
    t_cell_float *closed_read, *closed_write, *closed_far;
} t_node;

typedef struct t_wg_input
{
    void (*step)(struct t_wg_input *, float sample);
    int (*free)(struct t_wg_input *);
    int32_t side; // 0 left end, 1 right end
    int32_t kind; // 0 pressure, 1 flow
    char *name;
    float impedance;
    float admittance;
    t_node *node;
    t_chained_list_float *line;
    t_cell_float *read, *write;
} t_wg_input;

typedef struct t_wg_output
{
    float (*step)(struct t_wg_output *);
    int (*free)(struct t_wg_output *);
    char *name;
    int32_t side;
    t_chained_list_float *line;
    t_cell_float *read, *write;
} t_wg_output;

typedef struct t_ending
{
    char *name;
    void (*step)(struct t_ending *);
    int (*free)(struct t_ending *);
    int32_t kind; // 0 open radiating end, 1 closed end
    int32_t side;
    float coef_a, coef_b;
    float x1, y1;
    t_chained_list_float *line;
    t_cell_float *read, *write;
} t_ending;

// A list of names, as the builders keep a row's fingering.
typedef struct t_name_node
{
    char *name;
    struct t_name_node *next;
} t_name_node;

typedef struct t_resonator_row
{
    int32_t index; // 1-based
    int32_t junction_count;
    t_node **junctions; // the closed chimney junctions, absent when junction_count is 0
    // builder data: the fingering's chimney names, or the organ's pipe with its line positions
    t_name_node *names;
    int32_t cell_count;
    t_cell_float *first;      // the pipe line's first cell
    t_cell_float *read;       // its left-end read position
    t_cell_float *right_read; // its right-end read position
    t_ending *ending;
    t_cylinder *pipe;
    char *pipe_name;
} t_resonator_row;

typedef struct t_resonator
{
    int32_t block_length;
    float sample_rate;
    float loss;
    t_cylinder *cylinders;
    int32_t cylinder_count;
    t_node *nodes;
    int32_t node_count;
    t_wg_input *inputs;
    int32_t input_count;
    t_wg_output *outputs;
    int32_t output_count;
    t_ending *endings;
    int32_t ending_count;
    const float **input_samples;
    float **output_samples;
    int32_t row;
    int32_t row_count;
    t_resonator_row *rows;
    t_node **active;
    int32_t active_count;
    t_node *closing[RESONATOR_FADE_LIST_SIZE];
    t_node *opening[RESONATOR_FADE_LIST_SIZE];
    int32_t closing_count;
    int32_t opening_count;
    int32_t fading;
    int32_t fade_period;
    int32_t fade_counter;
    float fade_rate;
} t_resonator;

// Lines. A line that cannot be allocated is reported and no line is returned.
t_chained_list_float *create_chained_list_float(int32_t count);
int free_chained_list_float(t_chained_list_float *line);

// Creation and binding; each returns 0, or -1 when the configuration cannot be built (a name
// matching no cylinder, branches not fitting the junction, a line that cannot be allocated).
int create_cylinder(t_resonator *network, t_cylinder *cylinder);
int create_chimney(t_resonator *network, t_cylinder *cylinder);
int create_node(t_resonator *network, t_node *node);
int link_node_branches(t_resonator *network, t_node *node);
int bind_input(t_wg_input *input, t_resonator *network);
int bind_output(t_wg_output *output, t_resonator *network);
int bind_ending(t_ending *ending, t_resonator *network);
int bind_radiating_ending(t_ending *ending, t_resonator *network);
t_cylinder *find_cylinder(t_resonator *network, const char *name);

// Per-sample steps.
void pipes_chimneys_flute_no_op(t_cylinder *cylinder, float loss);
void node_scatter(t_node *node);
void node_scatter_pressure_input(t_node *node);
void node_scatter_flow_input(t_node *node);
void node_two_port_pressure_input(t_node *node);
void node_two_port_flow_input(t_node *node);
void node_no_op(t_node *node);

// Frees of what an element owns (never the element record itself).
int cylinder_free(t_cylinder *cylinder);
int node_free(t_node *node);
int input_element_free(t_wg_input *input);
int output_element_free(t_wg_output *output);
int ending_free(t_ending *ending);

// The network as a whole.
void free_resonator_network(t_resonator *network);
void organ_select_row(t_resonator *network, int32_t row);
void organ_update_crossfades(t_resonator *network);

// The steps the modules call most, inline so that a module loop that knows its elements runs
// them without a call.
inline void junction_move_two_ports(t_node *node)
{
    node->left_read = node->left_read->prev;
    node->left_write = node->left_write->prev;
    node->right_read = node->right_read->prev;
    node->right_write = node->right_write->prev;
}

inline void cylinder_apply_loss(t_cylinder *cylinder, float loss)
{
    t_chained_list_float *line = cylinder->line;
    line->last->value *= loss;
    line->last = line->last->prev;
    line->before_middle = line->before_middle->prev;
}

inline void input_inject(t_wg_input *input, float sample)
{
    input->write->value = sample - input->read->value;
    input->read = input->read->prev;
    input->write = input->write->prev;
}

inline void wave_element_set_gain(t_wg_input *input, float sample)
{
    input->node->input_value = sample;
}

inline float output_read(t_wg_output *output)
{
    const float y = output->write->value + output->read->value;
    output->read = output->read->prev;
    output->write = output->write->prev;
    return y;
}

inline float delay_node_read_step(t_wg_output *output)
{
    const float y = output->write->value;
    output->read = output->read->prev;
    output->write = output->write->prev;
    return y;
}

// The radiating termination's one-pole on the arriving wave, with its two states.
inline float radiation_reflect(float in, float *x1, float *y1, float a, float b)
{
    const float y = ((1e-7f + *x1) + in) * a - b * *y1;
    *y1 = y;
    *x1 = in;
    return y;
}

inline void ending_reflect(t_ending *ending)
{
    ending->write->value = radiation_reflect(ending->read->value, &ending->x1, &ending->y1,
                                             ending->coef_a, ending->coef_b);
    ending->read = ending->read->prev;
    ending->write = ending->write->prev;
}

// The closed termination's reflection.
inline float closed_end_reflect(float in)
{
    return (float)(0.99 * (double)in);
}

inline void delay_node_feedback_step(t_ending *ending)
{
    ending->write->value = closed_end_reflect(ending->read->value);
    ending->read = ending->read->prev;
    ending->write = ending->write->prev;
}

// The tone-hole junction's scattering and its stubs' ends, on the cells its positions address
// (in that order, so that positions sharing a cell behave as in the line).
inline void chimney_scatter(t_node *node, float *left_read, float *left_write, float *right_read,
                            float *right_write, float *open_read, float *open_write,
                            float *open_far_before, float *open_far, float *closed_read,
                            float *closed_write, float *closed_far_before, float *closed_far)
{
    const float a = *left_read, b = *right_read;
    const float o = *open_read, q = *closed_read;
    const float p = ((node->coef_left * a + node->coef_right * b) + node->coef_open * o) +
                    node->coef_closed * q;
    *left_write = p - a;
    *right_write = p - b;
    *open_write = node->gain_open * (p - o);
    *closed_write = (p - q) * node->gain_closed;
    const float u = *open_far_before;
    const float y = node->coef_a * (u + node->x1) - node->coef_b * node->y1;
    *open_far = y;
    node->y1 = y;
    node->x1 = u;
    *closed_far = 0.99f * *closed_far_before;
}

inline void node_chimney(t_node *node)
{
    chimney_scatter(node, &node->left_read->value, &node->left_write->value,
                    &node->right_read->value, &node->right_write->value, &node->open_read->value,
                    &node->open_write->value, &node->open_far->prev->value, &node->open_far->value,
                    &node->closed_read->value, &node->closed_write->value,
                    &node->closed_far->prev->value, &node->closed_far->value);
    junction_move_two_ports(node);
    node->open_read = node->open_read->prev;
    node->open_write = node->open_write->prev;
    node->open_far = node->open_far->prev;
    node->closed_read = node->closed_read->prev;
    node->closed_write = node->closed_write->prev;
    node->closed_far = node->closed_far->prev;
}

// The two-port junction's scattering of the waves a (from the left) and b (from the right).
inline void two_port_scatter(float a, float b, float k, float *to_left, float *to_right)
{
    const float d = (a - b) * k;
    *to_left = b + d;
    *to_right = a + d;
}

inline void node_two_port(t_node *node)
{
    two_port_scatter(node->left_read->value, node->right_read->value, node->k,
                     &node->left_write->value, &node->right_write->value);
    junction_move_two_ports(node);
}
