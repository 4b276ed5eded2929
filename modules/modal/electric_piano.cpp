// Electric-piano voice: creation, its 26 plain parameters and what each change sets, the pick-up's
// model switch, reset and the MIDI-bus slots. The per-sample voice is electric_piano_process.cpp.
#include "modules/modal/electric_piano.h"

#include "modular/message.h"
#include "modular/module_parameters.h"
#include "modular/wires.h"
#include "modules/modal/creators.h"

#include <math.h>
#include <new>
#include <stdarg.h>
#include <stdlib.h>

// Builds the voice's record from its text and turns parameter changes into the fields that
// electric_piano_process reads. create_electric_piano parses the text into a t_fork_model,
// allocates one zeroed record, constructs the parameter objects inside it, copies the model in and
// lets electric_piano_init derive what depends on the sample rate. A reported change goes through
// electric_piano_parameter_changed, which finds its object by id with electric_piano_parameter.
// The switcher is shared state: electric_piano_switch_model starts a fade here and the process
// completes it. A reset clears the sounding state and leaves the parameter values alone.
#define EP_TINE_OMEGA 12081.9707f // the tine's fixed tuning, over the rate
// From -1.7e38 to 1.7e38 is a width of 3.4e38, which still fits a float, so maximum minus minimum
// stays finite.
#define EP_UNBOUNDED  1.7e38f

namespace
{
// The row index is the id minus 1, so the rows must keep the order of the EP_ enum. A row left out
// would still compile: later names and ranges would move to the wrong id and the last row would
// have a null name.
struct ParameterRow
{
    const char *name;
    float value;
    // The three rows with maximum 0 start at 0.001. Two of them are the stiffnesses whose square
    // root the process takes, so they must not go negative.
    float minimum;
    float maximum; // 0 stands for half the sample rate
};

// By id, from 1.
const ParameterRow parameter_rows[EP_PARAMETER_COUNT] = {
    {"fork_release_time_param", 0.3f, -EP_UNBOUNDED, EP_UNBOUNDED},
    {"fork_tone_damping_param", 5.0f, -EP_UNBOUNDED, EP_UNBOUNDED},
    {"fork_tone_amp_param", 1.0f, 0.0f, EP_UNBOUNDED},
    {"fork_tine_damping_param", 50.0f, -EP_UNBOUNDED, EP_UNBOUNDED},
    {"fork_tine_amp_mod_param", 0.0f, -EP_UNBOUNDED, EP_UNBOUNDED},
    {"fork_tine_amp_param", 1.0f, 0.0f, EP_UNBOUNDED},
    {"fork_tine_balance_param", 0.0f, -1.0f, 1.0f},
    {"fork_noise_pitch_param", 500.0f, 0.001f, 0.0f},
    {"fork_noise_damping_param", 1000.0f, -EP_UNBOUNDED, EP_UNBOUNDED},
    {"fork_noise_damp_freq_param", 0.0f, -EP_UNBOUNDED, EP_UNBOUNDED},
    {"fork_noise_amp_param", 1.0f, 0.0f, EP_UNBOUNDED},
    {"pick_up_symmetry_param", 1.0f, -EP_UNBOUNDED, EP_UNBOUNDED},
    {"pick_up_distance_param", 1.0f, -EP_UNBOUNDED, EP_UNBOUNDED},
    {"pick_up_amp_in_param", 0.5f, -EP_UNBOUNDED, EP_UNBOUNDED},
    {"pick_up_amp_out_param", 0.5f, -EP_UNBOUNDED, EP_UNBOUNDED},
    {"pick_up_amp_out_kbd_param", 0.0f, -EP_UNBOUNDED, EP_UNBOUNDED},
    {"pick_up_model_param", 0.0f, -EP_UNBOUNDED, EP_UNBOUNDED},
    {"mallet_stiffness_key_param", 0.0f, -EP_UNBOUNDED, EP_UNBOUNDED},
    {"mallet_stiffness_vel_param", 0.0f, -EP_UNBOUNDED, EP_UNBOUNDED},
    {"mallet_force_param", 0.5f, -EP_UNBOUNDED, EP_UNBOUNDED},
    {"mallet_force_key_param", 0.0f, -EP_UNBOUNDED, EP_UNBOUNDED},
    {"mallet_force_vel_param", 0.0f, -EP_UNBOUNDED, EP_UNBOUNDED},
    {"mallet_stiffness_param", 500.0f, 0.001f, 0.0f},
    {"noise_damper_strength_param", 0.0f, 0.0f, EP_UNBOUNDED},
    {"noise_damper_balance_param", 0.0f, -1.0f, 1.0f},
    {"noise_damper_stiffness_param", 100.0f, 0.001f, 0.0f},
};
} // namespace

