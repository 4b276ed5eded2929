// Phaser: the input plus feedback through four first-order all-pass stages whose common
// coefficient a triangle LFO sweeps (free-running in cycles per minute, synced to clock pulses by
// a tempo division, or taken from the modulation input), mixed with the dry signal.
//   variant 1: inputs 1 audio, 2 modulation;
//   variant 2: inputs 1 clock pulses, 2 second clock (no effect), 3 audio, 4 modulation
//   output 1: the phased signal; id 5 reports the frequency in Hz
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
#include "parameters/DirectParameter.h"
#include "parameters/ModulatableParameter.h"
#include "parameters/Parameter_T.h"
#include "parameters/SmoothParameter_T.h"
#include "parameters/parameter_math.h"
#include "platform/text_scan.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

enum
{
    FREQUENCY_PARAM = 1,
    FEEDBACK_PARAM = 2,
    MODULATION_PARAM = 3,
    DEPTH_PARAM = 4,
    FREQUENCY_HZ_ID = 5, // reported only
    INVERTER_PARAM = 6,
    SYNC_INDEX_PARAM = 7,
    SPEED_PARAM = 8,
    EXTERNAL_LFO_PARAM = 9,
    VOLUME_COMPENSATION_PARAM = 10,
    ON_OFF_PARAM = 65535
};

// Parameter ramps and the coefficient advance once per 10 samples, so a ramp of 100 steps lasts
// 1,000 samples, about 21 ms at 48,000 Hz.
#define PHASER_CONTROL_PERIOD 10 // samples per control step
#define PHASER_SMOOTH_STEPS   100
// Below 1, so the feedback loop round the unity-gain all-pass stages dies away.
#define PHASER_MAX_FEEDBACK   0.9921875f

typedef Parameter_T<LinearDriver, ParameterIntValue> t_int_parameter;
typedef Parameter_T<ExponentialDriver, ParameterFloatValue> t_exp_parameter;
typedef ModulatableParameter<SmoothParameter_T<LinearDriver>> t_smooth_parameter;

// calloc creates the block, so the parameter members get their constructors and destructors by
// hand: a new one has to be added to both member lists.
typedef struct t_phaser
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    t_smooth_var stage_delay; // sample rate / (8 x frequency x 2^m), one step per control step
    float coefficient;        // of the all-pass stages
    // One stage's output is the next one's input, so five values serve four stages.
    float memory[5];          // the first stage's previous input, the four previous outputs
    int32_t countdown;        // samples to the next control step
    t_int_parameter on_off;
    t_smooth_parameter modulation; // sweep in octaves
    t_smooth_parameter depth;      // wet share
    t_int_parameter inverter;
    t_smooth_parameter feedback;
    ModulatableParameter<t_exp_parameter> frequency; // Hz
    t_int_parameter sync_index;
    ModulatableParameter<t_exp_parameter> speed; // cycles per minute
    t_int_parameter external_lfo;
    DirectParameter has_volume_compensation;
    TempoClock clock;
    float last_phase;
    t_smooth_var fade; // 0 dry, 1 processed
    // The wanted state: at a switch to off it goes to 0 at once, while fading keeps the processing
    // alive until the fade ends.
    uint8_t on;
    uint8_t fading;
    t_smooth_var compensation; // output gain
    // Set until the first block is done, so the output gain begins at its target instead of
    // ramping there.
    uint8_t first_block;
    // The query handler that module_init installed, called for all ids but 5.
    int (*saved_query)(t_module *m, int id, t_message *out);
} t_phaser;

static inline float phaser_clamp(float v, float lo, float hi)
{
    return v > hi ? hi : (v >= lo ? v : lo); // NaN takes the lower end
}

// The modulator is added without a limit, so the sum can leave the parameter's range; the callers
// clamp feedback and depth for that reason.
template <typename P>
static inline float phaser_modulated(const P &p)
{
    return p.value.current + p.autoModulator.ramp.current;
}

template <typename P>
static inline void phaser_step(P &p)
{
    p.step();
    p.autoModulator.ramp.step();
}

static void phaser_report(t_phaser *x, int id)
{
    if (x->module.saved != 0 && x->module.listener != nullptr)
        x->module.listener->writeQueryResult(&x->module, id);
}

// A loaded setting applies at once, with no fade; any other change ramps. A switch back in the
// middle of a fade starts from wherever the fade gain stands, so the level does not jump.
static void phaser_switch(t_phaser *x, bool loaded)
{
    const uint8_t wanted = x->on_off.getMidiValue() != 0 ? 1 : 0;
    if (loaded)
    {
        x->on = wanted;
        x->fade.current = x->fade.target = (float)wanted;
        x->fade.remaining = 0;
        x->fading = 0;
        return;
    }
    if (wanted == x->on)
        return;
    x->fade.rampTo((float)wanted);
    x->on = wanted;
    x->fading = 1;
}

