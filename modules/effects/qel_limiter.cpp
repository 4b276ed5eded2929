// Stereo peak limiter without parameters: one sample of look-ahead, a 64:1 envelope on levels
// above 1/1.4 and a hard clip at 1. Inputs and outputs 1 left, 2 right. Reports id 10 (1 while
// limiting) and id 20 (1 when a sample was clipped) at each meter update.
#include "modular/QelGuiQueueWriter.h"
#include "modular/module_parameters.h"
#include "modular/signals.h"
#include "modules/effects/creators.h"
#include "modules/effects/qel_compressor_stage.h"
#include "modules/effects/qel_creation_text.h"

#include <math.h>
#include <stdlib.h>

// Derives one gain from the louder channel and applies it to both, so the stereo balance holds.
// The level drives a one-pole envelope that switches between attack and release coefficients; the
// gain computed from the current sample is applied to the previous one, which is then clipped and
// output. The lowest gain and a clip flag are gathered between meter updates, then reported and
// restarted. Envelope and delayed samples persist from block to block.
enum
{
    LIMITING_REPORT = 10,
    CLIPPING_REPORT = 20
};

#define QEL_LIMITER_METER_PERIOD 2000 // a meter update every 2,001 samples

typedef struct t_qel_limiter
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    t_qel_one_pole attack;  // 225 Hz
    t_qel_one_pole release; // 0.54 Hz
    // The filter's memory, the a1 it was last run with, and its output. The memory is only
    // meaningful together with that a1.
    float envelope_state, envelope_last_a1, envelope;
    float delayed_l, delayed_r; // the previous input samples
    float minimum_gain;
    int32_t limiting_reported;
    // Set by the clip and held until the next meter update, so a single clipped sample is still
    // reported.
    uint8_t clipped;
    int32_t clipping_reported;
    int32_t meter_countdown;
    uint8_t changed, snap, force;
    int32_t countdown;
} t_qel_limiter;

// Sends a value only when it differs from the last one for that id; the caller passes the matching
// memory.
static void qel_limiter_report(t_qel_limiter *x, int id, int32_t value, int32_t *last)
{
    if (value == *last)
        return;
    *last = value;
    t_module *m = &x->module;
    if (m->saved != 0 && m->listener != nullptr)
        m->listener->writeInt(m, id, value);
}

