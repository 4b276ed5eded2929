// "pm_voltage_vibrato": a sine vibrato added to a pitch control signal (input 2, out on output 1).
// Two shares add: the modulation wheel of a MIDI channel, always present, and an automatic
// vibrato that every gate on input 1 restarts after a delay, fades in, and detunes at random by up
// to +-error. The phase runs on across gates.
#include "modular/midi_bus.h"
#include "modular/module_parameters.h"
#include "modular/setup_messages.h"
#include "modular/wires.h"
#include "modules/dsp/rand15.h"
#include "modules/dsp/sine_polynomial.h"
#include "modules/synthesis/creators.h"
#include "parameters/Parameter_T.h"
#include "platform/text_scan.h"

#include <math.h>
#include <new>
#include <stdarg.h>
#include <stdlib.h>

enum
{
    ERROR_PARAM = 2,
    DELAY_PARAM = 3,
    FADE_PARAM = 4,
    RATE_PARAM = 5,
    MODWHEEL_DEPTH_PARAM = 6,
    AMOUNT_PARAM = 7,
    ON_OFF_PARAM = 65535
};

// A rising gate sets DELAYING, or starts the vibrato at once when the delay comes to no whole
// sample. DELAYING leads to FADING, or straight to RUNNING when the fade is off, and FADING leads
// to RUNNING. RUNNING lasts until the next rising gate.
enum
{
    STAGE_DELAYING = 0,
    STAGE_FADING = 1,
    STAGE_RUNNING = 2
};

typedef Parameter_T<ExponentialDriver, ParameterFloatZeroValue> t_zero_exp_param;

// The block comes zeroed from calloc and the parameters are constructed in place, so destroy has
// to run their destructors by hand.
typedef struct t_pm_voltage_vibrato
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    Parameter_T<LinearDriver, ParameterIntValue> on_off;
    Parameter_T<LinearDriver, ParameterFloatValue> error;
    t_zero_exp_param delay;
    t_zero_exp_param fade;
    Parameter_T<LinearDriver, ParameterFloatValue> rate;
    Parameter_T<ExponentialDriver, ParameterFloatValue> modwheel_depth;
    t_zero_exp_param amount;
    int32_t stage;
    // The gain of the automatic share, from 0 to 1; the value that reset jumps to; and the step
    // added per sample during the fade.
    float level, level_target, level_increment;
    // Samples left in the current delay or fade.
    int32_t remaining;
    // Position in the cycle, from 0 up to but not including 1; both shares read the same phase.
    float phase;
    float rate_factor; // the detune drawn when the automatic vibrato starts
    // Kept between blocks, so a gate held across a block boundary isn't taken for a new one.
    uint8_t previous_gate;
    t_midi_bus *bus;
    // 1 when the module was created with channel 0: each MIDI setup that brings a bus then sets
    // the channel again.
    uint8_t follow_bus;
    int32_t channel; // 0-based, or MIDI_BUS_OMNI
} t_pm_voltage_vibrato;

// The wheel counts as 0 before a bus is given, or while the bus keeps no state for the channel.
static int wheel_of(const t_pm_voltage_vibrato *x)
{
    if (x->bus == nullptr || x->channel < 0 || x->channel >= MIDI_BUS_STATES)
        return 0;
    // Controller 1 is the modulation wheel in MIDI.
    const t_midi_channel_state *state = x->bus->states[x->channel];
    return state != nullptr ? state->controllers[1] : 0;
}

// Ends the delay. The caller's increment is rewritten too, so the new rate holds for the rest of
// the block and not just from the next one.
static void start_vibrato(t_pm_voltage_vibrato *x, float *increment)
{
    // With an error of 0.2, a draw of 0 gives a factor of 1.2 and a draw of 32767 gives 0.8.
    x->rate_factor = 1.0f + x->error.getValue() * (1.0f - (float)rand15() * 2.0f / 32767.0f);
    *increment = x->rate.getValue() * x->rate_factor / x->sample_rate;
    x->level_target = 1.0f;
    if (x->fade.getMidiValue() < 1)
    {
        x->stage = STAGE_RUNNING;
        x->remaining = 0;
        x->level = 1.0f;
        return;
    }
    // At 48000 Hz a fade of 0.05 s gives 2400 samples, so the level climbs by 1/2400 per sample
    // from the 0 that the gate left.
    x->remaining = (int32_t)(x->sample_rate * x->fade.getValue());
    if (x->remaining > 0)
        x->level_increment = (1.0f - x->level) / (float)x->remaining;
    else
    {
        // A fade shorter than one sample starts at full level; the next sample finds nothing
        // remaining and moves on to RUNNING.
        x->remaining = 0;
        x->level = 1.0f;
    }
    x->stage = STAGE_FADING;
}

