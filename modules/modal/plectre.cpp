// Plectrum: from input 1 above 0.1 the force rises exponentially toward its target and drops to 0
// once it passes 80 % of it, as the string leaves the pick; then it waits for input 1 to fall.
// Input 2 raises the stiffness by e^(mod1 x), input 3 lowers it by e^(-mod2 x), input 4 scales
// the target by 1 + 5 mod3 x; output 1 is the force.
#include "modular/message.h"
#include "modular/wires.h"
#include "modules/modal/creators.h"
#include "modules/modal/mallet_family.h"
#include "modules/modal/modal_finite.h"

#include <math.h>
#include <stdlib.h>

// Computes a plucking force sample by sample with a three-phase machine that is kept in the module
// between blocks. Idle waits for a trigger above 0.1, fixes the target and the rate from the
// settings and the modulation inputs at that one sample, and starts the contact. Contact closes a
// fixed share of the remaining gap per sample, and released holds 0 until the trigger falls.
// Parameter messages change the stored settings, while a trigger message leaves a request that the
// next block consumes. Saving and loading share one key table.
typedef struct t_plectre
{
    // Has to stay the first member: the slots receive a t_module pointer and cast it to t_plectre.
    t_module module;
    float sample_rate;
    float cutoff; // Hz, the stiffness
    float strength;
    float mod1, mod2, mod3;
    int trigger_request;
    int pluck_state; // idle, contact or released
    // rate_term - 1, so negative for a rate below 1; the step rate * target - decay * force equals
    // force + rate * (target - force).
    float decay_term;
    float rate_term; // the share of the distance to the target closed per sample
    float target;
    float force_out;
} t_plectre;

enum
{
    // Has to stay 0, the value the zeroed block starts with.
    IDLE = 0,
    CONTACT,
    RELEASED
};

enum
{
    STIFFNESS = 1,
    STRENGTH,
    TRIG,
    MOD_1,
    MOD_2,
    MOD_3
};

// TRIG is left out because it holds no value to read back. The length, 5, is repeated in
// plectre_load_state.
static const int plectre_reported[] = {STIFFNESS, STRENGTH, MOD_1, MOD_2, MOD_3};

// Runs on local copies of the state and writes them back after the loop. From rest, with a rate of
// 0.5 and a target of 1, the output is 0.5, 0.75, 0.875 and then 0.
static void plectre_process(t_module *m, int n)
{
    t_plectre *x = (t_plectre *)m;
    const bool request = x->trigger_request != 0;
    // A request restarts the machine from any phase, even released. The force is not cleared here,
    // so a pluck on the first sample that interrupts a contact climbs from the force already
    // reached.
    if (request)
        x->pluck_state = IDLE;
    const float *trig = module_input(m, 1);
    const float *up = module_input(m, 2);
    const float *down = module_input(m, 3);
    const float *boost = module_input(m, 4);
    float *out = module_output(m, 1);
    int state = x->pluck_state;
    float force = x->force_out, target = x->target, rate = x->rate_term, decay = x->decay_term;
    for (int i = 0; i < n; ++i)
    {
        const float t = mallet_trigger_sample(trig, i, request);
        switch (state)
        {
            case IDLE:
                if (t > 0.1f && x->strength > 0.0f)
                {
                    // The modulation inputs are read at this sample alone, so later changes in
                    // them, in the cutoff or in the strength leave the running contact as it is.
                    rate = expf(x->mod1 * modal_finite(up[i]) - x->mod2 * modal_finite(down[i])) *
                           4.53236151f * x->cutoff / x->sample_rate;
                    // With mod3 at 0.2, an input of 1 doubles the target.
                    target = x->strength * (1.0f + 5.0f * x->mod3 * modal_finite(boost[i]));
                    decay = rate - 1.0f;
                    force = rate * target - decay * force;
                    out[i] = force;
                    state = CONTACT;
                }
                else
                {
                    // Idle up to the next sample that plucks.
                    out[i] = force = 0.0f;
                    const bool armed = x->strength > 0.0f;
                    // Looks one sample ahead and stops just before a pluck, so that the outer loop
                    // lands on it. The threshold has to match the one above, or plucks would be
                    // skipped.
                    while (i + 1 < n && !(armed && trig[i + 1] > 0.1f))
                        out[++i] = 0.0f;
                }
                break;
            case CONTACT:
                force = rate * target - decay * force;
                out[i] = force;
                // The sample that passes the limit still goes out, and 0 follows on the next. If
                // the trigger has already fallen there is nothing to wait for, so the phase goes
                // straight to idle.
                if ((double)force > 0.8 * (double)target)
                    state = t > 0.1f ? RELEASED : IDLE;
                break;
            default:
                out[i] = force = 0.0f;
                // This sample is still 0, so a new pluck comes one sample later at the earliest.
                if (t < 0.1f)
                    state = IDLE;
                break;
        }
    }
    x->pluck_state = state;
    x->force_out = force;
    x->target = target;
    x->rate_term = rate;
    x->decay_term = decay;
    x->trigger_request = 0;
}