// Hard clip to [-1, 1]; a sample that is no number becomes 0.
static float qel_limiter_clip(float v, uint8_t *clipped)
{
    // Exactly 1 passes without counting as clipped. A value that is no number fails this test and
    // so raises the flag too.
    if (fabsf(v) <= 1.0f)
        return v;
    *clipped = 1;
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

static void qel_limiter_process(t_module *m, int n)
{
    t_qel_limiter *x = (t_qel_limiter *)m;
    if (x->changed != 0)
    {
        if (x->snap != 0)
            x->countdown = 0;
        x->changed = x->snap = 0;
    }
    const float *in_l = module_input(m, 1);
    const float *in_r = module_input(m, 2);
    float *out_l = module_output(m, 1);
    float *out_r = module_output(m, 2);
    for (int i = 0; i < n; ++i)
    {
        if (x->countdown <= 0)
        {
            x->countdown = QEL_CONTROL_PERIOD;
            x->force = 0;
        }
        else
            --x->countdown;
        // Picks by magnitude but keeps the sign, which the next step removes.
        const float v = fabsf(in_l[i]) > fabsf(in_r[i]) ? in_l[i] : in_r[i];
        float r = fabsf(v * 1.4f);
        // The floor of 1 lets the envelope settle at 1 for levels up to about 0.714, where the
        // gain is 1.
        r = r > 1.0f ? r : 1.0f; // a level that is no number counts as none
        if (r > 1e30f)
            r = 1e30f; // an infinite input would leave the envelope no number for good
        // A level above the envelope takes the fast filter, one at or below it the slow one.
        const t_qel_one_pole &p = r <= x->envelope ? x->release : x->attack;
        // For a steady input r the state settles at r / (1 + a1). Rescaling by the old and new a1
        // moves it to the new filter's scale; without this, switching between attack and release
        // would make the envelope jump.
        if (p.a1 != x->envelope_last_a1)
            x->envelope_state *= (x->envelope_last_a1 + 1.0f) / (p.a1 + 1.0f);
        // The output uses the old state, so it must be computed before the state is updated.
        x->envelope = p.b0 * r + p.c1 * x->envelope_state;
        x->envelope_state = r - p.a1 * x->envelope_state;
        x->envelope_last_a1 = p.a1;
        float g = 1.0f;
        if (x->envelope > 1.0f)
        {
            // A steady level of 1 gives an envelope of 1.4 and a gain of about 0.718. The exponent
            // is 1/64 - 1, so 64 dB more above the threshold comes out as 1 dB more.
            g = (float)pow((double)x->envelope, -0.984375); // 64:1
            x->delayed_l *= g;
            x->delayed_r *= g;
        }
        if (g < x->minimum_gain)
            x->minimum_gain = g;
        out_l[i] = qel_limiter_clip(x->delayed_l, &x->clipped);
        out_r[i] = qel_limiter_clip(x->delayed_r, &x->clipped);
        if (x->meter_countdown <= 0)
        {
            // 0.98 is about 0.18 dB of reduction; less than that does not count as limiting.
            qel_limiter_report(x, LIMITING_REPORT, x->minimum_gain < 0.98f ? 1 : 0,
                               &x->limiting_reported);
            qel_limiter_report(x, CLIPPING_REPORT, x->clipped, &x->clipping_reported);
            x->clipped = 0;
            x->minimum_gain = 1.0f;
            x->meter_countdown = QEL_LIMITER_METER_PERIOD;
        }
        else
            --x->meter_countdown;
        // Stored last, after the previous samples have been output: this is the one-sample
        // look-ahead, and it delays the audio by one sample.
        x->delayed_l = in_l[i];
        x->delayed_r = in_r[i];
    }
}

// Returns the envelope to its unity-gain value and drops the held samples. The meter fields are
// kept, so an interval under way still counts what came before.
static void qel_limiter_reset(t_module *m)
{
    t_qel_limiter *x = (t_qel_limiter *)m;
    x->envelope_state = x->envelope_last_a1 = 0.0f;
    x->envelope = 1.0f;
    x->delayed_l = x->delayed_r = 0.0f;
    x->changed = x->snap = 1;
}

static void qel_limiter_parameter_changed(t_module *m, int, intptr_t how)
{
    t_qel_limiter *x = (t_qel_limiter *)m;
    x->changed = 1;
    if (how == PARAMETER_LOADED)
        x->snap = 1;
}

t_module *create_qel_limiter(const char *text)
{
    float sample_rate = 0.0f;
    char name[64];
    if (!qel_read_creation_text(text, &sample_rate, name))
        return nullptr;
    t_qel_limiter *x = (t_qel_limiter *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, 2, 2);
    x->module.process = qel_limiter_process;
    x->module.reset = qel_limiter_reset;
    x->module.parameter_changed = qel_limiter_parameter_changed;
    module_set_names(&x->module, "qel_limiter", name);
    x->sample_rate = sample_rate;
    // The arguments are pi x 225 / sample_rate and, below, pi x 0.54 / sample_rate: the tangent
    // form of a cutoff frequency in a bilinear filter design.
    x->attack = qel_one_pole_from_tan(tanf(706.85834f / sample_rate));
    x->release = qel_one_pole_from_tan(tanf(1.6964601f / sample_rate));
    x->envelope = 1.0f;
    // Left at the zero from calloc, this would report limiting at the first meter update even for
    // silence.
    x->minimum_gain = 1.0f;
    x->meter_countdown = QEL_LIMITER_METER_PERIOD;
    x->changed = x->snap = x->force = 1;
    return &x->module;
}
