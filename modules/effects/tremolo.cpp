// Tremolo: the input times 1 + depth x a blend of a triangle and a smoothed square, on a phase
// clock free-running in beats per minute or following a clock input by a tempo division. With
// mono_stereo the right channel takes the inverted modulation. Three creators, told apart by the
// module version:
//   1 tremolo: input 1 audio; 2 drask_tremolo: 1 clock, 2 reset, 3 audio;
//   3 tremolo_with_wave_mix: 1 clock, 2 reset, 3 left, 4 right (left when unconnected), gain
//     compensated by 2^(-depth / 2); outputs: 1 left, 2 right
#include "modular/QelGuiQueueWriter.h"
#include "modular/module_members.h"
#include "modular/module_parameters.h"
#include "modular/signals.h"
#include "modular/state_text.h"
#include "modules/dsp/TempoClock.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/dsp/smooth_var.h"
#include "modules/dsp/tempo_divisions.h"
#include "modules/effects/creators.h"
#include "parameters/ModulatableParameter.h"
#include "parameters/Parameter_T.h"
#include "parameters/parameter_math.h"
#include "platform/text_scan.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>

// Scales each sample by a gain that swings with a phase clock. Parameter callbacks start the depth
// ramp and set the clock's tempo or division; each block then steps the gain and depth ramps,
// advances the clock to a phase, and shapes that phase into a triangle and a smoothed square whose
// blend modulates the two channels. The ramps are the shared state between callbacks and audio, so
// what is heard is depth_ramp, not the depth parameter. The module version selects the inputs, the
// triangle's starting point and the gain compensation.
enum
{
    DEPTH_PARAM = 2,
    WAVE_TYPE_PARAM = 3,
    WAVE_MIX_PARAM = 4,
    MONO_STEREO_PARAM = 5,
    LAMP_ID = 6, // reported only: the panel's beating lamp
    SPEED_PARAM = 9,
    SYNC_INDEX_PARAM = 10,
    FREQUENCY_PARAM = 11,
    ON_OFF_PARAM = 65535
};

enum
{
    TREMOLO_PLAIN = 1,   // one audio input
    TREMOLO_CLOCKED = 2, // clock, reset, audio
    TREMOLO_WAVE_MIX = 3 // clock, reset, left, right; gain compensated
};

// The countdown runs from here to -1 before a reading, so readings lie 2502 samples apart, about
// 19 a second at 48 kHz.
#define TREMOLO_LAMP_PERIOD 2500
#define TREMOLO_DEPTH_STEP  5 // samples per step of the depth ramp

typedef Parameter_T<LinearDriver, ParameterIntValue> t_int_parameter;
typedef Parameter_T<LinearDriver, ParameterFloatValue> t_linear_parameter;
typedef Parameter_T<ExponentialDriver, ParameterFloatValue> t_exp_parameter;

// Allocated zeroed, so counters and flags start at 0; build_tremolo sets what must start
// otherwise.
typedef struct t_tremolo
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    // The clock's phase at the end of the last block.
    float last_phase;
    float square;        // the smoothed square, -1 to 1
    float square_target; // +1 in the first half of the cycle, -1 in the second
    float square_increment;
    int32_t square_remaining;
    int32_t square_half; // 0 first half, 1 second
    int32_t lamp;        // last lamp value posted, divided by 4
    int32_t lamp_countdown;
    uint8_t gain_compensation;
    t_smooth_var gain;
    // The depth in use. It follows the depth parameter plus its modulation, and falls to 0 when
    // the module is switched off.
    t_smooth_var depth_ramp;
    int32_t depth_countdown;
    uint8_t fading; // switched off, the depth still fading out
    TempoClock clock;
    t_int_parameter on_off;
    t_int_parameter sync_index;
    ModulatableParameter<t_exp_parameter> speed; // beats per minute
    ModulatableParameter<t_linear_parameter> depth;
    t_int_parameter mono_stereo;
    t_int_parameter wave_type;
    ModulatableParameter<t_linear_parameter> wave_mix; // 0 triangle, 1 square
    t_exp_parameter frequency;                         // Hz; older states' rate
} t_tremolo;