static int plectre_set_parameter(t_module *m, t_message *message)
{
    t_plectre *x = (t_plectre *)m;
    if (message->kind != MESSAGE_MIDI_INT && message->kind != MESSAGE_MIDI_FLOAT)
        return 0; // no value of this module's scale
    float v = 0.0f;
    if (!mallet_message_value(message, &v))
        return 0;
    float value = 0.0f, *field = nullptr;
    switch (message->id)
    {
        case STIFFNESS:
            field = &x->cutoff;
            // Amounts to 8 * 2^(v / 13) Hz: 13 gives 16 Hz and 26 gives 32 Hz.
            value = v > 0.1f ? (float)(0.5 * exp(((double)v / 13.0 + 4.0) * 0.69314718246459961))
                             : 1.0f;
            break;
        case STRENGTH:
            field = &x->strength;
            // 64 gives 1; a strength of 0 keeps the idle phase from plucking.
            value = v / 64.0f;
            break;
        case TRIG:
            // The value is not looked at, so a 0 triggers too.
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
        case MOD_3:
            field = &x->mod3;
            // 32 gives 1 and 64 gives 3.
            value = (float)((exp(0.02166084939 * (double)v) - 1.0) * 0.9999999999);
            break;
        default:
            break;
    }
    if (field != nullptr && isfinite(value)) // far beyond the MIDI scale: ignored
        *field = value;
    return 0;
}

// R of the family with rounding.
static int plectre_amount_reading(float m)
{
    // An amount of 1 gives ln 4 * 46.166 + 0.5, about 64.5.
    return mallet_report_value(log(3.0000000003 * (double)m + 1.0) * 46.166241313771494 + 0.5);
}

static int plectre_get_parameter(t_module *m, int id, t_message *out)
{
    const t_plectre *x = (const t_plectre *)m;
    out->kind = MESSAGE_MIDI_INT;
    out->id = id;
    out->module = m->index;
    switch (id)
    {
        case STIFFNESS:
            // Inverts the setter's curve: 16 Hz gives (log2(32) - 4) * 13 = 13.
            out->value.i = mallet_report_value((logf(2.0f * x->cutoff) * 1.442695f - 4.0f) * 13.0f);
            return 0;
        case STRENGTH:
            out->value.i = mallet_report_value(64.0f * x->strength);
            return 0;
        case MOD_1:
            out->value.i = plectre_amount_reading(x->mod1);
            return 0;
        case MOD_2:
            out->value.i = plectre_amount_reading(x->mod2);
            return 0;
        case MOD_3:
            // The third cancels the factor 3 inside the reading: a mod3 of 1 gives about 32.5,
            // matching the 32 that sets it.
            out->value.i = plectre_amount_reading(0.333333343f * x->mod3);
            return 0;
        default:
            return 1;
    }
}

// The entries point into the module itself, and the returned count has to match the number filled
// in.
static int plectre_keys(t_module *m, t_mallet_key keys[MALLET_MAX_KEYS])
{
    t_plectre *x = (t_plectre *)m;
    keys[0] = {"cutoff", &x->cutoff, nullptr, true};
    keys[1] = {"strength", &x->strength, nullptr, false};
    keys[2] = {"mod1", &x->mod1, nullptr, false};
    keys[3] = {"mod2", &x->mod2, nullptr, false};
    keys[4] = {"mod3", &x->mod3, nullptr, false};
    return 5;
}

static int plectre_save_state(t_module *m, std::ostream &out, const char *indent)
{
    return mallet_family_save_state(m, out, indent, plectre_keys);
}

static int plectre_load_state(t_module *m, std::istream &in)
{
    return mallet_family_load_state(m, in, plectre_keys, plectre_reported, 5, true);
}

// A contact under way keeps its rate term; the new sample rate counts from the next pluck.
static void plectre_set_sample_rate(t_module *m, int rate)
{
    if (rate > 0) // the pluck divides by it
        ((t_plectre *)m)->sample_rate = (float)rate;
}

t_module *create_plectre(const char *text)
{
    t_mallet_creation c;
    if (!mallet_scan_creation(text, &c) || !(c.cutoff > 0.0f) || !isfinite(c.cutoff) ||
        !isfinite(c.strength))
        return nullptr;
    t_plectre *x = (t_plectre *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    t_module *m = &x->module;
    // Comes before the slot assignments, since it installs default slots that would otherwise
    // replace them.
    module_init(m, 4, 1);
    x->sample_rate = c.sample_rate;
    x->cutoff = c.cutoff;
    x->strength = c.strength;
    m->process = plectre_process;
    m->set_parameter = plectre_set_parameter;
    m->get_parameter = plectre_get_parameter;
    m->save_state = plectre_save_state;
    m->load_state = plectre_load_state;
    m->set_sample_rate = plectre_set_sample_rate;
    module_set_names(m, "plectre", c.name);
    x->rate_term = 6.28318548f * x->cutoff / x->sample_rate;
    x->decay_term = x->rate_term - 1.0f;
    return m;
}