// Wraps the phase into one cycle: 0.75 plus 0.5 gives 0.25. A sum of exactly 1 passes the
// comparison, and the floor takes it to 0.
static float advance(float phase, float increment)
{
    phase += increment;
    if (phase > 1.0f)
        phase -= 1.0f;
    return phase - floorf(phase);
}

static void pm_voltage_vibrato_process(t_module *m, int n)
{
    t_pm_voltage_vibrato *x = (t_pm_voltage_vibrato *)m;
    const float *gate = module_input(m, 1);
    const float *pitch = module_input(m, 2);
    float *out = module_output(m, 1);
    // The factor is 1/127, so a wheel at 127 gives the full depth and one at 64 about half. The
    // wheel is read once per block.
    const float wheel_depth = x->modwheel_depth.getMidiValue() != 0
                                  ? (float)wheel_of(x) * 0.007874016f * x->modwheel_depth.getValue()
                                  : 0.0f;
    // The detune also scales the depth the opposite way: a factor of 1.2 leaves 0.8 of the amount.
    // It uses the factor held at the start of the block.
    const float auto_depth =
        x->amount.getMidiValue() != 0 ? (2.0f - x->rate_factor) * x->amount.getValue() : 0.0f;
    // While off, the phase, the stage and the stored gate all stand still.
    if (x->on_off.getMidiValue() == 0)
    {
        for (int i = 0; i < n; ++i)
            out[i] = pitch[i];
        return;
    }
    float increment = x->rate_factor * x->rate.getValue() / x->sample_rate;
    for (int i = 0; i < n; ++i)
    {
        const bool high = gate[i] >= 0.1f;
        float v;
        // Only the rise counts; a held gate doesn't restart the delay.
        if (high && x->previous_gate == 0)
        {
            x->level = 0.0f;
            // A reset during the delay therefore leaves the automatic share silent until the next
            // gate.
            x->level_target = 0.0f;
            x->remaining = (int32_t)(x->sample_rate * x->delay.getValue());
            if (x->remaining <= 0)
            {
                x->remaining = 0;
                start_vibrato(x, &increment);
            }
            else
            {
                x->level_increment = 0.0f;
                x->stage = STAGE_DELAYING;
                // This sample is the first of the delay: with 2400 samples, the vibrato starts on
                // the 2400th sample after the gate.
                --x->remaining;
            }
            x->phase = advance(x->phase, increment);
            // The level is 0 throughout the delay, so just the wheel's share sounds, while the
            // phase keeps moving at the previous detune.
            v = sine_polynomial(x->phase) * wheel_depth;
        }
        else if (x->stage == STAGE_DELAYING)
        {
            if (x->remaining == 0)
                start_vibrato(x, &increment);
            else
            {
                --x->remaining;
                x->level += x->level_increment;
            }
            x->phase = advance(x->phase, increment);
            v = sine_polynomial(x->phase) * wheel_depth;
        }
        else
        {
            x->phase = advance(x->phase, increment);
            // The level is used before it is stepped, so the fade's first sample still has level
            // 0.
            v = (auto_depth * x->level + wheel_depth) * sine_polynomial(x->phase);
            if (x->stage == STAGE_FADING)
            {
                if (x->remaining == 0)
                    x->stage = STAGE_RUNNING;
                else
                {
                    --x->remaining;
                    x->level += x->level_increment;
                }
            }
        }
        x->previous_gate = high ? 1 : 0;
        out[i] = pitch[i] + v;
    }
}

// Answers a MIDI setup with the channel counted from 1, so a stored 0 gives 1; other kinds get 0.
static int pm_voltage_vibrato_accepts_message(t_module *m, int kind, ...)
{
    return kind == SETUP_MIDI_IN ? ((t_pm_voltage_vibrato *)m)->channel + 1 : 0;
}

static int pm_voltage_vibrato_handle_message(t_module *m, int kind, ...)
{
    if (kind != SETUP_MIDI_IN)
        return 0;
    t_pm_voltage_vibrato *x = (t_pm_voltage_vibrato *)m;
    va_list args;
    va_start(args, kind);
    const t_midi_in_setup setup = setup_read_midi_in(args);
    va_end(args);
    x->bus = setup.bus;
    // A channel fixed at creation stays as it is, and a null bus leaves the last channel in place.
    if (x->follow_bus && x->bus != nullptr)
        x->channel = midi_bus_omni(x->bus) ? MIDI_BUS_OMNI : midi_bus_channel(x->bus);
    return 1;
}

