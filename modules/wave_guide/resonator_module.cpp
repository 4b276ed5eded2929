// The internal resonator: one 0.3 m bore per input or output, each radiating at its right end,
// the inputs at the left ends and the outputs listening at the right ends, with 128 empty rows.
// The organ and the flute create it to hold their network; no graph runs it.
#include "modular/signals.h"
#include "modules/wave_guide/creators.h"
#include "modules/wave_guide/waveguide_module.h"
#include "parameters/parameter_math.h"
#include "platform/text_scan.h"

#include <math.h>
#include <stdlib.h>

// Parses a text description into a network of equal bores and advances it one sample at a time.
// Creation allocates the arrays, fills the bores and rows, then attaches endings, inputs and
// outputs by bore index. Processing picks a row from the first input once per block, then steps
// the elements in a fixed order, with any hole cross-fade applied ahead of them.
#define RESONATOR_ROWS 128

static void resonator_module_process(t_module *m, int n)
{
    t_resonator *r = &((t_waveguide *)m)->network;
    // Ports count from 1 and arrays from 0. The stored pointers advance with each frame, so they
    // have to be fetched anew for every block.
    for (int32_t k = 0; k < r->input_count; ++k)
        r->input_samples[k] = module_input(m, k + 1);
    for (int32_t k = 0; k < r->output_count; ++k)
        r->output_samples[k] = module_output(m, k + 1);
    if (r->input_count > 0 && n > 0)
    {
        // Only the block's first sample selects the row, so a pitch change later in the block
        // waits for the next one. It must be read before the loop moves the pointer.
        const float p = r->input_samples[0][0];
        // Adding 60.5 and truncating rounds to the nearest note: 0 gives 60, 0.04 gives 60.98 and
        // so 60, and 0.5 gives 66.
        int note = parameter_math::truncToInt(12.0 * (double)p + 60.5);
        if (note >= 0 && isfinite(p))
        {
            // Notes above the last row use it, so 132 becomes 128. Note 0 has no row and leaves
            // the current one in place, as negative notes do.
            note = note > r->row_count ? r->row_count : note;
            if (note != 0 && note != r->row)
                organ_select_row(r, note);
        }
    }
    for (int i = 0; i < n; ++i)
    {
        if (r->fading)
        {
            // The fade advances once every fade_period frames. Restarting at 1 keeps the spacing
            // exact: with a period of 4, updates fall on frames 0, 4, 8 and so on.
            if (r->fade_counter == r->fade_period)
            {
                organ_update_crossfades(r);
                r->fade_counter = 1;
            }
            else
                ++r->fade_counter;
        }
        for (int32_t k = 0; k < r->cylinder_count; ++k)
            r->cylinders[k].step(&r->cylinders[k], r->loss);
        for (int32_t k = 0; k < r->input_count; ++k)
            r->inputs[k].step(&r->inputs[k], *r->input_samples[k]++);
        for (int32_t k = 0; k < r->node_count; ++k)
            r->nodes[k].step(&r->nodes[k]);
        for (int32_t k = 0; k < r->ending_count; ++k)
            r->endings[k].step(&r->endings[k]);
        // Outputs come last so that they read the network after the other elements have finished
        // this frame.
        for (int32_t k = 0; k < r->output_count; ++k)
            *r->output_samples[k]++ = r->outputs[k].step(&r->outputs[k]);
    }
}

// The 0.3 m bore of radius 0.02 m, its cell count written out for that length.
static int resonator_add_bore(t_resonator *r, int index)
{
    t_cylinder *c = &r->cylinders[index];
    c->step = cylinder_apply_loss;
    c->free = cylinder_free;
    c->name = waveguide_cylinder_name(index + 1);
    c->radius_left = c->radius_right = 0.02f;
    c->length = 0.3f;
    // The factor is the one-way travel time in seconds, cut to whole samples, then doubled for
    // both directions with two cells added. At 48000 Hz, 41.9 becomes 41 and the line gets 84
    // cells. It must change along with the length above.
    c->line = create_chained_list_float(2 * (int32_t)(r->sample_rate * 0.0008732608f) + 2);
    // Grows with the radius squared, written out with the same 0.02 as the radius fields, so they
    // must change together.
    c->admittance_left = c->admittance_right = 0.02f * 0.02f * 0.0076206373f;
    return c->name != nullptr && c->line != nullptr ? 0 : -1;
}

// Expects rate, block size, inputs, outputs and a name, of which 63 characters are kept. One port
// count may be 0 but not both, and a NaN rate fails the > 0 test.
t_module *create_resonator_module(const char *text)
{
    float rate = 0.0f;
    int block = 0, inputs = 0, outputs = 0;
    char name[64];
    if (text == nullptr ||
        text_scan(text, "%f %d %d %d %63s", &rate, &block, &inputs, &outputs, name) != 5 ||
        !(rate > 0.0f) || !isfinite(rate) || inputs < 0 || outputs < 0 ||
        inputs > MODULE_MAX_PORTS || outputs > MODULE_MAX_PORTS || (inputs == 0 && outputs == 0) ||
        !waveguide_dimensions_valid(rate, 0.02f, 0.3f))
        return nullptr;
    t_waveguide *x = waveguide_new(inputs, outputs, "resonator", name, rate, block);
    if (x == nullptr)
        return nullptr;
    x->module.process = resonator_module_process;
    t_resonator *r = &x->network;
    // Inputs and outputs share bores: 2 inputs and 1 output make 2 bores, the second without a
    // listener.
    const int bores = inputs > outputs ? inputs : outputs;
    bool built = waveguide_allocate(r, bores, 0, bores, inputs, outputs) == 0;
    for (int k = 0; built && k < bores; ++k)
        built = resonator_add_bore(r, k) == 0;
    if (built)
    {
        r->rows = (t_resonator_row *)calloc(RESONATOR_ROWS, sizeof(t_resonator_row));
        built = r->rows != nullptr;
        // Stays 0 if the allocation failed, so the count does not promise rows that are absent.
        r->row_count = built ? RESONATOR_ROWS : 0;
        // The rows list no holes, so organ_select_row just records the new row number and starts
        // no fade.
        for (int i = 0; built && i < RESONATOR_ROWS; ++i)
            r->rows[i].index = i + 1;
    }
    for (int k = 0; built && k < bores; ++k)
        built = waveguide_add_ending(r, k, k, 1, 1) == 0;
    for (int k = 0; built && k < inputs; ++k)
        built = waveguide_add_input(r, k, k, 0, 0) == 0;
    for (int k = 0; built && k < outputs; ++k)
        built = waveguide_add_output(r, k, k, 1, output_read) == 0;
    if (!built)
    {
        module_free(&x->module);
        return nullptr;
    }
    r->loss = 0.8f;
    return &x->module;
}