static void phaser_take_sync(t_phaser *x)
{
    x->clock.followDivision(x->sync_index.getMidiValue(), x->speed.getValue());
}

static void phaser_parameter_changed(t_module *m, int id, intptr_t how)
{
    t_phaser *x = (t_phaser *)m;
    switch (id)
    {
        case ON_OFF_PARAM:
            phaser_switch(x, how == PARAMETER_LOADED);
            break;
        case SPEED_PARAM:
            if (x->speed.getValue() != x->clock.tempo)
                x->clock.setTempo(x->speed.getValue());
            break;
        case SYNC_INDEX_PARAM:
            phaser_take_sync(x);
            break;
        case FREQUENCY_PARAM:
        case FREQUENCY_PARAM + ModulatableParameterInterface::autoModulatorIndexOffset:
            // With 48,000 Hz and a frequency of 1,000 Hz this is 48,000 / 8,000 = 6, and an
            // auto-modulator value of 1 octave halves it to 3.
            x->stage_delay.rampTo(x->sample_rate /
                                  (x->frequency.getValue() * 8.0f *
                                   fast_exp2(x->frequency.autoModulator.ramp.current)));
            phaser_report(x, FREQUENCY_HZ_ID);
            // Phasers saved by the first version always ran on the internal LFO.
            if (how == PARAMETER_LOADED && module_loaded_version(m) <= 1 &&
                x->external_lfo.getMidiValue() == 0)
            {
                x->external_lfo.updateValue(1.0f);
                phaser_report(x, EXTERNAL_LFO_PARAM);
            }
            break;
        default:
            break;
    }
}

static int phaser_get_parameter(t_module *m, int id, t_message *out)
{
    t_phaser *x = (t_phaser *)m;
    if (id == FREQUENCY_HZ_ID)
    {
        out->kind = MESSAGE_MIDI_INT;
        out->id = FREQUENCY_HZ_ID;
        out->module = m->index;
        out->value.i = (int32_t)x->frequency.getValue();
        return 0;
    }
    // A query for the frequency also sends the Hz figure, so a display of both stays in step.
    if (id == FREQUENCY_PARAM && m->listener != nullptr)
        m->listener->writeQueryResult(m, FREQUENCY_HZ_ID);
    return x->saved_query(m, id, out);
}

static void phaser_set_sample_rate(t_module *m, int rate)
{
    t_phaser *x = (t_phaser *)m;
    x->sample_rate = (float)rate;
    x->stage_delay.rampTo((float)rate / (x->frequency.getValue() * 8.0f));
}

static void phaser_aim_compensation(t_phaser *x)
{
    float target = 1.0f;
    if (x->has_volume_compensation.value > 0.5f)
    {
        const float d = phaser_clamp(phaser_modulated(x->depth), 0.0f, 1.0f);
        // Lifts the level where dry and wet are mixed: depth 0 and 1 give a gain of 1, and depth
        // 0.5 gives 1.414.
        target = 1.4142135f * sinf((d + 0.5f) * 1.5707964f);
    }
    if (x->first_block != 0)
    {
        x->compensation.current = x->compensation.target = target;
        x->compensation.remaining = 0;
    }
    else
        x->compensation.rampTo(target);
}

// Advances the slow ramps by one step and derives the coefficient for the coming samples from them
// and from the LFO value of this sample.
static void phaser_control_step(t_phaser *x, float lfo, float sweep_sign)
{
    x->stage_delay.step();
    phaser_step(x->modulation);
    phaser_step(x->depth);
    phaser_step(x->feedback);
    const float octaves = phaser_modulated(x->modulation);
    // LFO 1 with a sweep of 1 octave halves the delay and so doubles the swept frequency: 6
    // becomes 3, and the coefficient moves from -0.714 to -0.5. The inverter turns the direction
    // round.
    const float e = x->stage_delay.current * fast_exp2(-octaves * lfo * sweep_sign);
    // With e above 0 the result stays between -1 and 1, which keeps each first-order stage stable.
    x->coefficient = (1.0f - e) / (1.0f + e);
}

