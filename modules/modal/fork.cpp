// Tuning-fork tine: the tone, the tine with its partial at 2.8169 times the tine, and a noise
// section, ringing in parallel on the excitation (input 2). Input 1 holds (above 0.1) or releases
// the note, input 3 transposes tone, tine and partial in octaves.
#include "modular/QelGuiQueueWriter.h"
#include "modular/message.h"
#include "modular/state_pairs.h"
#include "modular/wires.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/modal/creators.h"
#include "modules/modal/fork_model.h"
#include "modules/modal/modal_finite.h"
#include "modules/modal/modal_midi_link.h"
#include "parameters/Parameter_T.h"

#include <initializer_list>
#include <math.h>
#include <new>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

// Wraps the shared t_fork_model as a module of its own, with MIDI-scaled parameters and a text
// state. fork_process watches gate, pitch and noise pitch, has fork_recompute set new coefficients
// when they call for it, and runs each sample through fork_model_filter. fork_set_parameter turns
// 0 to 127 values into the model's physical ones and fork_get_parameter inverts those formulas, so
// the two must change together. State is saved and loaded in physical units, past the MIDI scale.
// Damping is held both as given and per sample, and the tine's two levels are derived by
// fork_balance, so a writer of either source has to update the derived value.
typedef Parameter_T<LinearDriver, ParameterIntValue> IntParameter;
typedef Parameter_T<LinearDriver, ParameterFloatValue> FloatParameter;

// Tine tunings, divided by the sample rate where used. An OLD_NEW message sets the first; a loaded
// state with an old_new pair picks one of the other two.
#define FORK_OLD_NEW_MESSAGE 11671.0195f
#define FORK_OLD_LOADED      10257.3467f
#define FORK_NEW_LOADED      12081.9707f

// The ids are sparse and travel in messages, so they need their explicit numbers. Id 0 can be set
// but reads back as 0.
enum
{
    SAMPLE_RATE_PARAM = 0,
    AMPLITUDE_TONE = 1,
    DAMPING_TONE = 3,
    AMPLITUDE_TINE = 11,
    DAMPING_TINE = 13,
    DAMP_FREQ_TINE = 14,
    TINE_BALANCE = 17,
    NOISE_PITCH = 20,
    AMPLITUDE_NOISE = 21,
    DAMPING_NOISE = 23,
    DAMP_FREQ_NOISE = 24,
    RELEASE_TIME = 37,
    OLD_NEW = 40
};

// The three parameter objects need constructors and destructors run by hand, as the record comes
// from calloc. The other settings live straight in the model.
typedef struct t_fork
{
    t_module module;
    t_fork_model model;
    t_modal_midi_link midi;
    IntParameter old_new;
    FloatParameter tine_balance;
    FloatParameter noise_pitch;
} t_fork;

// Fills the tick slot with a function that does nothing; the sound is made in fork_process.
static void fork_tick(t_module *) {}

static void fork_balance(t_fork *x)
{
    // The balance here runs from 0 to 1, so the factor is pi/2: 0 is all tine, 1 all partial, and
    // 0.5 gives each 0.707 times the amplitude.
    const float angle = x->tine_balance.getValue() * 1.570795f;
    x->model.tine.tine_level = x->model.tine.amplitude * cosf(angle);
    x->model.tine.partial_level = x->model.tine.amplitude * sinf(angle);
}

// Held, released or choked coefficients at pitch p (octaves) and noise pitch q; key tracking of
// the tine and partial follows the current sample's pitch.
static void fork_recompute(t_fork_model *f, float p, float q, float current_pitch, bool choke)
{
    // The noise pitch q is in octaves, so 1 doubles the noise tuning. The tine's key tracking has
    // the exponent (damp_freq - 1) * pitch: at damp_freq 1 the factor stays 1 for every key.
    const float z = fast_exp2(p);
    const t_fork_tuning tuning = {p,
                                  z,
                                  z,
                                  fast_exp2(q),
                                  fast_exp2((f->tine.damp_freq - 1.0f) * current_pitch),
                                  {52.8033295f, 38.3379707f, 26.8365803f}};
    fork_model_recompute(f, &tuning, choke);
}

