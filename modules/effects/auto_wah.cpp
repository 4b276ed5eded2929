// Auto-wah: the wah filter swept by the loudness of its own input, measured by ten one-pole
// stages. Two creators: auto_wah (cutoff 215 to 2200 Hz, level detector) and
// auto_wah_minus_20_db (430 to 2200 Hz, an RMS detector 23 dB up, the cutoff halved and the
// designs 0, 5 and 6 held to 430 to 2200 Hz). Both save as "auto_wah".
//   input 1: audio; output 1: the filtered audio
#include "modular/module_members.h"
#include "modular/module_parameters.h"
#include "modular/signals.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/effects/creators.h"
#include "modules/effects/wah_filter_core.h"
#include "parameters/ModulatableParameter.h"
#include "parameters/Parameter_T.h"
#include "platform/text_scan.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

enum
{
    CUTOFF_PARAM = 1,
    RESONANCE_PARAM = 2,
    DEPTH_PARAM = 3,
    FOLLOW_PARAM = 4,
    SELECTOR_PARAM = 5,
    ON_OFF_PARAM = 65535
};

#define AUTO_WAH_STAGES 10

typedef Parameter_T<LinearDriver, ParameterIntValue> t_int_parameter;
typedef Parameter_T<ExponentialDriver, ParameterFloatValue> t_exp_parameter;
typedef Parameter_T<CubeDriver, ParameterFloatValue> t_cube_parameter;

// Allocated with calloc, which runs no constructors: construct_members() must build the C++
// parameter members before use, and auto_wah_destroy() must name the same ones.
typedef struct t_auto_wah
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    t_wah_filter_core core;
    uint8_t variant; // 1: RMS detector, cutoff halved, designs held to 430 .. 2200 Hz
    float w;         // follower coefficient
    float w_minus_1;
    // The last output of each follower stage; the final one holds the smoothed level.
    float stages[AUTO_WAH_STAGES];
    t_int_parameter on_off;
    ModulatableParameter<t_exp_parameter> cutoff; // Hz
    t_exp_parameter resonance;
    ModulatableParameter<t_cube_parameter> depth; // octaves per unit of level
    t_int_parameter filter_selector;
    ModulatableParameter<t_exp_parameter> env_follow_freq; // Hz
} t_auto_wah;

static const t_wah_designs level_designs = {7, {20.0f, 5000.0f}, {1.0f, 0.0f}, {1.0f, 0.0f}};
static const t_wah_designs rms_designs = {
    7, {430.0f, 2200.0f}, {430.0f, 2200.0f}, {430.0f, 2200.0f}};

// Works out w = 2 pi f / sample rate, with the modulator as a power of 2: 10 Hz at 48 kHz gives
// about 0.0013, and a modulator of 1 doubles it. It must run again whenever the frequency or its
// modulator changes, since the audio loop uses only the stored pair.
static void auto_wah_take_follower(t_auto_wah *x)
{
    x->w = fast_exp2(x->env_follow_freq.autoModulator.ramp.current) *
           x->env_follow_freq.getValue() * 6.2831855f / x->sample_rate;
    x->w_minus_1 = x->w - 1.0f;
}

// Empties the filter and the follower, so the level starts again from 0 and earlier sound does not
// move the cutoff.
static void auto_wah_reset(t_module *m)
{
    t_auto_wah *x = (t_auto_wah *)m;
    wah_core_clear(&x->core, x->filter_selector.getMidiValue());
    auto_wah_take_follower(x);
    memset(x->stages, 0, sizeof x->stages);
    wah_core_snap(&x->core, x->on_off.getMidiValue() != 0);
}

// A modulator's change arrives under its control's id plus the offset, so cutoff and follow
// frequency each answer to two ids. Depth needs no case because auto_wah_process() reads it in
// every block.
static void auto_wah_parameter_changed(t_module *m, int id, intptr_t how)
{
    t_auto_wah *x = (t_auto_wah *)m;
    const int offset = ModulatableParameterInterface::autoModulatorIndexOffset;
    switch (id)
    {
        case CUTOFF_PARAM:
        case CUTOFF_PARAM + offset:
            wah_core_aim_cutoff(&x->core, x->cutoff.getValue(),
                                x->cutoff.autoModulator.ramp.current);
            break;
        case RESONANCE_PARAM:
            x->core.resonance.rampTo(x->resonance.getValue());
            break;
        case FOLLOW_PARAM:
        case FOLLOW_PARAM + offset:
            auto_wah_take_follower(x);
            break;
        case SELECTOR_PARAM:
            x->core.countdown = 0;
            break;
        case ON_OFF_PARAM:
        {
            const bool on = x->on_off.getMidiValue() != 0;
            // Only switching on clears the state. When switching off, the filter may still be
            // heard while the core is fading, so its history has to stay.
            if (on)
                auto_wah_reset(m);
            wah_core_switch(&x->core, on, how == PARAMETER_LOADED);
            break;
        }
        default:
            break;
    }
}

static void auto_wah_tick(t_module *) {}