static inline float tremolo_clamp01(float v)
{
    return v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f); // NaN takes 0
}

// 20 ms counted in ramp steps, about 960 at 48 kHz. The gain steps every sample and so takes 20
// ms; the depth steps every fifth sample and takes about 100 ms.
static int32_t tremolo_ramp_length(const t_tremolo *x)
{
    return parameter_math::truncToInt(0.02f * x->sample_rate);
}

// The sum is clamped because modulation can push it out of range: a depth of 0.8 with 0.5 added
// counts as 1.
static float tremolo_modulated_depth(const t_tremolo *x)
{
    return tremolo_clamp01(x->depth.getValue() + x->depth.autoModulator.ramp.current);
}

// At depth 1 the gain is 2^-0.5, about 0.71, and at depth 0 it is 1. It reads the ramped depth, so
// the compensation moves along with what is heard.
static float tremolo_gain_target(const t_tremolo *x)
{
    return x->gain_compensation != 0 ? fast_exp2(-0.5f * x->depth_ramp.current) : 1.0f;
}

// Sets current and target together and drops any ramp under way, so the value holds until the next
// rampTo. It also renews the ramp length, which picks up a changed sample rate.
static void tremolo_depth_from_rest(t_tremolo *x, float value)
{
    x->depth_ramp.current = x->depth_ramp.target = value;
    x->depth_ramp.remaining = 0;
    x->depth_countdown = 0;
    x->depth_ramp.rampLength = tremolo_ramp_length(x);
}

// Switching off fades the depth to 0, and fading keeps the effect running until then. Switching on
// starts from depth 0 and rises, so the modulation never sets in at full strength.
static void tremolo_switch(t_tremolo *x)
{
    if (x->on_off.getMidiValue() == 0)
    {
        x->depth_ramp.rampTo(0.0f);
        x->fading = 1;
        return;
    }
    tremolo_depth_from_rest(x, 0.0f);
    x->depth_ramp.rampTo(tremolo_modulated_depth(x));
}

static void tremolo_take_speed(t_tremolo *x)
{
    // An unchanged tempo is not sent to the clock again.
    if (x->speed.getValue() != x->clock.tempo)
        x->clock.setTempo(x->speed.getValue());
}

static void tremolo_take_sync(t_tremolo *x)
{
    x->clock.followDivision(x->sync_index.getMidiValue(), x->speed.getValue());
}

static void tremolo_parameter_changed(t_module *m, int id, intptr_t how)
{
    t_tremolo *x = (t_tremolo *)m;
    switch (id)
    {
        case ON_OFF_PARAM:
            // A state being loaded starts no fade: the module goes straight to on or off.
            if (how == PARAMETER_SET_BY_MESSAGE)
                tremolo_switch(x);
            break;
        case SPEED_PARAM:
            tremolo_take_speed(x);
            break;
        case SYNC_INDEX_PARAM:
            tremolo_take_sync(x);
            break;
        case FREQUENCY_PARAM: // states of the first version kept the rate in Hz
            // Converts an old rate only while loading a first-version state; in other cases the
            // speed parameter is already the one to trust.
            if (how != PARAMETER_LOADED || module_loaded_version(m) > 1)
                break;
            // One cycle per beat, so 2 Hz becomes 120 beats per minute. The speed must be updated
            // before tremolo_take_sync, which passes it on to the clock.
            x->speed.updateValue(60.0f * x->frequency.getValue());
            tremolo_take_speed(x);
            x->sync_index.updateMidiValue(0);
            tremolo_take_sync(x);
            break;
        case DEPTH_PARAM:
        case DEPTH_PARAM + ModulatableParameterInterface::autoModulatorIndexOffset:
            // A loaded depth applies at once. A later change ramps, but only while switched on;
            // while off it would bring the faded depth back, and tremolo_switch reads the new
            // depth at switch-on anyway.
            if (how == PARAMETER_LOADED)
                tremolo_depth_from_rest(x, tremolo_modulated_depth(x));
            else if (x->on_off.getMidiValue() == 1)
                x->depth_ramp.rampTo(tremolo_modulated_depth(x));
            break;
        case WAVE_TYPE_PARAM:
            // The audio code reads wave_mix alone, so the older two-way choice is carried over as
            // a mix of 0 or 1.
            x->wave_mix.updateValue((float)x->wave_type.getMidiValue());
            break;
        default:
            break;
    }
}