// The ids form contiguous runs that match the arrays in the record, so an id minus the first id of
// its run is the index: id 14 gives pickup_params[2]. Creation, destruction and the process all
// find parameters this way, so a new id needs a place here as well as in the enum and the table.
DirectParameter *electric_piano_parameter(t_electric_piano *x, int id)
{
    if (id >= EP_RELEASE_TIME && id <= EP_NOISE_AMP)
        return &x->fork_params[id - EP_RELEASE_TIME];
    if (id >= EP_PICK_UP_SYMMETRY && id <= EP_PICK_UP_MODEL)
        return &x->pickup_params[id - EP_PICK_UP_SYMMETRY];
    if (id >= EP_MALLET_STIFFNESS_KEY && id <= EP_MALLET_STIFFNESS)
        return &x->mallet_params[id - EP_MALLET_STIFFNESS_KEY];
    // The damper array is stored stiffness first (ids 26, 24, 25), so no subtraction gives its
    // index.
    switch (id)
    {
        case EP_DAMPER_STIFFNESS:
            return &x->damper_params[0];
        case EP_DAMPER_STRENGTH:
            return &x->damper_params[1];
        case EP_DAMPER_BALANCE:
            return &x->damper_params[2];
        default:
            return nullptr;
    }
}

// Balance -1 gives the tine's whole amplitude to the tine, 1 to the partial, at constant power.
static void electric_piano_balance(t_electric_piano *x)
{
    // Both levels are products of the amplitude and the balance, so this must run after a change
    // of either. Balance 0 gives an angle of pi/4 and both levels 0.707 times the amplitude; the
    // squares of the two add up to the amplitude squared at any balance.
    t_fork_tine *tine = &x->tine_model.tine;
    const float angle = (1.0f + x->fork_params[EP_TINE_BALANCE - 1].getValue()) * 0.78539753f;
    tine->tine_level = tine->amplitude * cosf(angle);
    tine->partial_level = tine->amplitude * sinf(angle);
}

// A hundredth of a second in samples, 441 at 44100 Hz. The cap keeps the conversion to int defined
// for a huge rate, and a rate below 100 gives 0, which users of the length must handle before
// dividing by it.
static int electric_piano_ramp_length(const t_electric_piano *x)
{
    return (int)fminf(x->tine_model.sample_rate, 2.0e9f) / 100;
}

// Fades the pick-up out towards the newly selected model, or back to full level when the
// selection returns to the model still heard; the process switches once the fade reaches 0.
static void electric_piano_switch_model(t_electric_piano *x, float value)
{
    t_ep_pick_up *pick = &x->pickup_state;
    pick->amp_in_half = x->pickup_params[EP_PICK_UP_AMP_IN - EP_PICK_UP_SYMMETRY].getValue() / 2.0f;
    // 1.7 selects model 1 and 0.99 selects model 0; a NaN compares false and selects 0.
    const int model = value >= 1.0f ? 1 : 0; // the value truncated, above 0.5
    // An unchanged selection must leave here, or each repeat of the value would restart a fade
    // under way.
    if (model == pick->selected_model)
        return;
    pick->selected_model = model;
    t_smooth_var &fade = x->switcher;
    fade.current = 1.0f;
    // With two models, a new selection either leaves the one being heard, which starts a fade, or
    // returns to it before the process has switched, which cancels the fade. Setting remaining to
    // 0 ends the ramp at full level.
    if (model == pick->active_model)
    {
        fade.target = 1.0f;
        fade.remaining = 0;
        return;
    }
    // The target 0 also tells the process that this is a fade towards a switch: it changes models
    // when current and target are both 0 and the selection differs.
    fade.target = 0.0f;
    fade.rampLength = electric_piano_ramp_length(x);
    fade.remaining = fade.rampLength;
    // With no ramp the level drops to 0 at once, which avoids dividing by 0 and still meets the
    // process's condition for the switch.
    if (fade.rampLength == 0)
        fade.current = 0.0f;
    else
        fade.increment = -1.0f / (float)fade.rampLength;
}

// Keeps the value as given and also per sample: 5 at 44100 Hz is 0.000113. Both must change
// together. The tine has a type of its own, so its case below does the same by hand.
static void electric_piano_set_damping(t_fork_section *s, float rate, float v)
{
    s->damping = v;
    s->damping_per_sample = v / rate;
}