static void phaser_process(t_module *m, int n)
{
    t_phaser *x = (t_phaser *)m;
    // The version is the variant given at creation and fixes the input layout, so this mapping has
    // to agree with the input count passed to module_init.
    const bool variant1 = m->version == 1;
    const float *clock = variant1 ? nullptr : module_input(m, 1);
    const float *second_clock = variant1 ? nullptr : module_input(m, 2);
    const float *in = module_input(m, variant1 ? 1 : 3);
    const float *external = module_input(m, variant1 ? 2 : 4);
    float *out = module_output(m, 1);
    // Off with no fade left: the input passes through unchanged, and the LFO clock, the stage
    // memory and the control ramps stand still. Only the output gain jumps to the end of its ramp.
    if (x->on == 0 && x->fading == 0)
    {
        x->compensation.snapToTarget();
        if (out != in)
            memmove(out, in, (size_t)(n > 0 ? n : 0) * sizeof(float));
        x->first_block = 0;
        return;
    }
    const float sweep_sign = x->inverter.getMidiValue() != 0 ? -1.0f : 1.0f;
    const bool external_lfo = x->external_lfo.getMidiValue() != 0;
    phaser_aim_compensation(x);
    const float rate = fast_exp2(x->speed.autoModulator.ramp.current);
    float *s = x->memory; // s[0] first stage's previous input, s[1..4] previous outputs
    for (int i = 0; i < n; ++i)
    {
        float lfo;
        // The internal clock is not advanced while the external LFO is used, so its phase stays
        // where it was.
        if (external_lfo)
            lfo = external[i];
        else
        {
            const float p =
                x->clock.advance(clock != nullptr ? clock[i] : 0.0f,
                                 second_clock != nullptr ? second_clock[i] : 0.0f, rate);
            x->last_phase = p;
            // Triangle: phase 0 gives -1, 0.25 gives 0, 0.5 gives 1 and 0.75 gives 0 again.
            lfo = p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p;
        }
        // The internal clock above runs on each sample so that no pulse is missed; only the LFO
        // value at every tenth sample reaches the coefficient.
        if (--x->countdown <= 0)
        {
            x->countdown = PHASER_CONTROL_PERIOD;
            phaser_control_step(x, lfo, sweep_sign);
        }
        const float f = phaser_clamp(phaser_modulated(x->feedback), 0.0f, PHASER_MAX_FEEDBACK);
        const float d = phaser_clamp(phaser_modulated(x->depth), 0.0f, 1.0f);
        const float v = x->coefficient;
        // The feedback is the last stage's output from one sample earlier. The tiny constant keeps
        // a silent input from letting the stage memory decay into slow denormal numbers.
        float u = in[i] + 1e-22f + f * s[4];
        for (int k = 1; k <= 4; ++k)
        {
            // First-order all-pass: coefficient x (input - previous output) + previous input. s[k
            // - 1] still holds the old input here, so it may be overwritten only afterwards, and
            // the next stage reads s[k] again as its own previous input.
            const float y = v * (u - s[k]) + s[k - 1];
            s[k - 1] = u;
            u = y;
        }
        s[4] = u;
        out[i] = (d * u + (1.0f - d) * in[i]) * x->compensation.current;
        x->compensation.step();
    }
    if (x->on == 0 || x->fading != 0)
    {
        for (int i = 0; i < n; ++i)
        {
            const float g = x->fade.current;
            out[i] = g * out[i] + (1.0f - g) * in[i];
            x->fade.step();
        }
        // Once the fade has arrived, a phaser switched off takes the short path from the next
        // block on.
        if (x->fade.current == x->fade.target)
            x->fading = 0;
    }
    x->first_block = 0;
}

static void phaser_destroy(t_module *m)
{
    t_phaser *x = (t_phaser *)m;
    // Only destructors run here; the block itself is left for the engine to free.
    destroy_members(&x->on_off, &x->modulation, &x->depth, &x->inverter, &x->feedback,
                    &x->frequency, &x->sync_index, &x->speed, &x->external_lfo,
                    &x->has_volume_compensation);
}