static void auto_wah_process(t_module *m, int n)
{
    t_auto_wah *x = (t_auto_wah *)m;
    const float *in = module_input(m, 1);
    float *out = module_output(m, 1);
    // Fully off, the input passes through and the follower stands still; its stale stages are why
    // switching on resets them.
    if (x->core.on == 0 && x->core.fading == 0)
    {
        // A negative n would become a huge size_t, hence the 0. No copy is needed when the buffers
        // are the same.
        if (out != in)
            memmove(out, in, (size_t)(n > 0 ? n : 0) * sizeof(float));
        return;
    }
    // Depth, selector and follower coefficients are read once and hold for the whole block.
    const float depth = x->depth.getValue() + x->depth.autoModulator.ramp.current;
    const int selector = x->filter_selector.getMidiValue();
    const bool rms = x->variant == 1;
    const t_wah_designs &designs = rms ? rms_designs : level_designs;
    const float factor = rms ? 0.5f : 1.0f;
    const float w = x->w, w_minus_1 = x->w_minus_1;
    float *s = x->stages;
    for (int i = 0; i < n; ++i)
    {
        // The RMS detector smooths the square and takes the root after the last stage; the other
        // smooths the absolute value.
        float feed = rms ? in[i] * in[i] : fabsf(in[i]);
        for (int k = 0; k < AUTO_WAH_STAGES; ++k)
        {
            // This is (1 - w) * s + w * feed: with w = 0.1, a state of 0.5 and a feed of 1 give
            // 0.55. The tiny constant keeps the state from decaying into slow denormal numbers
            // during silence. Each stage takes the value the stage before it has just produced.
            s[k] = 1e-23f - w_minus_1 * s[k] + w * feed;
            feed = s[k];
        }
        // A steady sine of amplitude 0.1 has an RMS of 0.0707, which this gain brings to about 1.
        const float level = rms ? 14.125376f * sqrtf(feed) : feed;
        // Level times depth is the sweep in octaves: a level of 0.5 at a depth of 3 asks for 1.5.
        out[i] = wah_core_sample(&x->core, in[i], selector, level * depth, 885.0f * level * depth,
                                 factor, designs, x->sample_rate);
    }
    wah_core_block_end(&x->core, in, out, n);
}

static void auto_wah_destroy(t_module *m)
{
    t_auto_wah *x = (t_auto_wah *)m;
    destroy_members(&x->on_off, &x->cutoff, &x->resonance, &x->depth, &x->filter_selector,
                    &x->env_follow_freq);
}

// Builds either variant, or returns null for unreadable text, an unusable rate or lack of memory.
static t_module *build_auto_wah(const char *text, float cutoff_minimum, float cutoff_maximum,
                                float cutoff_default, uint8_t variant)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    // The width of 63 leaves room in name for the terminator. The negated comparison also turns
    // down a NaN rate.
    if (text == nullptr || text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3 ||
        !(sample_rate > 0.0f) || !isfinite(sample_rate))
        return nullptr;
    t_auto_wah *x = (t_auto_wah *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    construct_members(&x->on_off, &x->cutoff, &x->resonance, &x->depth, &x->filter_selector,
                      &x->env_follow_freq);
    module_init(&x->module, 1, 1);
    x->module.destroy = auto_wah_destroy;
    x->module.tick = auto_wah_tick;
    x->module.process = auto_wah_process;
    x->module.parameter_changed = auto_wah_parameter_changed;
    x->module.reset = auto_wah_reset;
    module_set_names(&x->module, "auto_wah", name);
    x->sample_rate = sample_rate;
    x->variant = variant;

    x->on_off.init(ON_OFF_PARAM, 0.0f, 1.0f, 1.0f, "on_off", 9);
    x->cutoff.init(CUTOFF_PARAM, cutoff_minimum, cutoff_maximum, cutoff_default, "cutoff", 3);
    x->resonance.init(RESONANCE_PARAM, 0.1f, 120.0f, 5.0f, "resonance", 2);
    x->depth.init(DEPTH_PARAM, 0.0f, 20.0f, 3.0f, "depth", 1);
    x->env_follow_freq.init(FOLLOW_PARAM, 4.0f, 40.0f, 10.0f, "env_follow_freq", 20);
    x->filter_selector.init(SELECTOR_PARAM, 0.0f, 6.0f, 0.0f, "filter_selector", 1);
    // Comes after the init() calls because the core starts from the controls' values, as the
    // follower does below.
    wah_core_init(&x->core, sample_rate, x->cutoff.getValue(), x->resonance.getValue(),
                  x->filter_selector.getMidiValue());
    auto_wah_take_follower(x);
    // The order of registration is written out because it is not that of the ids: on_off has the
    // highest id and goes first.
    Parameter *const order[] = {&x->on_off, &x->cutoff,          &x->resonance,
                                &x->depth,  &x->env_follow_freq, &x->filter_selector};
    for (Parameter *p : order)
        module_add_parameter(&x->module, p, 0);
    return &x->module;
}

t_module *create_auto_wah(const char *text)
{
    return build_auto_wah(text, 215.0f, 2200.0f, 976.0f, 0);
}

// The default of 972.6253 Hz is the geometric mean of 430 and 2200, the middle of the range on a
// logarithmic scale.
t_module *create_auto_wah_minus_20_db(const char *text)
{
    return build_auto_wah(text, 430.0f, 2200.0f, 972.6253f, 1);
}
