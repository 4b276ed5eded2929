// The record of the modules built on one wave-guide network (tube, tube4, reverb and the internal
// resonator), the builders' helpers and the callbacks those modules share.
#pragma once

#include "modular/module.h"
#include "modules/wave_guide/wave_guide_elements.h"

#include <iosfwd>

#define WAVEGUIDE_DAMPING 1 // parameter id of the damping coefficient

typedef struct t_waveguide
{
    t_module module; // engine header; first, so the engine frees the whole block
    t_resonator network;
} t_waveguide;

// Whether a radius and length make a bore: a finite positive radius, a finite length of at least
// 0 whose cell count fits the lines' int counts.
bool waveguide_dimensions_valid(float sample_rate, float radius, float length);

// Builder helpers: each fills one element's configuration and creates or binds it; 0 or -1.
int waveguide_allocate(t_resonator *network, int cylinders, int nodes, int endings, int inputs,
                       int outputs);
int waveguide_add_cylinder(t_resonator *network, int index, float radius, float length);
int waveguide_add_two_port(t_resonator *network, int index, int left, int right);
int waveguide_add_ending(t_resonator *network, int index, int cylinder, int side, int open);
int waveguide_add_input(t_resonator *network, int index, int cylinder, int side, int kind);
int waveguide_add_output(t_resonator *network, int index, int cylinder, int side,
                         float (*step)(t_wg_output *));
// "init" followed by the 1-based number, as a new heap text.
char *waveguide_cylinder_name(int number);

// One frame of the whole network with one input sample for every input; returns output 1's sample.
inline float waveguide_frame(t_resonator *r, float x)
{
    for (int32_t i = 0; i < r->cylinder_count; ++i)
        r->cylinders[i].step(&r->cylinders[i], r->loss);
    for (int32_t i = 0; i < r->input_count; ++i)
        r->inputs[i].step(&r->inputs[i], x);
    for (int32_t i = 0; i < r->node_count; ++i)
        r->nodes[i].step(&r->nodes[i]);
    for (int32_t i = 0; i < r->ending_count; ++i)
        r->endings[i].step(&r->endings[i]);
    return r->outputs[0].step(&r->outputs[0]);
}

// Links every row to the pipe its name list (or pipe name) gives, and that pipe's ending.
void link_resonator_elements(t_resonator *network);

int waveguide_get_parameter(t_module *m, int id, t_message *out);
int waveguide_set_parameter(t_module *m, t_message *message);
int waveguide_save_state(t_module *m, std::ostream &out, const char *indent);
int waveguide_load_state(t_module *m, std::istream &in);
void waveguide_destroy(t_module *m);
// A new record with module_init done and the shared callbacks installed; null when out of memory.
t_waveguide *waveguide_new(int inputs, int outputs, const char *type_name, const char *name,
                           float sample_rate, int block_length);
