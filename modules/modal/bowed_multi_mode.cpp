// Bank of damped two-pole modes driven by a bow. Input 1 the bow velocity, input 2 the bow force,
// input 3 the pitch in octaves times the modulation depth. At the bow the friction force follows
// the difference of the bow's velocity and the modes' (their sum one sample before) along a
// hyperbolic curve, largest at a difference of 0.04, with a random part proportional to the force;
// it drives every mode.
#include "modules/modal/bowed_multi_mode.h"

#include "modular/message.h"
#include "modular/state_pairs.h"
#include "modular/wires.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/dsp/rand15.h"
#include "modules/modal/mallet_family.h"
#include "modules/modal/modal_bank.h"
#include "modules/modal/modal_finite.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

// Samples for which pitch changes are held off after a redesign. Counting 20 down to -1 puts
// pitch-driven redesigns at least 22 samples apart, which bounds their cost under a fast-moving
// pitch input.
#define BOWED_COUNTDOWN 20

enum
{
    AMPLITUDE_PARAM = 1,
    DAMPING_PARAM = 3,
    DAMP_FREQ_PARAM = 4,
    MODULATION_PARAM = 6,
    FORCE_PARAM = 7,
    VELOCITY_PARAM = 8,
    NOISE_PARAM = 9,
    AMP_FREQ_PARAM = 10,
    FREQ_DEV_PARAM = 32
};

// head has to stay first: the slot functions cast the t_module pointer straight to this record.
// The block is zero-filled, so force, velocity and noise are 0, and the bow is silent, until a
// message or a loaded state sets them.
typedef struct t_bowed_multi_mode
{
    t_modal_bank_module head; // engine header and bank, for the shared slots
    int excitation_point;
    int listening_point;
    float pitch_factor;
    float force;         // bow force scale
    float velocity;      // bow velocity scale
    float noise;         // friction noise scale
    float mode_velocity; // the modes' sum one sample before
    int countdown;
    // The friction one and two samples back.
    float friction_1, friction_2;
    // The modulated pitch of the last redesign, not of the last sample, so a slow drift adds up
    // until it crosses the threshold.
    float last_pitch;
} t_bowed_multi_mode;

// d is in octaves, so d = 1 gives a factor of about 2 and d = 0 leaves the modes at their own
// pitch. Every redesign, forced or not, restarts the hold-off.
static void bowed_recompute(t_bowed_multi_mode *x, float d)
{
    x->last_pitch = d;
    x->countdown = BOWED_COUNTDOWN;
    const float p = fast_exp2(d);
    x->pitch_factor = p;
    modal_bank_design(&x->head.bank, p, x->head.bank.damp_freq, 1.0f,
                      1.0f / x->head.bank.sample_rate);
}

// Clears the memory of the modes and of the friction but keeps the coefficients. mode_velocity is
// left to the caller, which stores its zeroed sum there.
static void bowed_rest(t_bowed_multi_mode *x)
{
    for (int j = 0; j < x->head.bank.mode_count; ++j)
        x->head.bank.y1[j] = x->head.bank.y2[j] = 0.0f;
    x->friction_1 = x->friction_2 = 0.0f;
}

