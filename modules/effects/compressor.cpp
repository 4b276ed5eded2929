// Classic compressor: input 1 scaled by a gain that follows the level of input 2 above the
// threshold, with attack and release glides, and LED meters of level and gain reduction posted
// every 2,002 samples. Plain fields on MIDI-scale messages and its own state text; a fresh one is
// bypassed with an out gain of 0, so silent.
//   input 1: audio; input 2: control; output 1: the compressed audio
#include "modular/QelGuiQueueWriter.h"
#include "modular/signals.h"
#include "modular/state_pairs.h"
#include "modules/effects/creators.h"
#include "modules/effects/qel_creation_text.h"
#include "parameters/parameter_math.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

enum
{
    IN_GAIN = 1,
    OUT_GAIN = 2,
    THRESHOLD = 3,
    RATIO = 4,
    ON_OFF = 5,
    ATTACK = 6,
    RELEASE = 7,
    REDUCTION_LED = 8,
    LEVEL_IN_OUT = 9,
    LEVEL_LED = 10
};

// Tells which glide was last copied into current. A new module has NO_SET, so its first sample
// loads one whichever side of the threshold it falls on.
enum
{
    NO_SET = 0,
    ATTACK_SET = 1,
    RELEASE_SET = 2
};

// Coefficients for y = k * target - k_minus_1 * y, which moves y towards the target by the
// fraction k per sample.
typedef struct t_one_pole
{
    float k_minus_1, k;
} t_one_pole;

typedef struct t_compressor
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    int32_t active; // 1 compresses, 0 bypasses
    int32_t last_reduction_led;
    float reduction_1_minus_k, reduction_k, reduction_state;
    int32_t reduction_countdown;
    int32_t display_source; // nonzero: the control level, 0: the output level
    int32_t last_level_led;
    float level_1_minus_k, level_k, level_state;
    int32_t level_countdown;
    int32_t led_countdown;
    float in_gain, out_gain;
    float threshold;
    float slope; // 1 / ratio
    // Threshold to the power 1 - slope, kept so that the audio loop needs one powf per sample, not
    // two.
    float threshold_factor;
    t_one_pole attack;
    float attack_time; // seconds
    t_one_pole release;
    float release_time;
    t_one_pole current; // the glide in use
    float gain;
    t_one_pole detector;
    float detector_state;
    int32_t set;
} t_compressor;

// A value is dropped, not held for later, when the module is not marked saved or has no listener.
static void compressor_post(t_module *m, int id, int value)
{
    if (m->saved != 0 && m->listener != nullptr)
        m->listener->writeInt(m, id, value);
}

// True for positive finite numbers: infinity minus itself is NaN, and a NaN fails the first test.
// The setters below use it, so neither a message nor a saved state can put a zero, negative or
// infinite value into a gain, the threshold, the slope or a time.
static bool compressor_usable(float v)
{
    return v > 0.0f && v - v == 0.0f;
}

// Above the threshold T the gain aims at T^(1 - slope) * v^(slope - 1), which is 1 at v = T. With
// T = 0.1 and slope 0.25, a level of 1 gets 0.178 or -15 dB: 20 dB over goes in, 5 dB over comes
// out. Both threshold and slope enter here, so a change of either must call this.
static void compressor_take_threshold_factor(t_compressor *x)
{
    x->threshold_factor = powf(x->threshold, 1.0f - x->slope);
}

// A time that gives a usable coefficient, or false leaving the glide as it is.
static bool compressor_take_time(t_compressor *x, t_one_pole *glide, float *field, float time)
{
    // 5 ms at 48 kHz gives k = 0.026. Both checks come before the first write, so the stored time
    // and its coefficients stay in step when a value is refused.
    const float k = 6.2831855f / (time * x->sample_rate);
    if (!compressor_usable(time) || !compressor_usable(k))
        return false;
    *field = time;
    glide->k = k;
    glide->k_minus_1 = k - 1.0f;
    return true;
}

static void compressor_take_gain(float *field, float v)
{
    if (compressor_usable(v))
        *field = v;
}

static void compressor_take_threshold(t_compressor *x, float threshold)
{
    if (!compressor_usable(threshold))
        return;
    x->threshold = threshold;
    compressor_take_threshold_factor(x);
}