static void fork_process(t_module *m, int n)
{
    t_fork *x = (t_fork *)m;
    t_fork_model *f = &x->model;
    if (n <= 0)
        return;
    const float *gate = module_input(m, 1);
    const float *excitation = module_input(m, 2);
    const float *pitch = module_input(m, 3);
    float *out = module_output(m, 1);
    const float q = x->noise_pitch.getValue();
    bool pitch_moved = false, noise_moved = false, choke = false;
    // Carries the last pitch of the block before, so a pitch step exactly at a block's start is
    // noticed.
    float previous = f->last_pitch, previous_noise = f->last_noise_pitch;
    for (int i = 0; i < n; ++i)
    {
        const float p = modal_finite(pitch[i]);
        if (p != previous)
            pitch_moved = true;
        if (q != previous_noise)
            noise_moved = true;
        bool recompute = false;
        // Gate edges recompute on their own sample and do not wait for the check. A NaN gate
        // counts as low.
        if (gate[i] > 0.1f && f->note_on == 0)
        {
            f->note_on = 1;
            recompute = true;
        }
        else if (!(gate[i] > 0.1f) && f->note_on == 1)
        {
            f->note_on = 0;
            // When the pitch has already moved as the gate falls, the ending note is choked at the
            // pitch of the sample before, not pulled to the new one.
            choke = pitch_moved;
            recompute = true;
        }
        else if (f->check_countdown == 0 && (pitch_moved || noise_moved))
            recompute = true;
        // Counts 20 down to 0, so a moved pitch is looked at on one sample in 21, which spares
        // computing the powers on each sample of a glide.
        if (--f->check_countdown < 0)
            f->check_countdown = 20;
        if (recompute)
        {
            if (choke)
                fork_recompute(f, previous, previous_noise, p, true);
            else
                fork_recompute(f, p, q, p, false);
            // Both flags mean moved since the last recompute, so they are cleared with it.
            pitch_moved = noise_moved = false;
        }
        // Filters after the recompute, so a gate edge is heard on its own sample.
        out[i] = fork_model_filter(f, modal_finite(excitation[i]));
        previous = p;
        previous_noise = q;
    }
    f->last_pitch = previous;
    f->last_noise_pitch = q;
}

static float fork_amplitude(float x)
{
    // Decibels, 0.4375 for each step: 0 is -50 dB (0.0032), 127 is 5.56 dB (1.9), and 0 dB lies
    // near 114.
    return powf(10.0f, (0.4375f * x - 50.0f) / 20.0f);
}

// Takes two pointers rather than a section because the tine's struct has another type than the
// tone's and the noise's.
static void fork_set_damping(t_fork_model *f, float *damping, float *per_sample, float v)
{
    *damping = v;
    *per_sample = v / f->sample_rate;
}