static void bowed_process(t_module *m, int n)
{
    t_bowed_multi_mode *x = (t_bowed_multi_mode *)m;
    const float *bow_velocity = module_input(m, 1);
    const float *bow_force = module_input(m, 2);
    const float *pitch = module_input(m, 3);
    float *out = module_output(m, 1);
    // dv / (dv * dv + 0.0016) peaks at 12.5 when dv is 0.04, and 12.5 x 0.08 = 1, so the greatest
    // noiseless friction is exactly force times input 2. At dv = 0.4 it has dropped to about a
    // fifth of that.
    const float k_f = x->force * 0.08f;
    const float k_n = x->noise * 3.05185094e-05f;
    for (int k = 0; k < n; ++k)
    {
        const float d = x->head.bank.modulation * modal_finite(pitch[k]);
        // Held at -1 once run out, so a long-running module never wraps it.
        const int before = x->countdown;
        if (before >= 0)
            x->countdown = before - 1;
        // Pitch has to move by more than 0.00001 octave, and only once the hold-off has run out. A
        // raised recompute flag ignores the hold-off but is looked at only on the first sample; it
        // stays up until the block ends, so without the k == 0 test every sample would redesign
        // the bank.
        if ((before < 0 && fabsf(d - x->last_pitch) > 1e-5f) ||
            (k == 0 && x->head.bank.recompute != 0))
            bowed_recompute(x, d);

        // Using the previous sample's sum breaks the circle between friction and modes, so no
        // equation has to be solved per sample. It also means samples must be run one at a time,
        // in order.
        const float dv = x->velocity * modal_finite(bow_velocity[k]) - x->mode_velocity;
        const float u = modal_finite(bow_force[k]);
        const float r = (float)rand15();
        // Both terms carry the factor dv, so friction vanishes when bow and modes move together;
        // 0.0016 keeps the divisor above zero there.
        float f = (r * u * k_n + k_f * u / (dv * dv + 0.0016f)) * dv;
        // The modes are driven by the friction's change over two samples, so a constant friction
        // feeds nothing in.
        float s = modal_bank_step(&x->head.bank, f - x->friction_2);
        if (!isfinite(s))
        {
            // The random friction grows with the velocity difference: a loop driven beyond float
            // range starts again from rest rather than staying NaN.
            bowed_rest(x);
            // f is cleared too, or the bad value would enter the friction history below and spoil
            // the next samples.
            s = f = 0.0f;
        }
        // Amplitude scales the output only. The loop gets the unscaled sum, so changing the level
        // does not change how the bow grips.
        out[k] = x->head.bank.amplitude * s;
        x->mode_velocity = s;
        x->friction_2 = x->friction_1;
        x->friction_1 = f;
    }
    x->head.bank.recompute = 0;
}

// Nothing is left for a tick: redesigns are timed per sample in bowed_process.
static void bowed_tick(t_module *) {}

// Ids missing here, such as force, velocity and noise, fall through to bowed_scale. The last row
// ends the list, so new rows go before it.
static const t_bank_control_id bowed_controls[] = {{AMPLITUDE_PARAM, BANK_AMPLITUDE},
                                                   {DAMPING_PARAM, BANK_DAMPING},
                                                   {DAMP_FREQ_PARAM, BANK_DAMP_FREQ},
                                                   {MODULATION_PARAM, BANK_MODULATION},
                                                   {FREQ_DEV_PARAM, BANK_FREQ_DEV},
                                                   {AMP_FREQ_PARAM, BANK_AMP_FREQ},
                                                   {0, BANK_NO_CONTROL}};

// The bow's force and noise scales read v x 4.6875, its velocity scale v / 180.
static float *bowed_scale(t_bowed_multi_mode *x, int id, float *per_step)
{
    *per_step = id == VELOCITY_PARAM ? 0.0055555557f : 4.6875f;
    // per_step is filled even for an unknown id, so callers must test the pointer.
    return id == FORCE_PARAM
               ? &x->force
               : (id == VELOCITY_PARAM ? &x->velocity : (id == NOISE_PARAM ? &x->noise : nullptr));
}

// Force 64 is stored as 300 and velocity 90 as 0.5. The three bow scales need no redesign, as
// bowed_process reads them afresh in each block. Unknown ids are ignored and also return 0.
static int bowed_set_parameter(t_module *m, t_message *message)
{
    t_bowed_multi_mode *x = (t_bowed_multi_mode *)m;
    float v = 0.0f;
    if (!mallet_message_value(message, &v))
        return 0; // no finite number: nothing changes
    const t_bank_control control = modal_bank_control(bowed_controls, message->id);
    float per_step = 0.0f;
    float *scale = bowed_scale(x, message->id, &per_step);
    if (control != BANK_NO_CONTROL)
        modal_bank_set_control(&x->head.bank, control, v);
    else if (scale != nullptr)
        *scale = v * per_step;
    return 0;
}