static void compressor_take_slope(t_compressor *x, float slope)
{
    if (!compressor_usable(slope))
        return;
    x->slope = slope;
    compressor_take_threshold_factor(x);
}

static void compressor_leds(t_compressor *x)
{
    // One step is 3 dB, and full scale sits at 10: a level of 0.5 gives -2.007, cut to -2, so 8.
    // The small addend keeps the logarithm finite in silence. The limits 0 and 15 stand for -30 dB
    // and +15 dB.
    int level =
        parameter_math::truncToInt(log10((double)x->level_state + 1e-7) * 6.666666666666666);
    level = (level < -10 ? -10 : level) + 10;
    level = level > 15 ? 15 : level;
    // One step is 2 dB of reduction: a gain of 0.5 gives 3.01, so 3. A gain above 1 would turn
    // negative and shows as 0.
    int reduction = parameter_math::truncToInt(log10((double)x->reduction_state + 1e-7) * -10.0);
    reduction = reduction < 0 ? 0 : (reduction > 15 ? 15 : reduction);
    // Only a changed reading is posted, so a steady signal puts nothing in the listener's queue.
    if (level != x->last_level_led)
    {
        x->last_level_led = level;
        compressor_post(&x->module, LEVEL_LED, level);
    }
    if (reduction != x->last_reduction_led)
    {
        x->last_reduction_led = reduction;
        compressor_post(&x->module, REDUCTION_LED, reduction);
    }
}

static void compressor_process(t_module *m, int n)
{
    t_compressor *x = (t_compressor *)m;
    const float *in = module_input(m, 1);
    const float *control = module_input(m, 2);
    float *out = module_output(m, 1);
    // The input gain is folded into the detector's coefficient, so the threshold is compared with
    // the control level after that gain.
    const float detector_gain = x->in_gain * x->detector.k;
    const float through = x->in_gain * x->out_gain;
    const float slope_minus_1 = x->slope - 1.0f;
    // The addend keeps v at 1e-7 or above wherever powf takes its negative power, however low the
    // threshold.
    const float knee = x->threshold + 1e-7f;
    for (int i = 0; i < n; ++i)
    {
        // The detector runs on the control input while bypassed too, as does the gain below, so
        // switching on picks up a gain already settled.
        const float v =
            fabsf(control[i]) * detector_gain - x->detector_state * (x->detector.k - 1.0f);
        x->detector_state = v;
        if (v >= knee)
        {
            if (x->set != ATTACK_SET)
            {
                x->set = ATTACK_SET;
                // A copy, made only on crossing into attack: a new attack time reaches the running
                // glide at the next crossing. Release works the same way.
                x->current = x->attack;
            }
            x->gain = x->threshold_factor * x->current.k * powf(v, slope_minus_1) -
                      x->gain * x->current.k_minus_1;
        }
        else
        {
            if (x->set != RELEASE_SET)
            {
                x->set = RELEASE_SET;
                x->current = x->release;
            }
            // Below the threshold the target is 1, so k * target is just k and the gain recovers
            // towards unity.
            x->gain = x->current.k - x->gain * x->current.k_minus_1;
        }
        // Counting from 20 down past 0 makes this run on every 22nd sample, enough for a meter.
        if (x->reduction_countdown < 0)
        {
            x->reduction_state =
                x->reduction_k * x->gain + x->reduction_1_minus_k * x->reduction_state;
            x->reduction_countdown = 20;
        }
        else
            --x->reduction_countdown;
        // Bypass leaves out the input gain and the compression but still applies the output gain.
        const float y = x->active != 0 ? in[i] * through * x->gain : in[i] * x->out_gain;
        out[i] = y;
        // Steps of 2 from 20 make this run on every 11th sample, twice as often as the reduction
        // meter.
        if (x->level_countdown - 2 < 0)
        {
            const float level = x->display_source != 0 ? v : fabsf(y);
            x->level_state = x->level_k * level + x->level_1_minus_k * x->level_state;
            x->level_countdown = 20;
        }
        else
            x->level_countdown -= 2;
        if (x->led_countdown < 0)
        {
            x->led_countdown = 2000;
            compressor_leds(x);
        }
        else
            --x->led_countdown;
    }
}

