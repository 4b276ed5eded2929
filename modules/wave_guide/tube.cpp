// Tube: one cylindrical bore, the source at its left end, closed (0.99) or radiating at its right
// end; the output is the wave leaving that termination. Parameter 1 the damping coefficient.
#include "modular/signals.h"
#include "modules/wave_guide/creators.h"
#include "modules/wave_guide/tube_chain.h"
#include "modules/wave_guide/waveguide_module.h"
#include "platform/text_scan.h"

#include <math.h>

// Runs each block through tube_chain_process and steps the network frame by frame only when that
// call returns 0. create_tube parses the text, builds a network of one cylinder and no junctions,
// and installs this callback. Both paths work on the same network record, which carries the waves
// from block to block.
static void tube_process(t_module *m, int n)
{
    t_resonator *r = &((t_waveguide *)m)->network;
    const float *in = module_input(m, 1);
    float *out = module_output(m, 1);
    if (tube_chain_process(r, in, out, n, 1.0f))
        return;
    for (int i = 0; i < n; ++i)
        out[i] = waveguide_frame(r, in[i]);
}

t_module *create_tube(const char *text)
{
    float rate = 0.0f, radius = 0.0f, length = 0.0f;
    int block = 0, ending = 0;
    char name[64];
    // The text must yield all six fields, and %63s leaves room for the terminator in name. Writing
    // !(rate > 0.0f) also rejects NaN, which rate <= 0.0f would let through.
    if (text == nullptr ||
        text_scan(text, "%f %d %f %f %d %63s", &rate, &block, &radius, &length, &ending, name) !=
            6 ||
        !(rate > 0.0f) || !isfinite(rate) || !waveguide_dimensions_valid(rate, radius, length))
        return nullptr;
    t_waveguide *x = waveguide_new(1, 1, "tube", name, rate, block);
    if (x == nullptr)
        return nullptr;
    x->module.process = tube_process;
    t_resonator *r = &x->network;
    if (waveguide_allocate(r, 1, 0, 1, 1, 1) != 0 ||
        waveguide_add_cylinder(r, 0, radius, length) != 0 ||
        waveguide_add_ending(r, 0, 0, 1, ending != 0) != 0 ||
        waveguide_add_input(r, 0, 0, 0, 0) != 0 ||
        waveguide_add_output(r, 0, 0, 1, delay_node_read_step) != 0)
    {
        module_free(&x->module);
        return nullptr;
    }
    return &x->module;
}
