// Noise mallet: a two-stage force pulse per rising edge of input 1 through 0.1, multiplied sample
// by sample by a random factor from 1 to just below 2. Input 2 raises the stiffness and input 3
// the strength, each by an amount in octaves per unit; output 1 is the force.
#include "modular/message.h"
#include "modular/wires.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/dsp/rand15.h"
#include "modules/modal/creators.h"
#include "modules/modal/mallet_family.h"
#include "modules/modal/modal_finite.h"

#include <math.h>
#include <stdlib.h>

// Strikes add to the first of two one-pole stages, and the second smooths that into a pulse, which
// is roughened only on its way out so the randomness does not feed back. The block and the
// single-sample callback share the stages, the gate and the coefficients but follow different
// strike laws. Coefficients are worked out at a strike and held until the next one, a rate change
// or a reset, so messages that change stiffness or strength leave a sounding pulse alone. Beside
// its module the record holds plain numbers, and creation sets no destroy callback.
typedef struct t_noise_mallet
{
    t_module module;
    float sample_rate;
    // Must change together with sample_rate: the strike divides by the rate through this exponent,
    // while mallet_rate_pair takes the plain rate.
    float log2_rate;
    float strength;
    float mod1, mod2; // octaves per unit of inputs 2 and 3
    float gain;       // input gain of the second stage
    float pole;       // of both stages
    int trigger_request;
    int gate;
    float cutoff; // Hz, the stiffness
    float y1, y2;
} t_noise_mallet;

enum
{
    STIFFNESS = 1,
    STRENGTH,
    TRIG,
    MOD_1,
    MOD_2
};

// TRIG is left out, matching noise_mallet_get_parameter, which has no value for it and returns 1.
static const int noise_mallet_reported[] = {STIFFNESS, STRENGTH, MOD_1, MOD_2};

static float noise_mallet_stiffness(const t_noise_mallet *x, float x2)
{
    // 2^(-log2_rate) is the division by the rate. Cutoff 100 Hz at 44100 Hz without modulation
    // gives 628.3 / 44100 = 0.01425; one octave up doubles it.
    return 6.28318548f * x->cutoff * fast_exp2(x->mod1 * modal_finite(x2) - x->log2_rate);
}

// The pulse times 1 + r / 32768.
static float noise_mallet_roughen(float y)
{
    return (1.0f + (float)rand15() * 3.05175781e-05f) * y;
}

static void noise_mallet_process(t_module *m, int n)
{
    t_noise_mallet *x = (t_noise_mallet *)m;
    const bool request = x->trigger_request != 0;
    // Readies the gate so that a message can strike while input 1 is still high.
    if (request)
        x->gate = 0;
    const float *trig = module_input(m, 1);
    const float *stiffness = module_input(m, 2);
    const float *boost = module_input(m, 3);
    float *out = module_output(m, 1);
    for (int i = 0; i < n; ++i)
    {
        const float t = mallet_trigger_sample(trig, i, request);
        if (x->gate == 0 && t > 0.1f)
        {
            const float o = noise_mallet_stiffness(x, stiffness[i]);
            // The gain enters once at the strike and once in the second stage, so together they
            // give o / (o + 1)^2. With o = 0.25 the gain is 0.4 and the pole 0.8; a strike of
            // strength 1 from rest, without boost, then takes y2 through 0.16, 0.256, 0.307 and
            // 0.328.
            x->gain = sqrtf(o) / (o + 1.0f);
            x->pole = 1.0f / (o + 1.0f);
            // The old tail is kept under the new strike. Strength 0.5, an amount of 1 and an input
            // of 1 give 0.5 x 2 = 1 before the gain.
            x->y1 = x->strength * x->gain * fast_exp2(modal_finite(boost[i]) * x->mod2) +
                    x->pole * x->y1;
            x->gate = 1;
        }
        else
        {
            // A level of exactly 0.1 changes nothing, so only a fall below it readies the next
            // strike.
            if (x->gate == 1 && t < 0.1f)
                x->gate = 0;
            x->y1 = 1e-22f + x->pole * x->y1;
        }
        x->y2 = x->gain * x->y1 + x->pole * x->y2;
        out[i] = noise_mallet_roughen(x->y2);
    }
    x->trigger_request = 0;
}

// One sample with the older strike law: o / (o + 1) without the root, ten times the strength and
// a linear strength modulation.
static void noise_mallet_tick(t_module *m)
{
    t_noise_mallet *x = (t_noise_mallet *)m;
    const float t = module_input(m, 1)[0];
    if (x->gate == 1)
    {
        x->y1 = 1e-22f + x->pole * x->y1;
        x->y2 = x->gain * x->y1 + x->pole * x->y2;
        if (t < 0.1f)
            x->gate = 0;
    }
    else if (t > 0.1f)
    {
        const float o = noise_mallet_stiffness(x, module_input(m, 2)[0]);
        // Here gain + pole = 1, so the second stage passes a constant unchanged.
        x->gain = o / (o + 1.0f);
        x->pole = 1.0f / (o + 1.0f);
        x->gate = 1;
        // Strength 0.5, mod2 0.1 and an input of 1 give 10 x 0.5 x 1.5 = 7.5 before the gain.
        x->y1 = 10.0f * x->strength *
                    (5.0f * x->mod2 * modal_finite(module_input(m, 3)[0]) + 1.0f) * x->gain +
                x->pole * x->y1;
        x->y2 = x->gain * x->y1 + x->pole * x->y2;
    }
    else
    {
        x->y1 = 1e-22f + x->pole * x->y1;
        x->y2 = x->gain * x->y1 + x->pole * x->y2;
    }
    module_output(m, 1)[0] = noise_mallet_roughen(x->y2);
}

