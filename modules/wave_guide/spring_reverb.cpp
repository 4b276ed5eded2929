// Spring reverb record, its set-up and its reaction to rate and parameter changes.
#include "modules/wave_guide/spring_reverb.h"

#include "modular/module_members.h"
#include "modular/module_parameters.h"
#include "modular/signals.h"
#include "modules/wave_guide/creators.h"
#include "parameters/parameter_math.h"
#include "platform/text_scan.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

// A value held to its parameter's range; one that is no number takes the lower bound.
template <typename P>
static float spring_value(const P &p)
{
    const float v = p.getValue(), lo = p.getLowerBound(), hi = p.getUpperBound();
    if (!(v >= lo))
        return lo;
    return v > hi ? hi : v;
}

static void spring_clear_lines(t_spring_reverb *x)
{
    zeroed_block_clear(&x->lines);
    x->lowpass_memory = 0.0f;
}

static void spring_update_split(t_spring_reverb *x)
{
    x->split_length =
        parameter_math::truncToInt((float)x->delay_length * spring_value(x->length_ratio));
    spring_clear_lines(x);
}

// The delay is kept within the lines, so read and write positions never meet.
static int32_t spring_delay_length(const t_spring_reverb *x)
{
    const int d = parameter_math::truncToInt(x->sample_rate * spring_value(x->delay));
    return d < 1 ? 1 : (d > SPRING_LINE_MASK ? SPRING_LINE_MASK : d);
}

static void spring_update_delay(t_spring_reverb *x)
{
    const int32_t d = spring_delay_length(x);
    x->delay_length = d;
    x->return_write = (x->return_read + d - 1) & SPRING_LINE_MASK;
    x->forward_read = (x->forward_write - d + 1) & SPRING_LINE_MASK;
    spring_update_split(x);
}

static void spring_update_lowpass(t_spring_reverb *x)
{
    x->pulsatance = spring_value(x->f_cut_off) * 6.2831855f;
    const float w = x->pulsatance * x->sample_period;
    x->lowpass_denominator = w + 2.0f;
    x->lowpass_a = x->lowpass_a_previous = w / (w + 2.0f);
    x->lowpass_b = (w - 2.0f) / (w + 2.0f);
}

static void spring_update_surface(t_spring_reverb *x)
{
    const float s = spring_value(x->surface_ratio);
    x->surface = (s - 1.0f) / (s + 1.0f);
}

void spring_reverb_parameter_changed(t_module *m, int id, intptr_t how)
{
    t_spring_reverb *x = (t_spring_reverb *)m;
    if (how != PARAMETER_LOADED && how != PARAMETER_SET_BY_MESSAGE)
        return;
    switch (id)
    {
        case SPRING_DELAY:
            spring_update_delay(x);
            break;
        case SPRING_LENGTH_RATIO:
            spring_update_split(x);
            break;
        case SPRING_F_CUT_OFF:
            spring_update_lowpass(x);
            break;
        case SPRING_SURFACE_RATIO:
            spring_update_surface(x);
            break;
        default:
            break; // the process reads the others at every block
    }
}

// The period, the low-pass and the delay follow the new rate, so the filter and the spring's
// length stay what the parameters say.
void spring_reverb_set_sample_rate(t_module *m, int rate)
{
    t_spring_reverb *x = (t_spring_reverb *)m;
    if (rate <= 0)
        return;
    x->sample_rate = (float)rate;
    x->sample_period = 1.0f / x->sample_rate;
    spring_update_lowpass(x);
    spring_update_delay(x);
}

static void spring_reverb_destroy(t_module *m)
{
    t_spring_reverb *x = (t_spring_reverb *)m;
    destroy_members(&x->length_ratio, &x->surface_ratio, &x->delay, &x->f_cut_off, &x->damping_coef,
                    &x->diff_g, &x->diff_delay);
    zeroed_block_free(&x->lines);
}

