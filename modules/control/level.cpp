// Level meter: one input, no output. A one-pole follower of the rectified input and a held peak
// drive fifteen bar LEDs (ids 1..15), the level and peak on a 0..127 scale (ids 20 and 22) and an
// overload lamp (id 21), posted to the module's listener only when they change, and only while
// the module belongs to a saved graph.
#include "modular/state_pairs.h"
#include "modular/wires.h"
#include "modules/control/creators.h"
#include "platform/text_scan.h"

#include <math.h>
#include <stdlib.h>

#define LEVEL_LEDS      15
#define LEVEL_COUNTDOWN 1057 // an LED update every 1,059 samples

enum
{
    LEVEL_VALUE_REPORT = 20,
    OVERLOAD_REPORT = 21,
    PEAK_VALUE_REPORT = 22
};

typedef struct t_level
{
    t_module module;          // engine header; first, so the engine frees the whole block
    float sample_rate;        // from the creation text
    float w;                  // follower weight, 2 pi / sample rate
    float w_minus_one;        // w - 1
    float level;              // follower output
    float peak;               // held peak of the follower
    int reported[LEVEL_LEDS]; // LED states last posted
    int pending[LEVEL_LEDS];  // LED states being gathered by an update
    int level_value;          // 0..127, last posted
    int peak_value;           // 0..127, last posted
    int overload;             // 1 while the held peak exceeds 1, as last posted
    int countdown;            // samples to the next LED update; updated when negative
} t_level;

static void level_report(t_module *m, int id, int value)
{
    if (m->listener != nullptr)
        m->listener->writeInt(m, id, value);
}

// 80 log10 on a 0..127 scale. Written so that a NaN shows 0 rather than reaching an int cast.
static int meter_value(float v)
{
    const float l = 80.0f * log10f(v + 1e-10f);
    if (l >= 0.0f)
        return 127;
    if (!(l > -127.0f))
        return 0;
    return (int)(l + 127.0f);
}

// The bar segment of a value, truncated toward zero; kept within -1..15 so the cast is defined.
static int meter_segment(float v)
{
    const float s = log10f(v + 1e-10f) * 6.6666667f + 14.0f;
    if (!(s > -1.0f))
        return -1;
    return s >= 15.0f ? 15 : (int)s;
}

// Gathers the LEDs of level and peak, posts the ones that changed and the overload lamp. The
// per-sample path also lights LED 1 for a peak at or below segment 0.
static void level_update_leds(t_level *x, bool per_sample)
{
    int *pending = x->pending;
    const int k = meter_segment(x->level);
    for (int i = 0; i < (k > 14 ? 14 : k); ++i)
        pending[i] = 1;
    if (x->peak > x->level)
    {
        const int l = meter_segment(x->peak);
        if (l > 14)
            pending[14] = 1;
        else if (l >= 1)
            pending[l] = 1; // LED l + 1
        else if (per_sample)
            pending[0] = 1;
    }
    for (int i = 0; i < LEVEL_LEDS; ++i)
    {
        if (pending[i] != x->reported[i])
        {
            level_report(&x->module, i + 1, pending[i]);
            x->reported[i] = pending[i];
        }
        pending[i] = 0;
    }
    const int overload = x->peak > 1.0f ? 1 : 0;
    if (overload != x->overload)
    {
        level_report(&x->module, OVERLOAD_REPORT, overload);
        x->overload = overload;
    }
}

static void level_post_level(t_level *x)
{
    const int value = meter_value(x->level);
    if (value != x->level_value)
        level_report(&x->module, LEVEL_VALUE_REPORT, value);
    x->level_value = value;
}

// The held peak shows at most 1.0, and is held there.
static void level_post_peak(t_level *x)
{
    int value = 127;
    if (x->peak > 1.0f)
        x->peak = 1.0f;
    else
        value = meter_value(x->peak);
    if (value != x->peak_value)
    {
        level_report(&x->module, PEAK_VALUE_REPORT, value);
        x->peak_value = value;
    }
}

// An infinite or NaN input would otherwise hold the follower at NaN for good.
static void level_clear_if_not_finite(t_level *x)
{
    if (!isfinite(x->level) || !isfinite(x->peak))
        x->level = x->peak = 0.0f;
}

static void level_process(t_module *m, int n)
{
    t_level *x = (t_level *)m;
    if (m->saved == 0 || n <= 0)
        return;
    const float *in = module_input(m, 1);
    const float w = x->w, keep = -x->w_minus_one;
    const float start_peak = x->peak;
    float level = x->level, peak = x->peak;
    int countdown = x->countdown;
    for (int i = 0; i < n; ++i)
    {
        level = w * fabsf(2.0f * in[i]) + keep * level;
        if (level >= peak)
            peak = level;
        else
            peak = peak * (7.0f - w) / 7.0f;
        if (countdown < 0)
        {
            x->level = level;
            x->peak = peak;
            level_update_leds(x, false);
            countdown = LEVEL_COUNTDOWN;
        }
        else
            --countdown;
    }
    x->countdown = countdown;
    x->level = level;
    x->peak = peak;
    level_post_level(x);
    if (peak != start_peak)
        level_post_peak(x);
    level_clear_if_not_finite(x);
}

static void level_tick(t_module *m)
{
    t_level *x = (t_level *)m;
    if (m->saved == 0)
        return;
    const float w = x->w;
    x->level = w * fabsf(module_input(m, 1)[0]) - x->w_minus_one * x->level;
    if (x->level >= x->peak)
        x->peak = x->level;
    else
        x->peak = x->peak * (3.0f - w) / 3.0f;
    if (x->countdown < 0)
    {
        level_update_leds(x, true);
        level_post_level(x);
        level_post_peak(x);
        x->countdown = LEVEL_COUNTDOWN;
    }
    else
        --x->countdown;
    level_clear_if_not_finite(x);
}

static int level_set_parameter(t_module *, t_message *)
{
    return 0;
}

static int level_save_state(t_module *, std::ostream &, const char *)
{
    return 0;
}

// The panel's lamps and meters go back to rest whatever the module's flags.
static int level_load_state(t_module *m, std::istream &in)
{
    state_skip_pairs(in);
    level_report(m, OVERLOAD_REPORT, 0);
    level_report(m, LEVEL_VALUE_REPORT, 0);
    level_report(m, PEAK_VALUE_REPORT, 0);
    return 0;
}

t_module *create_level(const char *text)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    if (text == nullptr || text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3)
        return nullptr;
    if (!(sample_rate > 0.0f) || !isfinite(sample_rate)) // the follower weight divides by it
        return nullptr;
    t_level *x = (t_level *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, 1, 0);
    x->sample_rate = sample_rate;
    x->w = 6.2831855f / sample_rate;
    x->w_minus_one = x->w - 1.0f;
    x->countdown = LEVEL_COUNTDOWN;
    x->module.tick = level_tick;
    x->module.process = level_process;
    x->module.set_parameter = level_set_parameter;
    x->module.save_state = level_save_state;
    x->module.load_state = level_load_state;
    module_set_names(&x->module, "level", name);
    return &x->module;
}