static int fork_set_parameter(t_module *m, t_message *message)
{
    t_fork *x = (t_fork *)m;
    t_fork_model *f = &x->model;
    float v = 0.0f;
    // A message with no usable finite number is dropped with the same return value, 0, as one that
    // is applied.
    if (!message_midi_value(message, &v) || !isfinite(v))
        return 0;
    switch (message->id)
    {
        case SAMPLE_RATE_PARAM:
        {
            if (!(v > 0.0f))
                break; // no rate to divide by
            // The omegas and per-sample dampings go with 1 / rate, so old rate over new rescales
            // them: 44100 to 88200 halves each. The quotient must be taken before sample_rate is
            // overwritten. The dampings as given do not depend on the rate and stay.
            const float q = f->sample_rate / v;
            for (t_fork_section *s : {&f->tone, &f->noise})
            {
                s->omega *= q;
                s->damping_per_sample *= q;
            }
            f->tine.omega *= q;
            f->tine.damping_per_sample *= q;
            f->sample_rate = v;
            break;
        }
        case AMPLITUDE_TONE:
            // The curve of fork_amplitude at v / 2 + 64, its upper half: v 0 is -22 dB and 127 is
            // 5.8 dB.
            f->tone.amplitude = powf(10.0f, ((v / 2.0f + 64.0f) * 0.4375f - 50.0f) / 20.0f);
            break;
        case DAMPING_TONE:
            // A higher value means less damping and a longer ring: 0 gives 10.6 and 127 gives
            // 0.11.
            fork_set_damping(f, &f->tone.damping, &f->tone.damping_per_sample,
                             1024.0f * expf(-(v / 2.0f + 64.0f) / 14.0f));
            break;
        case AMPLITUDE_TINE:
            f->tine.amplitude = fork_amplitude(v);
            // The filter levels hold the amplitude multiplied in, so they are derived again here
            // and after a new balance.
            fork_balance(x);
            break;
        case DAMPING_TINE:
            // The offset is 32 where the tone has 64, so the tine is damped more at the same
            // value: 104 at 0, 1.1 at 127.
            fork_set_damping(f, &f->tine.damping, &f->tine.damping_per_sample,
                             1024.0f * expf(-(v / 2.0f + 32.0f) / 14.0f));
            break;
        case DAMP_FREQ_TINE:
            // 0 gives -1, 32 gives 0 and 64 gives 1, the value at which the tine's level no longer
            // follows the pitch.
            f->tine.damp_freq = v / 32.0f - 1.0f;
            break;
        case TINE_BALANCE:
            x->tine_balance.setMidiValue((int)v);
            fork_balance(x);
            break;
        case NOISE_PITCH:
            x->noise_pitch.setMidiValue((int)v);
            break;
        case AMPLITUDE_NOISE:
            f->noise.amplitude = fork_amplitude(v);
            break;
        case DAMPING_NOISE:
            // No offset and v / 28, so the range is 1024 at 0 down to 11 at 127.
            fork_set_damping(f, &f->noise.damping, &f->noise.damping_per_sample,
                             1024.0f * expf(-v / 28.0f));
            break;
        case DAMP_FREQ_NOISE:
            f->noise.damp_freq = v / 32.0f - 1.0f;
            break;
        case RELEASE_TIME:
            // 0 gives 0.2, 127 about 6.2, and the result is above 0 for any finite value in the
            // MIDI range.
            f->release_time = 2.0f * powf(10.0f, (0.234375f * v - 20.0f) / 20.0f);
            break;
        case OLD_NEW:
            x->old_new.setMidiValue((int)v);
            // The tuning is the same for either position of the switch; the position itself is
            // kept in old_new and chooses the tuning when a state is loaded.
            f->tine.omega = FORK_OLD_NEW_MESSAGE / f->sample_rate;
            break;
        default:
            break;
    }
    return 0;
}

// Truncated toward zero; held inside the int range first, so no conversion is undefined.
static int fork_trunc(double v)
{
    // A NaN, as from the logarithm of a negative amplitude, reads as 0. An amplitude of 0 gives
    // minus infinity, which is held at -1000000 and ends as 0 in fork_get_parameter.
    if (!(v == v))
        return 0;
    return (int)fmax(-1.0e6, fmin(1.0e6, v));
}

static int fork_amplitude_reading(float amplitude)
{
    // Inverts fork_amplitude: 2.2857144 is 1 / 0.4375, and the 0.5 rounds to the nearest step.
    // Amplitude 1 reads 114.
    return fork_trunc((20.0 * log10((double)amplitude) + 50.0) * 2.2857144 + 0.5);
}

static int fork_damping_reading(float damping)
{
    // Inverts 1024 * exp(-x / 14): damping 1 reads 97. Callers undo their own offset and halving.
    return fork_trunc(-14.0 * log((double)damping / 1024.0) + 0.5);
}