static void electric_piano_parameter_changed(t_module *m, int id, intptr_t)
{
    t_electric_piano *x = (t_electric_piano *)m;
    DirectParameter *p = electric_piano_parameter(x, id);
    // An id outside 1 to 26 changes nothing.
    if (p == nullptr)
        return;
    const float v = p->getValue();
    t_fork_model *f = &x->tine_model;
    t_ep_pick_up *pick = &x->pickup_state;
    const float rate = f->sample_rate;
    switch (id)
    {
        case EP_TONE_DAMPING:
            electric_piano_set_damping(&f->tone, rate, v);
            break;
        case EP_TINE_DAMPING:
            f->tine.damping = v;
            f->tine.damping_per_sample = v / rate;
            break;
        case EP_TONE_AMP:
            f->tone.amplitude = v;
            break;
        case EP_TINE_AMP_MOD:
            f->tine.damp_freq = v;
            break;
        // tine_level and partial_level hold the amplitude already multiplied in, so storing it
        // alone would not reach them.
        case EP_TINE_AMP:
            f->tine.amplitude = v;
            electric_piano_balance(x);
            break;
        case EP_TINE_BALANCE:
            electric_piano_balance(x);
            break;
        case EP_NOISE_AMP:
            f->noise.amplitude = v;
            break;
        case EP_NOISE_DAMP_FREQ:
            f->noise.damp_freq = v;
            break;
        case EP_NOISE_DAMPING:
            electric_piano_set_damping(&f->noise, rate, v);
            break;
        // A refused value is overwritten in the parameter object too, so the parameter and the
        // field it sets keep agreeing.
        case EP_RELEASE_TIME:
            // The release damping divides by it: 0 is refused and the time kept.
            if (v == 0.0f)
                p->value = f->release_time;
            else
                f->release_time = v;
            break;
        // Symmetry, distance and both amplitudes are stored here but reach the sound when latch
        // copies them, at a gate rise or after a model switch, so a held note keeps its settings.
        case EP_PICK_UP_SYMMETRY:
            pick->symmetry = v;
            break;
        case EP_PICK_UP_DISTANCE:
            // The pick-up divides by it: 0 is refused and the distance kept.
            if (v == 0.0f)
                p->value = pick->distance;
            else
                pick->distance = v;
            break;
        // The same halving is in electric_piano_switch_model; the two must stay alike.
        case EP_PICK_UP_AMP_IN:
            pick->amp_in_half = v / 2.0f;
            break;
        case EP_PICK_UP_AMP_OUT:
            pick->amp_out = v;
            break;
        case EP_PICK_UP_MODEL:
            electric_piano_switch_model(x, v);
            break;
        default:
            break; // the process reads the others
    }
}

// Plain and MIDI float values that are no finite number are ignored; the rest go to the default
// handler over the 26 parameters.
static int electric_piano_set_parameter(t_module *m, t_message *message)
{
    // A NaN would pass the tests against 0 in electric_piano_parameter_changed and, once in a
    // recursive filter, stay in its state. The float is tested just for the two kinds named; other
    // kinds go on untested.
    if ((message->kind == MESSAGE_MIDI_FLOAT || message->kind == MESSAGE_VALUE) &&
        !isfinite(message->value.f))
        return 0;
    return module_set_parameter_default(m, message);
}

static void electric_piano_mallet_clear(t_ep_mallet *s)
{
    // 1.442695 is 1 / ln 2, so this is the base-2 logarithm, 15.43 for 44100 Hz. mallet_step
    // subtracts it in an exponent in place of dividing by the rate, so sample_rate must be set
    // before this call.
    s->log2_sample_rate = logf(s->sample_rate) * 1.442695f;
    // With the gains at 0 the later stages pass nothing until the first strike sets them.
    s->low_gain = s->low_feedback = s->high_gain = s->high_feedback = 0.0f;
    s->stage1 = s->stage2 = s->stage3 = s->stage4 = 0.0f;
    // With the gate taken as low, a key still held after a reset counts as a new rise and strikes
    // again.
    s->gate_held = s->strike_pending = 0;
    // A delay in samples, not in seconds: 111 is about 2.5 ms at 44100 Hz and half that at 88200
    // Hz. The countdown is set anew at each gate rise.
    s->strike_delay = s->strike_countdown = 111;
}

// The MIDI link in the same record is left out on purpose of the clearing, so its channel and
// pedal state outlast a reset.
static void electric_piano_damper_clear(t_ep_noise_damper *s)
{
    s->envelope_gain = s->envelope_feedback = s->noise_gain = s->noise_feedback = 0.0f;
    s->gate_was_high = s->gate_seen = 0;
    s->envelope_1 = s->envelope_2 = s->noise_1 = s->noise_2 = 0.0f;
}

static void electric_piano_reset(t_module *m)
{
    t_electric_piano *x = (t_electric_piano *)m;
    fork_model_clear(&x->tine_model);
    t_ep_pick_up *pick = &x->pickup_state;
    pick->last_input = pick->integrator = pick->last_output = 0.0f;
    // Armed makes the next high gate sample latch fresh values and a fresh output gain.
    pick->armed = 1;
    x->switcher.current = x->switcher.target = 1.0f;
    x->switcher.remaining = 0;
    // A fade cut short by the reset ends on the selected model, at full level, so no switch is
    // left pending.
    pick->active_model = pick->selected_model;
    electric_piano_damper_clear(&x->damper_state);
    electric_piano_mallet_clear(&x->mallet_state);
}