// At a block's start the compensated gain heads for a target only when it is a new one. The
// plain gain heads back to 1; a ramp already running there keeps its length, so the fade after
// a reset lasts its 20 ms whatever the block size.
static void tremolo_head_gain(t_tremolo *x)
{
    if (x->gain_compensation != 0)
    {
        const float target = tremolo_gain_target(x);
        if (target != x->gain.target)
            x->gain.rampTo(target);
    }
    else if (!(x->gain.remaining > 0 && x->gain.target == 1.0f))
        x->gain.rampTo(1.0f);
}

// Ramps towards +1 or -1 over 53 ms each time the phase changes half. The increment is worked out
// from wherever the square is, so there is no jump when a half cycle is shorter than the ramp: at
// 1150 beats per minute it lasts 26 ms, and the square turns back before reaching its target.
static void tremolo_step_square(t_tremolo *x, float p)
{
    const int32_t half = p < 0.5f ? 0 : 1;
    if (half != x->square_half)
    {
        x->square_half = half;
        x->square_target = half == 0 ? 1.0f : -1.0f;
        const int32_t steps = (int32_t)(0.053f * x->sample_rate);
        // Guards the division below; a step count of 0 needs a rate under about 19 Hz.
        if (steps <= 0)
        {
            x->square = x->square_target;
            x->square_remaining = 0;
        }
        else
        {
            x->square_increment = (x->square_target - x->square) / (float)steps;
            x->square_remaining = steps;
        }
    }
    if (x->square_remaining > 0)
    {
        x->square += x->square_increment;
        --x->square_remaining;
    }
}

// Posts only when the value differs from the last one, which keeps the listener's queue short.
static void tremolo_post_lamp(t_tremolo *x, float p)
{
    if (x->lamp_countdown >= 0)
    {
        --x->lamp_countdown;
        return;
    }
    x->lamp_countdown = TREMOLO_LAMP_PERIOD;
    // Folds the phase so that the lamp rises to mid-cycle and falls again: p = 0.3 gives 4.8, cut
    // to 4 and posted as 16. The highest post is 32, at p = 0.5.
    const int32_t v = (int32_t)(16.0f * fminf(p, 1.0f - p));
    if (v == x->lamp)
        return;
    x->lamp = v;
    if (x->module.listener != nullptr)
        x->module.listener->writeInt(&x->module, LAMP_ID, 4 * v);
}

// The first two versions start a cycle at -1 and peak at p = 0.5. The wave-mix version starts at
// 0, peaks at 0.25 and is lowest at 0.75, so its sign agrees with the square's target and the two
// blend without pulling against each other. At p = 0.25 the former gives 0 and the latter 1.
static inline float tremolo_triangle(int version, float p)
{
    if (version != TREMOLO_WAVE_MIX)
        return p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p;
    if (p < 0.25f)
        return 4.0f * p;
    return p < 0.75f ? 2.0f - 4.0f * p : 4.0f * (p - 1.0f);
}