static int fork_get_parameter(t_module *m, int id, t_message *out)
{
    const t_fork *x = (const t_fork *)m;
    const t_fork_model *f = &x->model;
    int v = 0;
    switch (id)
    {
        case AMPLITUDE_TONE:
            // Undoes v / 2 + 64. Setting 100 gives 114 on the curve, and 114 * 2 - 128 is 100
            // again. The reading is a whole number before it is doubled, so the tone and the
            // dampings read back in even values.
            v = fork_amplitude_reading(f->tone.amplitude) * 2 - 128;
            break;
        case DAMPING_TONE:
            v = fork_damping_reading(f->tone.damping) * 2 - 128;
            break;
        case AMPLITUDE_TINE:
            v = fork_amplitude_reading(f->tine.amplitude);
            break;
        case DAMPING_TINE:
            v = fork_damping_reading(f->tine.damping) * 2 - 64;
            break;
        case DAMP_FREQ_TINE:
            v = fork_trunc((1.0 + (double)f->tine.damp_freq) * 32.0 + 0.5);
            break;
        case TINE_BALANCE:
            v = x->tine_balance.getMidiValue();
            break;
        case NOISE_PITCH:
            v = x->noise_pitch.getMidiValue();
            break;
        case AMPLITUDE_NOISE:
            v = fork_amplitude_reading(f->noise.amplitude);
            break;
        case DAMPING_NOISE:
            v = fork_damping_reading(f->noise.damping) * 2;
            break;
        case DAMP_FREQ_NOISE:
            v = fork_trunc((1.0 + (double)f->noise.damp_freq) * 32.0 + 0.5);
            break;
        case RELEASE_TIME:
            // 85.333336 is 20 / 0.234375, the inverse of the setter's scale: a release time of 2
            // reads 85.
            v = fork_trunc((log10((double)f->release_time / 2.0) + 1.0) * 85.333336 + 0.5);
            break;
        case OLD_NEW:
            v = x->old_new.getMidiValue();
            break;
        default:
            break;
    }
    out->kind = MESSAGE_MIDI_INT;
    out->id = id;
    out->module = m->index;
    // A loaded state may hold values beyond the MIDI range, and the doubled readings can fall
    // below 0, so the answer is held to 0 to 127.
    out->value.i = v < 0 ? 0 : (v > 127 ? 127 : v);
    return 0;
}

static int fork_save_state(t_module *m, std::ostream &out, const char *indent)
{
    const t_fork *x = (const t_fork *)m;
    const t_fork_model *f = &x->model;
    // Physical values go out, not MIDI steps, so saving and loading does not round them to a step.
    // The per-sample dampings and the tine's two levels are left out, as loading derives them. The
    // names must match those compared in fork_load_state.
    state_write_float(out, indent, " release_time     ", f->release_time);
    state_write_float(out, indent, " damping_tone     ", f->tone.damping);
    state_write_float(out, indent, " amplitude_tone   ", f->tone.amplitude);
    state_write_float(out, indent, " damping_tine     ", f->tine.damping);
    state_write_float(out, indent, " damp_freq_tine   ", f->tine.damp_freq);
    state_write_float(out, indent, " amplitude_tine   ", f->tine.amplitude);
    state_write_float(out, indent, " tine_balance     ", x->tine_balance.getValue());
    state_write_float(out, indent, " noise_pitch      ", x->noise_pitch.getValue());
    state_write_float(out, indent, " damping_noise    ", f->noise.damping);
    state_write_float(out, indent, " damp_freq_noise  ", f->noise.damp_freq);
    state_write_float(out, indent, " amplitude_noise  ", f->noise.amplitude);
    state_write_int(out, indent, " old_new      ", (int)x->old_new.getValue());
    return 0;
}

static int fork_load_state(t_module *m, std::istream &in)
{
    t_fork *x = (t_fork *)m;
    t_fork_model *f = &x->model;
    // Set before the pairs are read, so a state without an old_new pair gets the message tuning.
    // The other fields keep their present value when their pair is absent.
    x->old_new.setValue(0.0f);
    f->tine.omega = FORK_OLD_NEW_MESSAGE / f->sample_rate;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    while (state_read_pair(in, name, value))
    {
        float v = 0.0f;
        if (!state_value_float(value, &v))
            continue; // a value that is no finite number keeps the field
        if (strcmp(name, "release_time") == 0)
            f->release_time = v;
        else if (strcmp(name, "old_new") == 0)
        {
            x->old_new.setValue(v);
            // The position is read back from the parameter object, truncated to an int: nonzero
            // takes the old tuning, 0 the new.
            f->tine.omega = ((int)x->old_new.getValue() != 0 ? FORK_OLD_LOADED : FORK_NEW_LOADED) /
                            f->sample_rate;
        }
        else if (strcmp(name, "damping_tone") == 0)
            fork_set_damping(f, &f->tone.damping, &f->tone.damping_per_sample, v);
        else if (strcmp(name, "damping_tine") == 0)
            fork_set_damping(f, &f->tine.damping, &f->tine.damping_per_sample, v);
        else if (strcmp(name, "damping_noise") == 0)
            fork_set_damping(f, &f->noise.damping, &f->noise.damping_per_sample, v);
        else if (strcmp(name, "amplitude_tone") == 0)
            f->tone.amplitude = v;
        else if (strcmp(name, "amplitude_tine") == 0)
            f->tine.amplitude = v;
        else if (strcmp(name, "amplitude_noise") == 0)
            f->noise.amplitude = v;
        else if (strcmp(name, "damp_freq_tine") == 0)
            f->tine.damp_freq = v;
        else if (strcmp(name, "damp_freq_noise") == 0)
            f->noise.damp_freq = v;
        else if (strcmp(name, "tine_balance") == 0)
            x->tine_balance.setValue(v);
        else if (strcmp(name, "noise_pitch") == 0)
            x->noise_pitch.setValue(v);
    }
    // Waits until the loop ends, because amplitude_tine and tine_balance may come in either order
    // and the levels need both.
    fork_balance(x);
    // Reports the twelve settings to a listener, if there is one and the module is marked saved,
    // so what it shows follows the load.
    if (m->saved != 0 && m->listener != nullptr)
        for (int id : {RELEASE_TIME, DAMPING_TONE, AMPLITUDE_TONE, DAMPING_TINE, DAMP_FREQ_TINE,
                       AMPLITUDE_TINE, TINE_BALANCE, NOISE_PITCH, DAMPING_NOISE, DAMP_FREQ_NOISE,
                       AMPLITUDE_NOISE, OLD_NEW})
            m->listener->writeQueryResult(m, id);
    return 0;
}

