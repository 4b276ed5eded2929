// LFO wah: the wah filter swept around its cutoff by a sine LFO, free-running in cycles per
// minute or following the sync input by a tempo division; designs 0 to 5, design 5 held to 430 to
// 2200 Hz.
//   inputs: 1 sync pulses, 2 reset pulses (no effect), 3 audio; output 1: the filtered audio
#include "modular/module_members.h"
#include "modular/module_parameters.h"
#include "modular/signals.h"
#include "modules/dsp/TempoClock.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/dsp/sine_polynomial.h"
#include "modules/dsp/tempo_divisions.h"
#include "modules/effects/creators.h"
#include "modules/effects/wah_filter_core.h"
#include "parameters/ModulatableParameter.h"
#include "parameters/Parameter_T.h"
#include "platform/text_scan.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// Each id serves both registration in create_wah and dispatch in wah_parameter_changed, where
// cutoff and speed also answer to their id plus autoModulatorIndexOffset. Depth has no case there
// because wah_process reads it afresh for each block.
enum
{
    CUTOFF_PARAM = 1,
    RESONANCE_PARAM = 2,
    DEPTH_PARAM = 3,
    SYNC_INDEX_PARAM = 4,
    SPEED_PARAM = 5,
    SELECTOR_PARAM = 6,
    ON_OFF_PARAM = 65535
};

typedef Parameter_T<LinearDriver, ParameterIntValue> t_int_parameter;
typedef Parameter_T<ExponentialDriver, ParameterFloatValue> t_exp_parameter;
typedef Parameter_T<CubeDriver, ParameterFloatValue> t_cube_parameter;

// A parameter added here must also join construct_members, destroy_members, an init call and the
// order array, since the block comes from calloc, which runs no constructors.
typedef struct t_wah
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    t_wah_filter_core core;
    TempoClock clock;
    t_int_parameter on_off;
    ModulatableParameter<t_exp_parameter> cutoff; // Hz
    t_exp_parameter resonance;
    ModulatableParameter<t_cube_parameter> depth; // octaves of sweep
    t_int_parameter filter_selector;
    t_int_parameter sync_index;
    ModulatableParameter<t_exp_parameter> speed; // cycles per minute
} t_wah;

// Low above high, as in {1, 0}, marks an empty range, so design 0 sweeps freely while design 5 is
// clamped. With a count of 6, selector 6 is refused and its range is never read.
static const t_wah_designs wah_designs = {6, {1.0f, 0.0f}, {430.0f, 2200.0f}, {1.0f, 0.0f}};

static void wah_clear(t_wah *x)
{
    wah_core_clear(&x->core, x->filter_selector.getMidiValue());
}

static void wah_take_sync(t_wah *x)
{
    x->clock.followDivision(x->sync_index.getMidiValue(), x->speed.getValue());
}

static void wah_parameter_changed(t_module *m, int id, intptr_t how)
{
    t_wah *x = (t_wah *)m;
    const int offset = ModulatableParameterInterface::autoModulatorIndexOffset;
    switch (id)
    {
        // The knob and its modulator share one target: 976 Hz with the modulator at 1 octave aims
        // at about 1952 Hz. Either message recomputes the whole product.
        case CUTOFF_PARAM:
        case CUTOFF_PARAM + offset:
            wah_core_aim_cutoff(&x->core, x->cutoff.getValue(),
                                x->cutoff.autoModulator.ramp.current);
            break;
        case RESONANCE_PARAM:
            x->core.resonance.rampTo(x->resonance.getValue());
            break;
        case SPEED_PARAM:
        case SPEED_PARAM + offset:
            // An unchanged tempo is not set again, so a message from the modulator alone leaves
            // the clock as it is; the modulator acts through the rate in wah_process.
            if (x->speed.getValue() != x->clock.tempo)
                x->clock.setTempo(x->speed.getValue());
            break;
        case SYNC_INDEX_PARAM:
            wah_take_sync(x);
            break;
        case SELECTOR_PARAM:
            // With the countdown at 0 the next sample redesigns at once instead of up to 401
            // samples later. The filter memory is cleared there too, once the new selector is seen
            // to differ.
            x->core.countdown = 0;
            break;
        case ON_OFF_PARAM:
        {
            const bool on = x->on_off.getMidiValue() != 0;
            // wah_core_switch leaves the memory alone, so stale samples must go before the fade-in
            // starts.
            if (on)
                wah_clear(x);
            wah_core_switch(&x->core, on, how == PARAMETER_LOADED);
            break;
        }
        default:
            break;
    }
}