static void tremolo_process(t_module *m, int n)
{
    t_tremolo *x = (t_tremolo *)m;
    const int version = module_version(m);
    // The plain version has no clock or reset input; the null pointers make the loop feed zeros to
    // the clock instead.
    const float *clock = version == TREMOLO_PLAIN ? nullptr : module_input(m, 1);
    const float *reset = version == TREMOLO_PLAIN ? nullptr : module_input(m, 2);
    const float *left = module_input(m, version == TREMOLO_PLAIN ? 1 : 3);
    const float *right =
        version == TREMOLO_WAVE_MIX && module_input_connected(m, 4) ? module_input(m, 4) : left;
    float *out_left = module_output(m, 1);
    float *out_right = module_output(m, 2);

    const bool on = x->on_off.getMidiValue() != 0;
    const float sign = x->mono_stereo.getMidiValue() != 0 ? -1.0f : 1.0f;
    const float mix = fminf(fmaxf(x->wave_mix.getValue() + x->wave_mix.autoModulator.ramp.current,
                                  x->wave_mix.getLowerBound()),
                            x->wave_mix.getUpperBound());
    // The speed modulation is in octaves: +1 doubles the rate and -1 halves it. Like the mix
    // above, it is held for the whole block.
    const float rate = fast_exp2(x->speed.autoModulator.ramp.current);
    tremolo_head_gain(x);
    // Taken once per block, after which the depth is left alone in blocks that begin with no ramp
    // to run.
    const bool depth_ramping = x->depth_ramp.remaining > 0;

    for (int i = 0; i < n; ++i)
    {
        if (depth_ramping)
        {
            if (x->depth_countdown > 0)
                --x->depth_countdown;
            if (x->depth_countdown == 0)
            {
                // Set on the stepping sample and counted down from the next, so steps come exactly
                // five samples apart.
                x->depth_countdown = TREMOLO_DEPTH_STEP;
                x->depth_ramp.step();
                // The compensated gain must be aimed again at each depth step, since its target
                // depends on the depth that just moved.
                if (x->gain_compensation != 0)
                    x->gain.rampTo(tremolo_gain_target(x));
                else
                    tremolo_head_gain(x);
            }
        }
        x->gain.step();
        // The clock and the lamp run even while the effect is off, so switching on joins the beat
        // where it is instead of restarting it.
        const float p = x->clock.advance(clock != nullptr ? clock[i] : 0.0f,
                                         reset != nullptr ? reset[i] : 0.0f, rate);
        tremolo_post_lamp(x, p);
        if (!on && x->fading == 0)
        {
            out_left[i] = left[i];
            out_right[i] = right[i];
            continue;
        }
        // By now the depth is 0 and the modulation with it, so going over to the dry path from the
        // next sample on makes no jump in the modulation.
        if (x->fading != 0 && x->depth_ramp.remaining == 0)
            x->fading = 0;
        const float t = tremolo_triangle(version, p);
        tremolo_step_square(x, p);
        // With square 0.5, mix 0.25, triangle -1 and depth 0.8 this is (0.125 - 0.75) x 0.8 =
        // -0.5: the left gain is halved, and with mono_stereo on the right one becomes 1.5.
        const float mod = (x->square * mix + t * (1.0f - mix)) * x->depth_ramp.current;
        const float g = x->gain.current;
        out_left[i] = left[i] * g * (1.0f + mod);
        out_right[i] = right[i] * g * (1.0f + sign * mod);
    }
    x->last_phase = x->clock.phase;
}

static void tremolo_reset(t_module *m)
{
    t_tremolo *x = (t_tremolo *)m;
    x->square = 0.0f;
    x->square_remaining = 0;
    // Takes the parameter alone, without the modulation that tremolo_modulated_depth adds.
    tremolo_depth_from_rest(x, x->depth.getValue());
    // The gain target stays: a gain-compensated tremolo stays silent until its depth changes.
    x->gain.current = 0.0f;
    x->gain.remaining = 0;
    x->gain.rampLength = tremolo_ramp_length(x);
}

// Ramp lengths are not touched here. The depth ramp renews its own in tremolo_depth_from_rest, the
// gain ramp in tremolo_reset.
static void tremolo_set_sample_rate(t_module *m, int rate)
{
    t_tremolo *x = (t_tremolo *)m;
    x->sample_rate = (float)rate;
    x->clock.init((float)rate);
}

static void tremolo_destroy(t_module *m)
{
    t_tremolo *x = (t_tremolo *)m;
    destroy_members(&x->on_off, &x->sync_index, &x->speed, &x->depth, &x->mono_stereo,
                    &x->wave_type, &x->wave_mix, &x->frequency);
}