// Turns controls on the 0 to 127 scale into internal units. Messages of another kind and
// non-finite values are ignored, and the result is 0 in each case.
static int compressor_set_parameter(t_module *m, t_message *message)
{
    t_compressor *x = (t_compressor *)m;
    if (message->kind != MESSAGE_MIDI_INT && message->kind != MESSAGE_MIDI_FLOAT)
        return 0;
    const float b = message->kind == MESSAGE_MIDI_INT ? (float)message->value.i : message->value.f;
    if (!isfinite(b))
        return 0;
    const float m127 = b * 0.007874016f;
    switch (message->id)
    {
        case IN_GAIN:
            // The factor is 1 / 92, so 92 is unity, 46 gives 0.1 and 0 gives 0.01; 127 reaches
            // about 5.8. The output gain uses the same curve.
            compressor_take_gain(&x->in_gain, powf(10.0f, (b * 0.010869565f - 1.0f) * 2.0f));
            break;
        case OUT_GAIN:
            compressor_take_gain(&x->out_gain, powf(10.0f, (b * 0.010869565f - 1.0f) * 2.0f));
            break;
        case THRESHOLD:
            // The exponent spans 4 decades over 127 steps, so the threshold runs from 0.001 to 10,
            // or -60 to +20 dB.
            compressor_take_threshold(x, powf(10.0f, b * 0.031496063f) * 0.001f);
            break;
        case RATIO:
        {
            // The factor is 1 / 55: at 0 the slope is 1, no compression; 55 gives 0.5, a ratio of
            // 2; 127 gives a ratio of about 29. The fourth power spreads out the low ratios.
            const float r = b * 0.018181818f;
            compressor_take_slope(x, 1.0f / (r * r * r * r + 1.0f));
            break;
        }
        case ON_OFF:
            // The message is the inverse of the field: 0 compresses, anything else bypasses.
            // Reading the parameter back inverts it again.
            x->active = b == 0.0f ? 1 : 0;
            break;
        case ATTACK:
            // Squaring gives finer steps at short times: 0 is 0.1 ms, 64 about 12.8 ms, 127 about
            // 50 ms. Release has the same shape, from 10 ms to about 9 s.
            compressor_take_time(x, &x->attack, &x->attack_time, m127 * m127 * 0.05f + 0.0001f);
            break;
        case RELEASE:
            compressor_take_time(x, &x->release, &x->release_time, m127 * m127 * 9.0f + 0.01f);
            break;
        case LEVEL_IN_OUT:
            x->display_source = b == 0.0f ? 1 : 0;
            break;
        default:
            break;
    }
    return 0;
}

// Rounds to the nearest step and holds it to the range of a MIDI value.
static int compressor_midi(double v)
{
    const int i = parameter_math::truncToInt(v + 0.5);
    return i < 0 ? 0 : (i > 127 ? 127 : i);
}

// Gains, threshold, ratio and times undo the formulas of compressor_set_parameter(), so the two
// must change together: a slope of 0.5 gives (2 - 1)^0.25 * 55, the 55 that set it. An unknown id
// returns 1.
static int compressor_get_parameter(t_module *m, int id, t_message *out)
{
    const t_compressor *x = (const t_compressor *)m;
    out->kind = MESSAGE_MIDI_INT;
    out->module = m->index;
    out->id = id;
    out->value.i = 0;
    switch (id)
    {
        case IN_GAIN:
            out->value.i = compressor_midi((log10f(x->in_gain) * 0.5f + 1.0f) * 92.0f);
            return 0;
        case OUT_GAIN:
            out->value.i = compressor_midi((log10f(x->out_gain) * 0.5f + 1.0f) * 92.0f);
            return 0;
        case THRESHOLD:
            out->value.i = compressor_midi(log10f(999.99994f * x->threshold) * 31.75f);
            return 0;
        case RATIO:
            out->value.i = compressor_midi(powf(1.0f / x->slope - 1.0f, 0.25f) * 55.0f);
            return 0;
        case ON_OFF:
            out->value.i = x->active == 0 ? 1 : 0;
            return 0;
        case ATTACK:
            out->value.i = compressor_midi(sqrtf((x->attack_time - 0.0001f) * 20.0f) * 127.0f);
            return 0;
        case RELEASE:
            out->value.i = compressor_midi(sqrtf((x->release_time - 0.01f) * 0.11111111f) * 127.0f);
            return 0;
        case LEVEL_IN_OUT:
            out->value.i = x->display_source != 0 ? 1 : 0;
            return 0;
        default:
            return 1;
    }
}