static int electric_piano_handle_message(t_module *m, int kind, ...)
{
    va_list args;
    va_start(args, kind);
    // The link takes the arguments as a va_list, so it must finish reading them before va_end.
    const int taken = modal_midi_link_take(&((t_electric_piano *)m)->damper_state.midi, kind, args);
    va_end(args);
    return taken;
}

static int electric_piano_accepts_message(t_module *m, int kind, ...)
{
    return modal_midi_link_accepts(&((t_electric_piano *)m)->damper_state.midi, kind);
}

// The parameters hold their names as strings: destroyed with the record.
static void electric_piano_destroy(t_module *m)
{
    // The objects were constructed in place inside a calloc block, so their destructors are called
    // by hand, once each, through the same id mapping that constructed them. The block itself is
    // not freed here.
    t_electric_piano *x = (t_electric_piano *)m;
    for (int id = 1; id <= EP_PARAMETER_COUNT; ++id)
        electric_piano_parameter(x, id)->~DirectParameter();
    x->switcher.~SmoothModelSwitcher();
}

// The mallet, the damper and the pick-up at creation; the tine model is tuned to the piano.
static void electric_piano_init(t_electric_piano *x)
{
    t_fork_model *f = &x->tine_model;
    const float rate = f->sample_rate;
    // Replaces the tuning that came with the parsed model; at 44100 Hz it is 0.274 per sample.
    f->tine.omega = EP_TINE_OMEGA / rate; // of its solved string only the damping is kept
    x->mallet_state.sample_rate = rate;
    electric_piano_mallet_clear(&x->mallet_state);
    x->damper_state.sample_rate = rate;
    electric_piano_damper_clear(&x->damper_state);

    t_ep_pick_up *pick = &x->pickup_state;
    // Calloc left the distances at 0, and the pick-up divides by the latched one even before the
    // first note, so both copies start at 1.
    pick->symmetry = pick->latched_symmetry = pick->distance = pick->latched_distance = 1.0f;
    // A one-pole low-pass by the trapezoidal rule. At 44100 Hz r is 0.0997, the feedback 0.905 and
    // the gain 1.03e-5. The gain's division by the rate keeps the response to a steady input at
    // 0.95 / 4398.226 whatever the rate.
    const float r = 4398.226f / rate; // 2 pi times 700 Hz
    pick->integrator_gain = (0.95f / rate) / (r + 2.0f);
    pick->integrator_feedback = (2.0f - r) / (r + 2.0f);
    pick->armed = 1;
    x->switcher.current = x->switcher.target = 1.0f;
    // The process reuses this length for the fade-in after a switch.
    x->switcher.rampLength = electric_piano_ramp_length(x);
}

t_module *create_electric_piano(const char *text)
{
    t_fork_model model;
    char name[64];
    // Parsing comes first, into a local, so a bad text returns null with no record allocated.
    if (!fork_model_create(text, &model, name))
        return nullptr;
    // Zeroed memory is the starting state for what electric_piano_init does not set, such as both
    // model numbers, which start at 0.
    t_electric_piano *x = (t_electric_piano *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    // Calloc runs no constructors, so these must come before the first use of a parameter object
    // or the switcher.
    for (int id = 1; id <= EP_PARAMETER_COUNT; ++id)
        new (electric_piano_parameter(x, id)) DirectParameter();
    new (&x->switcher) ep::SmoothModelSwitcher();
    t_module *m = &x->module;
    module_init(m, 5, 1);
    m->process = electric_piano_process;
    m->reset = electric_piano_reset;
    m->parameter_changed = electric_piano_parameter_changed;
    m->accepts_message = electric_piano_accepts_message;
    m->handle_message = electric_piano_handle_message;
    m->set_parameter = electric_piano_set_parameter;
    m->destroy = electric_piano_destroy;
    module_set_names(m, "electric_piano", name);
    // Must come before electric_piano_init, which reads the rate from the copy and overwrites its
    // tine tuning.
    x->tine_model = model;
    electric_piano_init(x);
    const float rate = model.sample_rate;
    for (int id = 1; id <= EP_PARAMETER_COUNT; ++id)
    {
        const ParameterRow &row = parameter_rows[id - 1];
        DirectParameter *p = electric_piano_parameter(x, id);
        // For the rows with maximum 0 the upper limit is half the rate, 22050 at 44100 Hz.
        p->init(id, row.name, row.value, row.minimum, row.maximum > 0.0f ? row.maximum : rate / 2);
        // Marked as changed because fields such as amp_out get their value in
        // electric_piano_parameter_changed, not here.
        p->changed = true;
        module_add_parameter(m, p, 0);
    }
    return m;
}