// Undoes the scaling of bowed_set_parameter: a stored force of 300 gives 64, plus 0.5 for
// rounding. An unknown id returns 1, with the message already filled in and its value 0.
static int bowed_get_parameter(t_module *m, int id, t_message *out)
{
    t_bowed_multi_mode *x = (t_bowed_multi_mode *)m;
    out->kind = MESSAGE_MIDI_INT;
    out->id = id;
    out->module = m->index;
    out->value.i = 0;
    const t_bank_control control = modal_bank_control(bowed_controls, id);
    float per_step = 0.0f;
    const float *scale = bowed_scale(x, id, &per_step);
    if (control != BANK_NO_CONTROL)
        out->value.i = modal_bank_report_control(&x->head.bank, control);
    else if (scale != nullptr)
        out->value.i =
            mallet_report_value((id == VELOCITY_PARAM ? 180.0 : 0.21333334) * (double)*scale + 0.5);
    else
        return 1;
    return 0;
}

// Writes the scaled values, 300 rather than 64 for force. bowed_load_other stores them back
// unconverted and matches them by these names, so the two functions must change together.
static int bowed_save_state(t_module *m, std::ostream &out, const char *indent)
{
    const t_bowed_multi_mode *x = (const t_bowed_multi_mode *)m;
    modal_bank_save_state(&x->head.bank, out, indent, " amp_freq     ");
    state_write_float(out, indent, " force        ", x->force);
    state_write_float(out, indent, " velocity     ", x->velocity);
    state_write_float(out, indent, " noise        ", x->noise);
    return 0;
}

static void bowed_load_other(t_module *m, const char *name, float v)
{
    t_bowed_multi_mode *x = (t_bowed_multi_mode *)m;
    if (strcmp(name, "force") == 0)
        x->force = v;
    else if (strcmp(name, "velocity") == 0)
        x->velocity = v;
    else if (strcmp(name, "noise") == 0)
        x->noise = v;
}

static const int bowed_reported[] = {DAMPING_PARAM,   DAMP_FREQ_PARAM,  AMP_FREQ_PARAM,
                                     AMPLITUDE_PARAM, MODULATION_PARAM, FORCE_PARAM,
                                     VELOCITY_PARAM,  NOISE_PARAM};

static int bowed_load_state(t_module *m, std::istream &in)
{
    modal_bank_module_load_state(m, in, bowed_load_other, bowed_reported,
                                 (int)(sizeof bowed_reported / sizeof *bowed_reported));
    return 0;
}

// Owns the table from the call on: it is freed here if the record cannot be allocated, and from
// modal_bank_build onwards it must not be touched again.
t_module *bowed_multi_mode_from_table(float sample_rate, int count, t_mode_table *table,
                                      int excitation, int listening, const char *name)
{
    if (table == nullptr)
        return nullptr;
    t_bowed_multi_mode *x = (t_bowed_multi_mode *)calloc(1, sizeof *x);
    if (x == nullptr)
    {
        mode_table_free(table);
        return nullptr;
    }
    module_init(&x->head.module, 3, 1);
    x->head.module.destroy = modal_bank_module_destroy;
    module_set_names(&x->head.module, "bowed_multi_mode", name);
    // The destroy slot is set before this call, so it is in place when module_free follows a
    // failed build. The two points go by address and are stored only afterwards, so any adjustment
    // the build makes to them is kept.
    if (!modal_bank_build(&x->head.bank, sample_rate, count, table, &excitation, &listening))
    {
        module_free(&x->head.module);
        return nullptr;
    }
    x->excitation_point = excitation;
    x->listening_point = listening;
    x->pitch_factor = 1.1f;
    x->countdown = BOWED_COUNTDOWN;
    x->head.module.tick = bowed_tick;
    x->head.module.process = bowed_process;
    x->head.module.set_parameter = bowed_set_parameter;
    x->head.module.get_parameter = bowed_get_parameter;
    x->head.module.save_state = bowed_save_state;
    x->head.module.load_state = bowed_load_state;
    x->head.module.set_sample_rate = modal_bank_module_set_sample_rate;
    return &x->head.module;
}