// Writes internal units, not MIDI steps: "ratio" holds the slope, and "on_off" is 1 when
// compressing, the opposite of the message. The names must match those compared in
// compressor_load_state().
static int compressor_save_state(t_module *m, std::ostream &out, const char *indent)
{
    const t_compressor *x = (const t_compressor *)m;
    state_write_float(out, indent, " in_gain       ", x->in_gain);
    state_write_float(out, indent, " out_gain      ", x->out_gain);
    state_write_float(out, indent, " threshold     ", x->threshold);
    state_write_float(out, indent, " ratio         ", x->slope);
    state_write_float(out, indent, " attack        ", x->attack_time);
    state_write_float(out, indent, " release       ", x->release_time);
    state_write_int(out, indent, " on_off        ", x->active);
    state_write_int(out, indent, " level_in_out  ", x->display_source);
    return 0;
}

// Pairs can come in any order, since threshold and slope each refresh the shared factor. Unknown
// names are skipped, and a missing or refused value leaves its field as it was.
static int compressor_load_state(t_module *m, std::istream &in)
{
    t_compressor *x = (t_compressor *)m;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    while (state_read_pair(in, name, value))
    {
        float f = 0.0f;
        if (strcmp(name, "on_off") == 0)
            state_value_int(value, &x->active);
        else if (strcmp(name, "level_in_out") == 0)
            state_value_int(value, &x->display_source);
        else if (!state_value_float(value, &f))
            continue;
        else if (strcmp(name, "in_gain") == 0)
            compressor_take_gain(&x->in_gain, f);
        else if (strcmp(name, "out_gain") == 0)
            compressor_take_gain(&x->out_gain, f);
        else if (strcmp(name, "threshold") == 0)
            compressor_take_threshold(x, f);
        else if (strcmp(name, "ratio") == 0)
            compressor_take_slope(x, f);
        else if (strcmp(name, "attack") == 0)
            compressor_take_time(x, &x->attack, &x->attack_time, f);
        else if (strcmp(name, "release") == 0)
            compressor_take_time(x, &x->release, &x->release_time, f);
    }
    // The listener hears about all eight settings, even those the text did not name; the two
    // meters are left out.
    if (m->saved != 0 && m->listener != nullptr)
        for (int id : {IN_GAIN, OUT_GAIN, THRESHOLD, RATIO, ATTACK, RELEASE, ON_OFF, LEVEL_IN_OUT})
            m->listener->writeQueryResult(m, id);
    return 0;
}

t_module *create_compressor(const char *text)
{
    float rate = 0.0f;
    char name[64];
    if (!qel_read_creation_text(text, &rate, name))
        return nullptr;
    t_compressor *x = (t_compressor *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, 2, 1);
    x->module.process = compressor_process;
    x->module.set_parameter = compressor_set_parameter;
    x->module.get_parameter = compressor_get_parameter;
    x->module.save_state = compressor_save_state;
    x->module.load_state = compressor_load_state;
    module_set_names(&x->module, "compressor", name);
    x->sample_rate = rate;
    // 6283.1855 is 2 pi * 1000, divided by the rate as in the other coefficients.
    x->reduction_k = x->level_k = 6283.1855f / rate;
    x->reduction_1_minus_k = x->level_1_minus_k = 1.0f - x->reduction_k;
    x->reduction_countdown = x->level_countdown = 20;
    x->led_countdown = 2000;
    // With a slope of 1 the power of v is 0 and the factor 1, so the gain stays at unity until a
    // ratio is set.
    x->threshold = x->slope = x->threshold_factor = 1.0f;
    x->attack_time = x->release_time = 0.005f;
    // 1256.6371 is 2 pi / 0.005, the coefficient for the 5 ms stored above.
    x->attack.k = x->release.k = 1256.6371f / rate;
    x->attack.k_minus_1 = x->release.k_minus_1 = x->attack.k - 1.0f;
    // 2 pi * 4000 over the rate, about 0.52 at 48 kHz, so the detector follows the control within
    // a few samples.
    x->detector.k = 25132.742f / rate;
    x->detector.k_minus_1 = x->detector.k - 1.0f;
    // Only a starting value: the first sample replaces it with the attack or release glide before
    // it is used.
    x->current = x->detector;
    x->gain = 1.0f;
    return &x->module;
}