static int fork_handle_message(t_module *m, int kind, ...)
{
    va_list args;
    va_start(args, kind);
    // The link reads the variable arguments itself, so the va_list stays open until it returns.
    const int taken = modal_midi_link_take(&((t_fork *)m)->midi, kind, args);
    va_end(args);
    return taken;
}

static int fork_accepts_message(t_module *m, int kind, ...)
{
    return modal_midi_link_accepts(&((t_fork *)m)->midi, kind);
}

static void fork_reset(t_module *m)
{
    // Parameters, MIDI link and the model's settings are not touched in this function; it hands
    // the model alone to fork_model_clear.
    fork_model_clear(&((t_fork *)m)->model);
}

static void fork_destroy(t_module *m)
{
    t_fork *x = (t_fork *)m;
    // Matches the three placement constructions in create_fork. The record's memory is not freed
    // here.
    x->old_new.~IntParameter();
    x->tine_balance.~FloatParameter();
    x->noise_pitch.~FloatParameter();
}

t_module *create_fork(const char *text)
{
    t_fork_model model;
    char name[64];
    // The text is parsed into a local first, so a refusal leaves no record behind.
    if (!fork_model_create(text, &model, name))
        return nullptr;
    t_fork *x = (t_fork *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    // Must precede the init calls below, as calloc leaves raw zeroed memory where the objects
    // belong.
    new (&x->old_new) IntParameter();
    new (&x->tine_balance) FloatParameter();
    new (&x->noise_pitch) FloatParameter();
    module_init(&x->module, 3, 1);
    x->model = model;
    // A full count, so the first check comes on the 21st sample; a gate rise before that
    // recomputes by itself.
    x->model.check_countdown = 20;
    // These ranges are what setMidiValue and getMidiValue work over: balance 0 to 1 starting in
    // the middle, noise pitch -4.5 to 5.5 octaves starting at 0.
    x->tine_balance.init(TINE_BALANCE, 0.0f, 1.0f, 0.5f, "tine_balance", 0);
    x->noise_pitch.init(NOISE_PITCH, -4.5f, 5.5f, 0.0f, "noise_pitch", 0);
    x->old_new.init(OLD_NEW, 0.0f, 1.0f, 0.0f, "old_new", 0);
    // The link starts on 16 here, whereas the electric piano leaves its own at the 0 from calloc.
    x->midi.midi_channel = 16;
    x->module.tick = fork_tick;
    x->module.process = fork_process;
    x->module.set_parameter = fork_set_parameter;
    x->module.destroy = fork_destroy;
    x->module.save_state = fork_save_state;
    x->module.load_state = fork_load_state;
    x->module.get_parameter = fork_get_parameter;
    x->module.handle_message = fork_handle_message;
    x->module.accepts_message = fork_accepts_message;
    x->module.reset = fork_reset;
    module_set_names(&x->module, "fork", name);
    return &x->module;
}