// Ends a running fade at once and empties the filter memory; the cutoff, resonance and coefficient
// ramps continue from where they are.
static void wah_reset(t_module *m)
{
    t_wah *x = (t_wah *)m;
    wah_clear(x);
    wah_core_snap(&x->core, x->on_off.getMidiValue() != 0);
}

static void wah_tick(t_module *) {}

static void wah_process(t_module *m, int n)
{
    t_wah *x = (t_wah *)m;
    const float *sync = module_input(m, 1);
    const float *reset = module_input(m, 2);
    const float *in = module_input(m, 3);
    float *out = module_output(m, 1);
    // Fully off, the block is passed through and the clock is not advanced, so the LFO stands
    // still until the module is switched on. A negative n is taken as 0, as it would turn into a
    // huge size_t.
    if (x->core.on == 0 && x->core.fading == 0)
    {
        if (out != in)
            memmove(out, in, (size_t)(n > 0 ? n : 0) * sizeof(float));
        return;
    }
    // Modulators are read once per block. Depth adds its modulator in octaves, while speed is
    // multiplied by 2 to the modulator's power: 1 doubles the rate, -1 halves it.
    const float depth = x->depth.getValue() + x->depth.autoModulator.ramp.current;
    const float rate = fast_exp2(x->speed.autoModulator.ramp.current);
    const int selector = x->filter_selector.getMidiValue();
    for (int i = 0; i < n; ++i)
    {
        // The clock must see every sample to catch sync pulses and keep its phase, though the
        // filter uses the sweep only when it redesigns. At cutoff 976 Hz and depth 1.17, a full
        // swing reaches 976 x 2^1.17, about 2196 Hz, and 434 Hz below. Design 5 uses the linear
        // offset instead, up to 885 x 1.17 = 1035 Hz either way.
        const float lfo = sine_polynomial(x->clock.advance(sync[i], reset[i], rate)) * depth;
        out[i] = wah_core_sample(&x->core, in[i], selector, lfo, 885.0f * lfo, 1.0f, wah_designs,
                                 x->sample_rate);
    }
    wah_core_block_end(&x->core, in, out, n);
}

static void wah_destroy(t_module *m)
{
    t_wah *x = (t_wah *)m;
    destroy_members(&x->on_off, &x->cutoff, &x->resonance, &x->depth, &x->filter_selector,
                    &x->sync_index, &x->speed);
}

// Expects the sample rate, buffer size and name in that order, as in "44100 64 wah1", and returns
// null if any is missing, the rate is unusable or memory runs out.
t_module *create_wah(const char *text)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    // The negated comparison also rejects a rate that is not a number. The width of 63 leaves room
    // for the terminator in name.
    if (text == nullptr || text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3 ||
        !(sample_rate > 0.0f) || !isfinite(sample_rate))
        return nullptr;
    t_wah *x = (t_wah *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    construct_members(&x->on_off, &x->cutoff, &x->resonance, &x->depth, &x->filter_selector,
                      &x->sync_index, &x->speed);
    module_init(&x->module, 3, 1);
    x->module.destroy = wah_destroy;
    x->module.tick = wah_tick;
    x->module.process = wah_process;
    x->module.parameter_changed = wah_parameter_changed;
    x->module.reset = wah_reset;
    module_set_names(&x->module, "wah", name);
    x->sample_rate = sample_rate;
    x->clock.init(sample_rate);

    x->on_off.init(ON_OFF_PARAM, 0.0f, 1.0f, 1.0f, "on_off", 9);
    x->cutoff.init(CUTOFF_PARAM, 430.0f, 2200.0f, 976.0f, "cutoff", 3);
    x->resonance.init(RESONANCE_PARAM, 0.1f, 120.0f, 5.0f, "resonance", 2);
    x->depth.init(DEPTH_PARAM, 0.0f, 1.17f, 1.17f, "depth", 1);
    x->sync_index.init(SYNC_INDEX_PARAM, 0.0f, (float)(TEMPO_DIVISION_COUNT - 1), 0.0f,
                       "sync_index", 0);
    x->speed.init(SPEED_PARAM, 5.0f, 500.0f, 120.0f, "speed", 13);
    x->filter_selector.init(SELECTOR_PARAM, 0.0f, 5.0f, 0.0f, "filter_selector", 1);
    // Must follow the parameter inits, whose values it takes as starting points; its ramps then
    // begin at rest rather than gliding up from zero.
    wah_core_init(&x->core, sample_rate, x->cutoff.getValue(), x->resonance.getValue(),
                  x->filter_selector.getMidiValue());
    Parameter *const order[] = {&x->on_off,     &x->cutoff, &x->resonance,      &x->depth,
                                &x->sync_index, &x->speed,  &x->filter_selector};
    for (Parameter *p : order)
        module_add_parameter(&x->module, p, 0);
    return &x->module;
}
