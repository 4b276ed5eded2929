// Tube reverb: three bores joined at one end, each radiating at its other end, the source injected
// as a flow at the junction; the output is the junction's pressure, sign inverted. Parameter 1
// the damping coefficient.
#include "modular/signals.h"
#include "modules/wave_guide/creators.h"
#include "modules/wave_guide/waveguide_module.h"
#include "platform/text_scan.h"

#include <math.h>
#include <stdlib.h>

static void reverb_process(t_module *m, int n)
{
    t_resonator *r = &((t_waveguide *)m)->network;
    const float *in = module_input(m, 1);
    float *out = module_output(m, 1);
    for (int i = 0; i < n; ++i)
        out[i] = -waveguide_frame(r, in[i]);
}

static int reverb_add_junction(t_resonator *r)
{
    t_node *n = &r->nodes[0];
    n->bind = create_node;
    n->free = node_free;
    n->branches = (t_node_branch *)calloc(3, sizeof(t_node_branch));
    if (n->branches == nullptr)
        return -1;
    n->branch_count = 3;
    n->left_count = 1;
    n->right_count = 2;
    for (int k = 0; k < 3; ++k)
    {
        n->branches[k].name = waveguide_cylinder_name(k + 1);
        n->branches[k].orientation = k == 0 ? 0 : 1;
    }
    return n->bind(r, n);
}

t_module *create_reverb(const char *text)
{
    float rate = 0.0f, radius[3] = {}, length[3] = {};
    int block = 0;
    char name[64];
    if (text == nullptr ||
        text_scan(text, "%f %d %f %f %f %f %f %f %63s", &rate, &block, &radius[0], &length[0],
                  &radius[1], &length[1], &radius[2], &length[2], name) != 9 ||
        !(rate > 0.0f) || !isfinite(rate))
        return nullptr;
    for (int k = 0; k < 3; ++k)
        if (!waveguide_dimensions_valid(rate, radius[k], length[k]))
            return nullptr;
    t_waveguide *x = waveguide_new(1, 1, "reverb", name, rate, block);
    if (x == nullptr)
        return nullptr;
    x->module.process = reverb_process;
    t_resonator *r = &x->network;
    bool built = waveguide_allocate(r, 3, 1, 3, 1, 1) == 0;
    for (int k = 0; built && k < 3; ++k)
        built = waveguide_add_cylinder(r, k, radius[k], length[k]) == 0;
    built = built && reverb_add_junction(r) == 0;
    for (int k = 0; built && k < 3; ++k)
        built = waveguide_add_ending(r, k, k, k == 0 ? 0 : 1, 1) == 0;
    if (!built || waveguide_add_input(r, 0, 0, 1, 1) != 0 ||
        waveguide_add_output(r, 0, 0, 1, output_read) != 0)
    {
        module_free(&x->module);
        return nullptr;
    }
    return &x->module;
}