static int noise_mallet_set_parameter(t_module *m, t_message *message)
{
    t_noise_mallet *x = (t_noise_mallet *)m;
    float v = 0.0f;
    if (!mallet_message_value(message, &v))
        return 0;
    float value = 0.0f, *field = nullptr;
    switch (message->id)
    {
        case STIFFNESS:
            field = &x->cutoff;
            // 16 x 2^(v / 19.5) Hz: 0 gives 16 Hz and 39 gives 64 Hz.
            value = (float)exp((0.666666687 * v / 13.0 + 4.0) * 0.69314718246459961);
            break;
        case STRENGTH:
            field = &x->strength;
            value = v / 64.0f;
            break;
        case TRIG:
            if (v != 0.0f)
                x->trigger_request = 1;
            break;
        case MOD_1:
            field = &x->mod1;
            value = mallet_amount(v);
            break;
        case MOD_2:
            field = &x->mod2;
            value = mallet_amount(v);
            break;
        default:
            break;
    }
    if (field != nullptr && isfinite(value)) // far beyond the MIDI scale: ignored
        *field = value;
    return 0;
}

static int noise_mallet_get_parameter(t_module *m, int id, t_message *out)
{
    const t_noise_mallet *x = (const t_noise_mallet *)m;
    out->kind = MESSAGE_MIDI_INT;
    out->id = id;
    out->module = m->index;
    out->value.i = 0;
    switch (id)
    {
        case STIFFNESS:
        {
            // Undoes the setter's two thirds in two conversions: 64 Hz is 26 steps, reported as
            // 39. The steps are converted first, so a value read back can differ slightly from the
            // one sent.
            const double steps = (logf(x->cutoff) * 1.442695f - 4.0f) * 13.0f;
            out->value.i = mallet_report_value(1.5 * (double)mallet_report_value(steps));
            return 0;
        }
        case STRENGTH:
            out->value.i = mallet_report_value(floor(64.0 * (double)x->strength + 0.5));
            return 0;
        case MOD_1:
            out->value.i = mallet_amount_report(x->mod1);
            return 0;
        case MOD_2:
            out->value.i = mallet_amount_report(x->mod2);
            return 0;
        default:
            return 1;
    }
}

static int noise_mallet_keys(t_module *m, t_mallet_key keys[MALLET_MAX_KEYS])
{
    t_noise_mallet *x = (t_noise_mallet *)m;
    // The same table serves saving and loading, so a key renamed here changes both.
    keys[0] = {"cutoff", &x->cutoff, nullptr, true};
    keys[1] = {"strength", &x->strength, nullptr, false};
    keys[2] = {"mod1", &x->mod1, nullptr, false};
    keys[3] = {"mod2", &x->mod2, nullptr, false};
    return 4;
}

static int noise_mallet_save_state(t_module *m, std::ostream &out, const char *indent)
{
    return mallet_family_save_state(m, out, indent, noise_mallet_keys);
}

static int noise_mallet_load_state(t_module *m, std::istream &in)
{
    return mallet_family_load_state(m, in, noise_mallet_keys, noise_mallet_reported, 4, false);
}

static void noise_mallet_set_sample_rate(t_module *m, int rate)
{
    t_noise_mallet *x = (t_noise_mallet *)m;
    if (rate <= 0)
        return; // the filters divide by it
    x->sample_rate = (float)rate;
    x->log2_rate = log2f((float)rate);
    mallet_rate_pair(x->cutoff, x->sample_rate, &x->gain, &x->pole);
}

static void noise_mallet_reset(t_module *m)
{
    t_noise_mallet *x = (t_noise_mallet *)m;
    x->y1 = x->y2 = 0.0f;
    x->trigger_request = x->gate = 0;
    x->log2_rate = logf(x->sample_rate) * 1.442695f;
    mallet_rate_pair(x->cutoff, x->sample_rate, &x->gain, &x->pole);
}

t_module *create_noise_mallet(const char *text)
{
    t_mallet_creation c;
    if (!mallet_scan_creation(text, &c) || !(c.cutoff > 0.0f) || !isfinite(c.cutoff) ||
        !isfinite(c.strength))
        return nullptr;
    t_noise_mallet *x = (t_noise_mallet *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    t_module *m = &x->module;
    module_init(m, 3, 1);
    x->sample_rate = c.sample_rate;
    x->cutoff = c.cutoff;
    x->strength = c.strength;
    m->tick = noise_mallet_tick;
    m->process = noise_mallet_process;
    m->set_parameter = noise_mallet_set_parameter;
    m->get_parameter = noise_mallet_get_parameter;
    m->save_state = noise_mallet_save_state;
    m->load_state = noise_mallet_load_state;
    m->set_sample_rate = noise_mallet_set_sample_rate;
    m->reset = noise_mallet_reset;
    module_set_names(m, "noise_mallet", c.name);
    // Needs sample_rate and cutoff already stored; until it runs, log2_rate and the pole are still
    // the zeros from calloc.
    noise_mallet_reset(m);
    return m;
}