// Cuts a fade short at full level. The detune and the stored gate are kept, so a gate held through
// the reset doesn't start a new delay.
static void pm_voltage_vibrato_reset(t_module *m)
{
    t_pm_voltage_vibrato *x = (t_pm_voltage_vibrato *)m;
    x->stage = STAGE_RUNNING;
    x->level = x->level_target;
    x->remaining = 0;
    x->phase = 0.0f;
}

// Ends just the parameters; the block itself is left to the engine.
static void pm_voltage_vibrato_destroy(t_module *m)
{
    t_pm_voltage_vibrato *x = (t_pm_voltage_vibrato *)m;
    x->on_off.~Parameter_T();
    x->error.~Parameter_T();
    x->delay.~t_zero_exp_param();
    x->fade.~t_zero_exp_param();
    x->rate.~Parameter_T();
    x->modwheel_depth.~Parameter_T();
    x->amount.~t_zero_exp_param();
}

t_module *create_pm_voltage_vibrato(const char *text)
{
    float sample_rate = 0.0f;
    int buffer_size = 0, channel = 0;
    char name[64];
    // All four fields must be read, and the negated comparison also turns away a sample rate that
    // is not a number.
    if (text == nullptr ||
        text_scan(text, "%f %d %d %63s", &sample_rate, &buffer_size, &channel, name) != 4 ||
        !(sample_rate > 0.0f))
        return nullptr;
    // Channels are 1 to 16, or 0 to follow the bus; any other takes the nearest, so the channel
    // always names one of the bus's channel states.
    channel = channel < 0 ? 0 : (channel > 16 ? 16 : channel);
    t_pm_voltage_vibrato *x = (t_pm_voltage_vibrato *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    new (&x->on_off) Parameter_T<LinearDriver, ParameterIntValue>();
    new (&x->error) Parameter_T<LinearDriver, ParameterFloatValue>();
    new (&x->delay) t_zero_exp_param();
    new (&x->fade) t_zero_exp_param();
    new (&x->rate) Parameter_T<LinearDriver, ParameterFloatValue>();
    new (&x->modwheel_depth) Parameter_T<ExponentialDriver, ParameterFloatValue>();
    new (&x->amount) t_zero_exp_param();
    t_module *m = &x->module;
    module_init(m, 2, 1);
    m->destroy = pm_voltage_vibrato_destroy;
    m->process = pm_voltage_vibrato_process;
    m->handle_message = pm_voltage_vibrato_handle_message;
    m->accepts_message = pm_voltage_vibrato_accepts_message;
    m->reset = pm_voltage_vibrato_reset;
    module_set_names(m, "pm_voltage_vibrato", name);
    x->sample_rate = sample_rate;
    // With the level at 0 from calloc, the automatic share stays silent until the first gate.
    x->stage = STAGE_RUNNING;
    // A factor of 0 would hold the phase still, and with it the wheel's vibrato, until the first
    // gate.
    x->rate_factor = 1.0f;
    x->on_off.init(ON_OFF_PARAM, 0.0f, 1.0f, 1.0f, "on_off", 9);
    x->error.init(ERROR_PARAM, 0.0f, 0.2f, 0.0f, "error", 0);
    x->delay.init(DELAY_PARAM, 0.05f, 5.0f, 0.05f, "delay", 15);
    x->fade.init(FADE_PARAM, 0.05f, 5.0f, 0.05f, "fade", 15);
    x->rate.init(RATE_PARAM, 0.25f, 10.0f, 0.25f, "rate", 3);
    x->modwheel_depth.init(MODWHEEL_DEPTH_PARAM, 0.0002f, 0.16666667f, 0.0002f, "modwheel_depth",
                           0);
    x->amount.init(AMOUNT_PARAM, 0.0002f, 0.16666667f, 0.0002f, "amount", 0);
    Parameter *const parameters[] = {&x->on_off, &x->error,          &x->delay, &x->fade,
                                     &x->rate,   &x->modwheel_depth, &x->amount};
    for (Parameter *p : parameters)
        module_add_parameter(m, p, 0);
    if (channel > 0)
    {
        // Channel 5 in the text is stored as 4.
        x->channel = channel - 1;
        x->follow_bus = 0;
    }
    else
        x->follow_bus = 1;
    return m;
}