static t_module *build_phaser(int variant, float sample_rate, float frequency, float feedback,
                              float modulation, float depth, const char *name)
{
    // Values beyond their parameters' ranges are held to them: a frequency of 0 would put the
    // stages' delay at infinity and the coefficient at NaN.
    if (!(sample_rate > 0.0f) || !isfinite(sample_rate) || !isfinite(frequency) ||
        !isfinite(feedback) || !isfinite(modulation) || !isfinite(depth))
        return nullptr;
    frequency = phaser_clamp(frequency, 32.0f, 4096.0f);
    t_phaser *x = (t_phaser *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    // calloc gives zeroed memory without running constructors, so this has to come before the init
    // calls on these members.
    construct_members(&x->on_off, &x->modulation, &x->depth, &x->inverter, &x->feedback,
                      &x->frequency, &x->sync_index, &x->speed, &x->external_lfo,
                      &x->has_volume_compensation);
    module_init(&x->module, variant == 1 ? 2 : 4, 1);
    x->module.destroy = phaser_destroy;
    x->module.process = phaser_process;
    x->module.parameter_changed = phaser_parameter_changed;
    x->module.set_sample_rate = phaser_set_sample_rate;
    // Taken after module_init and before the next line, so it holds the handler installed there
    // and not phaser_get_parameter, which would otherwise call itself without end.
    x->saved_query = x->module.get_parameter;
    x->module.get_parameter = phaser_get_parameter;
    module_set_names(&x->module, "phaser", name);
    module_set_version(&x->module, variant);
    x->sample_rate = sample_rate;
    x->clock.init(sample_rate);
    // Starts at rest on 1, with ramps of 0.1 s, or 4,800 samples at 48,000 Hz.
    x->fade = t_smooth_var{1.0f, 1.0f, 0.0f, 0, parameter_math::truncToInt(0.1f * sample_rate)};
    x->on = 1;
    x->compensation =
        t_smooth_var{1.0f, 1.0f, 0.0f, 0, parameter_math::truncToInt(0.05f * sample_rate)};
    x->first_block = 1;
    x->countdown = PHASER_CONTROL_PERIOD;
    const float stages = sample_rate / (8.0f * frequency);
    x->stage_delay = t_smooth_var{stages, stages, 0.0f, 0, PHASER_SMOOTH_STEPS};
    // Computed here because the first control step comes only at the tenth sample.
    x->coefficient = (1.0f - stages) / (1.0f + stages);

    x->on_off.init(ON_OFF_PARAM, 0.0f, 1.0f, 1.0f, "on_off", 9);
    x->modulation.init(MODULATION_PARAM, 0.0f, 4.0f, phaser_clamp(modulation, 0.0f, 4.0f),
                       PHASER_SMOOTH_STEPS, "modulation", 1);
    x->depth.init(DEPTH_PARAM, 0.0f, 1.0f, phaser_clamp(depth, 0.0f, 1.0f), PHASER_SMOOTH_STEPS,
                  "depth", 2);
    x->inverter.init(INVERTER_PARAM, 0.0f, 1.0f, 0.0f, "inverter", 0);
    x->feedback.init(FEEDBACK_PARAM, 0.0f, PHASER_MAX_FEEDBACK,
                     phaser_clamp(feedback, 0.0f, PHASER_MAX_FEEDBACK), PHASER_SMOOTH_STEPS,
                     "feedback", 2);
    x->frequency.init(FREQUENCY_PARAM, 32.0f, 4096.0f, frequency, "frequency", 3);
    x->sync_index.init(SYNC_INDEX_PARAM, 0.0f, (float)(TEMPO_DIVISION_COUNT - 1), 0.0f,
                       "sync_index", 0);
    x->speed.init(SPEED_PARAM, 9.0f, 360.0f, 60.0f, "speed", 13);
    x->external_lfo.init(EXTERNAL_LFO_PARAM, 0.0f, 1.0f, 1.0f, "external_lfo", 19);
    DirectParameter &compensated = x->has_volume_compensation;
    compensated.index = VOLUME_COMPENSATION_PARAM;
    compensated.name = "has_volume_compensation";
    compensated.minimum = 0.0f;
    compensated.maximum = 1.0f;
    compensated.value = 0.0f;
    Parameter *const order[] = {&x->on_off,       &x->modulation, &x->depth,      &x->inverter,
                                &x->feedback,     &x->frequency,  &x->sync_index, &x->speed,
                                &x->external_lfo, &compensated};
    for (Parameter *p : order)
        module_add_parameter(&x->module, p, 0);
    return &x->module;
}

// "<rate> <buffer size> <frequency> <feedback> <modulation> <depth> <name>"
static t_module *phaser_from_text(const char *text, int variant)
{
    float sample_rate = 0.0f, frequency = 0.0f, feedback = 0.0f, modulation = 0.0f, depth = 0.0f;
    int buffer_size = 0;
    char name[64];
    // All seven fields have to be read; the buffer size is parsed only for its place in the text.
    if (text == nullptr || text_scan(text, "%f %d %f %f %f %f %63s", &sample_rate, &buffer_size,
                                     &frequency, &feedback, &modulation, &depth, name) != 7)
        return nullptr;
    return build_phaser(variant, sample_rate, frequency, feedback, modulation, depth, name);
}

t_module *create_phaser(const char *text)
{
    return phaser_from_text(text, 1);
}

// Takes the same text as create_phaser but builds variant 2, with the clock inputs in front of the
// audio.
t_module *create_multi_effect_phaser(const char *text)
{
    return phaser_from_text(text, 2);
}

// Takes a short text with only rate, buffer size and name. The rest is fixed: 1,000 Hz, feedback
// 0.5, a sweep of 1 octave and a quarter wet.
t_module *create_sync_phaser(const char *text)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    if (text == nullptr || text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3)
        return nullptr;
    return build_phaser(2, sample_rate, 1000.0f, 0.5f, 1.0f, 0.25f, name);
}
