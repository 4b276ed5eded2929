// Tube4: four cylindrical bores in series joined by two-port junctions, the source at the first
// one's left end, the fourth closed or radiating; the output is the wave leaving that termination,
// three times. Parameter 1 the damping coefficient.
#include "modular/signals.h"
#include "modules/wave_guide/creators.h"
#include "modules/wave_guide/tube_chain.h"
#include "modules/wave_guide/waveguide_module.h"
#include "platform/text_scan.h"

#include <math.h>

// Offers the whole block to tube_chain_process with gain 3, and steps the frames singly when it
// returns 0. The fallback multiplies by the same 3, so the level does not depend on the path
// taken; change both together. create_tube4 reads the four radius and length pairs and links the
// cylinders left to right before installing the network's ends.
static void tube4_process(t_module *m, int n)
{
    t_resonator *r = &((t_waveguide *)m)->network;
    const float *in = module_input(m, 1);
    float *out = module_output(m, 1);
    if (tube_chain_process(r, in, out, n, 3.0f))
        return;
    for (int i = 0; i < n; ++i)
        out[i] = waveguide_frame(r, in[i]) * 3.0f;
}

t_module *create_tube4(const char *text)
{
    float rate = 0.0f, radius[4] = {}, length[4] = {};
    int block = 0, ending = 0;
    char name[64];
    if (text == nullptr ||
        text_scan(text, "%f %d %f %f %f %f %f %f %f %f %d %63s", &rate, &block, &radius[0],
                  &length[0], &radius[1], &length[1], &radius[2], &length[2], &radius[3],
                  &length[3], &ending, name) != 12 ||
        !(rate > 0.0f) || !isfinite(rate))
        return nullptr;
    // All four bores are checked before waveguide_new, so a bad size returns with nothing to
    // release.
    for (int k = 0; k < 4; ++k)
        if (!waveguide_dimensions_valid(rate, radius[k], length[k]))
            return nullptr;
    t_waveguide *x = waveguide_new(1, 1, "tube4", name, rate, block);
    if (x == nullptr)
        return nullptr;
    x->module.process = tube4_process;
    t_resonator *r = &x->network;
    bool built = waveguide_allocate(r, 4, 3, 1, 1, 1) == 0;
    for (int k = 0; built && k < 4; ++k)
        built = waveguide_add_cylinder(r, k, radius[k], length[k]) == 0;
    // Junction j joins cylinder j to j + 1, the layout is_chain expects. Once built turns false,
    // later steps are skipped and the module is freed below.
    for (int j = 0; built && j < 3; ++j)
        built = waveguide_add_two_port(r, j, j, j + 1) == 0;
    if (!built || waveguide_add_ending(r, 0, 3, 1, ending != 0) != 0 ||
        waveguide_add_input(r, 0, 0, 0, 0) != 0 ||
        waveguide_add_output(r, 0, 3, 1, delay_node_read_step) != 0)
    {
        module_free(&x->module);
        return nullptr;
    }
    return &x->module;
}
