// Panpot: a mono signal placed by a cubic pan law on positions 0 to 0.25, the gains recomputed
// every 101 samples from the angle and input 2 and reached over 100-sample ramps.
//   input 1: the signal; input 2: modulation; outputs 1 and 2: left and right
#include "modular/QelGuiQueueWriter.h"
#include "modular/signals.h"
#include "modular/state_pairs.h"
#include "modules/dsp/smooth_var.h"
#include "modules/effects/creators.h"
#include "parameters/parameter_math.h"
#include "platform/text_scan.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

enum
{
    ANGLE = 1,
    MODULATION = 2
};

#define PANPOT_RAMP     100
#define PANPOT_INTERVAL 100 // countdown between gain updates

typedef struct t_panpot
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    t_smooth_var left, right;
    float angle;      // 0 left to 1 right
    float modulation; // how far input 2 moves the position
    int32_t countdown;
} t_panpot;

// Cubic gain law, used by both channels with mirrored arguments: 0 gives 0, the middle 0.125 gives
// about 0.853, and 0.25 gives about 0.974. The peak of 1 lies near 0.211.
static float panpot_law(float x)
{
    return ((20.785267f * x - 31.177902f) * x + 10.392633f) * x;
}

// The gains for the position; the law covers 0 to 0.25, and a position that is no number keeps
// the gains where they are.
static void panpot_update(t_panpot *x, float m)
{
    const float a = x->angle, k = x->modulation;
    // The modulation's reach is scaled by the distance to the nearer edge, so with k and m at most
    // 1 in size the position stays in range. Angle 0.25 with k 1 and m 1 gives 0.25 x 0.25 x 2 =
    // 0.125, the middle; angle 0.75 with m -1 also gives 0.125.
    float p = a < 0.5f ? a * 0.25f * (1.0f + k * m) : (k * (1.0f - a) * m + a) * 0.25f;
    // Set before the test below, so a position that is no number also waits a full interval before
    // the next try.
    x->countdown = PANPOT_INTERVAL;
    // Only a NaN differs from itself. It has to be caught here, since the clamp would let it
    // through to the ramps.
    if (p != p)
        return;
    p = p < 0.0f ? 0.0f : (p > 0.25f ? 0.25f : p);
    x->right.rampTo(panpot_law(p));
    x->left.rampTo(panpot_law(0.25f - p));
}

static void panpot_sample(t_panpot *x, float in, float m, float *left, float *right)
{
    // 100 samples count down, and the next one updates and takes the first ramp step, so a ramp of
    // 100 steps is done before the next update.
    if (x->countdown > 0)
        --x->countdown;
    else
        panpot_update(x, m);
    x->left.step();
    x->right.step();
    *left = in * x->left.current;
    *right = in * x->right.current;
}

static void panpot_tick(t_module *m)
{
    panpot_sample((t_panpot *)m, module_input(m, 1)[0], module_input(m, 2)[0], module_output(m, 1),
                  module_output(m, 2));
}

static void panpot_process(t_module *m, int n)
{
    t_panpot *x = (t_panpot *)m;
    const float *in = module_input(m, 1);
    const float *mod = module_input(m, 2);
    float *left = module_output(m, 1);
    float *right = module_output(m, 2);
    for (int i = 0; i < n; ++i)
    {
        float l, r;
        panpot_sample(x, in[i], mod[i], &l, &r);
        left[i] = l;
        right[i] = r;
    }
}

static int panpot_set_parameter(t_module *m, t_message *message)
{
    t_panpot *x = (t_panpot *)m;
    if (message->kind != MESSAGE_MIDI_INT && message->kind != MESSAGE_MIDI_FLOAT)
        return 0;
    const float v = message->kind == MESSAGE_MIDI_INT ? (float)message->value.i : message->value.f;
    if (!isfinite(v))
        return 0;
    // A change takes effect at the next gain update, at most 101 samples later, and then as a
    // ramp. The factor is 1/127, so 127 gives 1.
    if (message->id == ANGLE)
        x->angle = v * 0.007874016f;
    else if (message->id == MODULATION)
        x->modulation = v * 0.007874016f;
    return 0;
}

static int panpot_get_parameter(t_module *m, int id, t_message *out)
{
    const t_panpot *x = (const t_panpot *)m;
    out->kind = MESSAGE_MIDI_INT;
    out->module = m->index;
    out->id = id;
    out->value.i = 0;
    if (id != ANGLE && id != MODULATION)
        return 1;
    // The added 0.5 rounds: 64 is stored as about 0.504, comes back as 64.5 and is cut to 64.
    const int v =
        parameter_math::truncToInt(127.0f * (id == ANGLE ? x->angle : x->modulation) + 0.5f);
    out->value.i = v < 0 ? 0 : (v > 127 ? 127 : v);
    return 0;
}

static int panpot_save_state(t_module *m, std::ostream &out, const char *indent)
{
    const t_panpot *x = (const t_panpot *)m;
    state_write_float(out, indent, " angle        ", x->angle);
    state_write_float(out, indent, " modulation   ", x->modulation);
    return 0;
}

static int panpot_load_state(t_module *m, std::istream &in)
{
    t_panpot *x = (t_panpot *)m;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    while (state_read_pair(in, name, value))
    {
        if (strcmp(name, "angle") == 0)
            state_value_float(value, &x->angle);
        else if (strcmp(name, "modulation") == 0)
            state_value_float(value, &x->modulation);
    }
    if (m->saved != 0 && m->listener != nullptr)
        for (int id : {ANGLE, MODULATION})
            m->listener->writeQueryResult(m, id);
    return 0;
}

// The ramps and the update interval are counted in samples, so a new rate changes neither count;
// they simply last a different time.
static void panpot_set_sample_rate(t_module *m, int rate)
{
    if (rate > 0)
        ((t_panpot *)m)->sample_rate = (float)rate;
}

t_module *create_panpot(const char *text)
{
    float rate = 0.0f, angle = 0.0f, unused = 0.0f;
    int buffer_size = 0;
    char name[64];
    // All five fields are required, and the negated comparison also turns away a rate that is NaN.
    if (text == nullptr ||
        text_scan(text, "%f %d %f %f %63s", &rate, &buffer_size, &angle, &unused, name) != 5 ||
        !(rate > 0.0f) || !isfinite(rate) || !isfinite(angle))
        return nullptr;
    t_panpot *x = (t_panpot *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, 2, 2);
    x->module.tick = panpot_tick;
    x->module.process = panpot_process;
    x->module.set_parameter = panpot_set_parameter;
    x->module.get_parameter = panpot_get_parameter;
    x->module.save_state = panpot_save_state;
    x->module.load_state = panpot_load_state;
    x->module.set_sample_rate = panpot_set_sample_rate;
    module_set_names(&x->module, "panpot", name);
    x->sample_rate = rate;
    x->left.rampLength = x->right.rampLength = PANPOT_RAMP;
    x->angle = angle;
    // Both gains start at zero from calloc and the first update comes after 100 samples, so the
    // output is silent that long and then ramps up.
    x->countdown = PANPOT_INTERVAL;
    return &x->module;
}