static t_module *build_tremolo(const char *text, int version)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    // All three fields must be present. The negated comparison also turns away a NaN rate, and
    // isfinite an infinite one; the buffer size is read only to get past it to the name.
    if (text == nullptr || text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3 ||
        !(sample_rate > 0.0f) || !isfinite(sample_rate))
        return nullptr;
    t_tremolo *x = (t_tremolo *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    // The block comes from calloc, so the C++ parameters must be constructed before their init
    // calls.
    construct_members(&x->on_off, &x->sync_index, &x->speed, &x->depth, &x->mono_stereo,
                      &x->wave_type, &x->wave_mix, &x->frequency);
    const int inputs = version == TREMOLO_PLAIN ? 1 : (version == TREMOLO_CLOCKED ? 3 : 4);
    module_init(&x->module, inputs, 2);
    x->module.destroy = tremolo_destroy;
    x->module.process = tremolo_process;
    x->module.parameter_changed = tremolo_parameter_changed;
    x->module.reset = tremolo_reset;
    x->module.set_sample_rate = tremolo_set_sample_rate;
    module_set_names(&x->module, "tremolo", name);
    module_set_version(&x->module, version);
    x->sample_rate = sample_rate;
    x->square_target = 1.0f;
    x->lamp_countdown = TREMOLO_LAMP_PERIOD;
    x->gain_compensation = version == TREMOLO_WAVE_MIX ? 1 : 0;
    // Starts at 0 with a target of 0, so the first block finds a new target in every version and
    // the sound fades in over about 20 ms.
    x->gain = t_smooth_var{0.0f, 0.0f, 0.0f, 0, tremolo_ramp_length(x)};
    x->clock.init(sample_rate);

    x->on_off.init(ON_OFF_PARAM, 0.0f, 1.0f, 1.0f, "on_off", 9);
    x->sync_index.init(SYNC_INDEX_PARAM, 0.0f, (float)(TEMPO_DIVISION_COUNT - 1), 0.0f,
                       "sync_index", 0);
    x->speed.init(SPEED_PARAM, 9.0f, 1150.0f, 120.0f, "speed", 13);
    x->depth.init(DEPTH_PARAM, 0.0f, 1.0f, 1.0f, "depth", 2);
    x->mono_stereo.init(MONO_STEREO_PARAM, 0.0f, 1.0f, 0.0f, "mono_stereo", 17);
    x->wave_type.init(WAVE_TYPE_PARAM, 0.0f, 1.0f, 0.0f, "wave_type", 18);
    x->wave_mix.init(WAVE_MIX_PARAM, 0.0f, 1.0f, 0.0f, "wave_mix", 22);
    x->frequency.init(FREQUENCY_PARAM, 0.15f, 19.17f, 1.0f, "frequency", 0);
    // Starts at the depth parameter's default of 1, so a module that gets no depth message plays
    // at full depth.
    x->depth_ramp = t_smooth_var{1.0f, 1.0f, 0.0f, 0, tremolo_ramp_length(x)};

    const bool mixed = version == TREMOLO_WAVE_MIX;
    const int hidden_mix = PARAM_NOT_LOADED | PARAM_NOT_SAVED | PARAM_NOT_SETTABLE;
    // The rate in Hz is read from older states only; saving it too would make every reload of
    // a tremolo's own state replace its speed by 60 times that value.
    const int rate_flags = PARAM_NOT_SAVED | PARAM_NOT_REPORTED | PARAM_NOT_SETTABLE;
    module_add_parameter(&x->module, &x->on_off, 0);
    module_add_parameter(&x->module, &x->sync_index, 0);
    module_add_parameter(&x->module, &x->speed, 0);
    module_add_parameter(&x->module, &x->depth, 0);
    module_add_parameter(&x->module, &x->mono_stereo, 0);
    // With wave mix, wave_type is still accepted but not saved, since wave_mix holds the value it
    // was turned into. The other versions save wave_type and hide wave_mix.
    module_add_parameter(&x->module, &x->wave_type, mixed ? PARAM_NOT_SAVED : 0);
    module_add_parameter(&x->module, &x->wave_mix, mixed ? 0 : hidden_mix);
    module_add_parameter(&x->module, &x->frequency, rate_flags);
    return &x->module;
}

t_module *create_tremolo(const char *text)
{
    return build_tremolo(text, TREMOLO_PLAIN);
}

t_module *create_drask_tremolo(const char *text)
{
    return build_tremolo(text, TREMOLO_CLOCKED);
}

// This version alone turns on the gain compensation, reads a separate right input and exposes
// wave_mix.
t_module *create_tremolo_with_wave_mix(const char *text)
{
    return build_tremolo(text, TREMOLO_WAVE_MIX);
}