t_spring_reverb *spring_reverb_new(float sample_rate)
{
    if (!(sample_rate > 0.0f) || !isfinite(sample_rate))
        return nullptr;
    t_spring_reverb *x = (t_spring_reverb *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    // Untouched until the spring plays.
    float **const lines[] = {&x->forward, &x->back, &x->diffuser_input, &x->diffuser_output};
    if (!zeroed_block_init_lines(&x->lines, SPRING_LINE_SIZE, lines, 4))
    {
        free(x);
        return nullptr;
    }
    construct_members(&x->length_ratio, &x->surface_ratio, &x->delay, &x->f_cut_off,
                      &x->damping_coef, &x->diff_g, &x->diff_delay);
    module_init(&x->module, 1, 1);
    x->module.destroy = spring_reverb_destroy;
    x->module.set_sample_rate = spring_reverb_set_sample_rate;
    x->module.parameter_changed = spring_reverb_parameter_changed;
    x->sample_rate = sample_rate;
    x->delay.init(SPRING_DELAY, 0.002f, 0.2f, 0.03f, "delay", 1);
    x->f_cut_off.init(SPRING_F_CUT_OFF, 100.0f, 20000.0f, 1000.0f, "f_cut_off", 1);
    x->damping_coef.init(SPRING_DAMPING_COEF, 0.0f, 1.0f, 0.99f, "damping_coef", 1);
    x->surface_ratio.init(SPRING_SURFACE_RATIO, 0.5f, 1.5f, 1.0f, "surface_ratio", 1);
    x->length_ratio.init(SPRING_LENGTH_RATIO, 0.1f, 0.9f, 0.5f, "length_ratio", 1);
    x->diff_g.init(SPRING_DIFF_G, 0.0f, 0.99f, 0.0f, "diff_g", 1);
    x->diff_delay.init(SPRING_DIFF_DELAY, 0.0f, 127.0f, 0.0f, "diff_delay", 1);
    spring_update_surface(x);
    x->sample_period = 1.0f / sample_rate;
    x->delay_length = spring_delay_length(x);
    x->forward_write = x->return_write = x->diffuser_input_position = x->diffuser_output_position =
        x->delay_length & SPRING_LINE_MASK;
    x->split_length =
        parameter_math::truncToInt((float)x->delay_length * spring_value(x->length_ratio));
    x->forward_read = x->return_read = 1;
    x->lowpass_memory = 0.0f;
    spring_update_lowpass(x);
    Parameter *const order[] = {&x->delay,         &x->f_cut_off,    &x->damping_coef,
                                &x->surface_ratio, &x->length_ratio, &x->diff_g,
                                &x->diff_delay};
    for (Parameter *p : order)
        module_add_parameter(&x->module, p, 0);
    return x;
}

static void spring_reverb_tick(t_module *) {}

static void spring_reverb_reset(t_module *m)
{
    spring_clear_lines((t_spring_reverb *)m);
}

static void spring_reverb_process(t_module *m, int n)
{
    t_spring_reverb *x = (t_spring_reverb *)m;
    const float *in = module_input(m, 1);
    float *out = module_output(m, 1);
    const float gd = spring_value(x->damping_coef), g = spring_value(x->diff_g);
    const unsigned dd = (unsigned)parameter_math::truncToInt(spring_value(x->diff_delay));
    const unsigned ls = (unsigned)x->split_length;
    const float a = x->lowpass_a, b = x->lowpass_b, r = x->surface;
    unsigned fa = (unsigned)x->forward_read, rb = (unsigned)x->return_read;
    unsigned fc = (unsigned)x->forward_write, rd = (unsigned)x->return_write;
    unsigned e = (unsigned)x->diffuser_input_position, f = (unsigned)x->diffuser_output_position;
    float *forward = x->forward, *back = x->back;
    float memory = x->lowpass_memory;
    // The runs the loop writes into the lines that a change clears: C, A and H forward, the
    // return write and K back.
    t_written_pages *written = &x->lines.written;
    for (unsigned from : {fc, fa, fc - ls})
        written_pages_mark_ring(written, 0, SPRING_LINE_SIZE, from & SPRING_LINE_MASK, (size_t)n);
    for (unsigned from : {rd, rb + ls - 1u})
        written_pages_mark_ring(written, SPRING_LINE_SIZE, SPRING_LINE_SIZE,
                                from & SPRING_LINE_MASK, (size_t)n);
    for (int i = 0; i < n; ++i)
    {
        const unsigned A = fa & SPRING_LINE_MASK, C = fc & SPRING_LINE_MASK;
        forward[C] = in[i] - back[rb & SPRING_LINE_MASK];
        const float y = forward[A];
        x->diffuser_input[e & SPRING_LINE_MASK] = y;
        const float z = g * (x->diffuser_output[(f - dd) & SPRING_LINE_MASK] - y) +
                        x->diffuser_input[(e - dd) & SPRING_LINE_MASK];
        x->diffuser_output[f & SPRING_LINE_MASK] = z;
        forward[A] = z;
        const float w = gd * (a * z + a * forward[(fa - 1u) & SPRING_LINE_MASK]) - b * memory;
        back[rd & SPRING_LINE_MASK] = w;
        const unsigned H = (fc - ls) & SPRING_LINE_MASK, K = (rb + ls - 1u) & SPRING_LINE_MASK;
        const float h = forward[H], k = back[K], u = r * (h - k);
        forward[H] = h + u;
        back[K] = k + u;
        out[i] = forward[A];
        memory = back[rd & SPRING_LINE_MASK];
        ++fa, ++rb, ++fc, ++rd, ++e, ++f;
    }
    x->forward_read = (int32_t)(fa & SPRING_LINE_MASK);
    x->return_read = (int32_t)(rb & SPRING_LINE_MASK);
    x->forward_write = (int32_t)(fc & SPRING_LINE_MASK);
    x->return_write = (int32_t)(rd & SPRING_LINE_MASK);
    x->diffuser_input_position = (int32_t)(e & SPRING_LINE_MASK);
    x->diffuser_output_position = (int32_t)(f & SPRING_LINE_MASK);
    x->lowpass_memory = memory;
}

t_module *create_spring_reverb(const char *text)
{
    float rate = 0.0f;
    int block = 0;
    char name[64];
    if (text == nullptr || text_scan(text, "%f %d %63s", &rate, &block, name) != 3)
        return nullptr;
    t_spring_reverb *x = spring_reverb_new(rate);
    if (x == nullptr)
        return nullptr;
    x->module.tick = spring_reverb_tick;
    x->module.process = spring_reverb_process;
    x->module.reset = spring_reverb_reset;
    module_set_names(&x->module, "spring_reverb", name);
    return &x->module;
}
