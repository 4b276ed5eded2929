// One-pole high-pass (-6 dB per octave): y = g (x - x[n-1] - (a - 1) y[n-1]), a = pi cutoff /
// rate, g = 1 / (1 + a). Input 1 the signal, output 1 the filtered signal.
#include "modular/QelGuiQueueWriter.h"
#include "modular/state_pairs.h"
#include "modular/wires.h"
#include "modules/synthesis/creators.h"
#include "parameters/parameter_math.h"
#include "platform/text_scan.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

// The coefficients gain and feedback follow from cutoff and sample_rate, so a change to either of
// those has to be followed by highpass1_update. Messages and state loading reach cutoff through
// highpass1_take_cutoff, which does that.
typedef struct t_highpass1
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    float cutoff;   // Hz
    float gain;     // g = 1 / (1 + a)
    float feedback; // a - 1
    float x1;       // previous input
    float y1;       // previous output
} t_highpass1;

// At 1000 Hz and a rate of 44100, a is about 0.0712, which gives a gain of 0.9335 and a feedback
// of -0.9288.
static void highpass1_update(t_highpass1 *x)
{
    const float a = 6.2831855f * x->cutoff / x->sample_rate * 0.5f;
    x->gain = 1.0f / (1.0f + a);
    x->feedback = a - 1.0f;
}

// A cutoff that is not positive and finite is not taken (1 + a could reach 0).
static void highpass1_take_cutoff(t_highpass1 *x, float cutoff)
{
    // Written as a negated comparison so that NaN is turned away too; the old cutoff and
    // coefficients then stay in force.
    if (!(cutoff > 0.0f) || !isfinite(cutoff))
        return;
    x->cutoff = cutoff;
    highpass1_update(x);
}

static void highpass1_tick(t_module *m)
{
    t_highpass1 *x = (t_highpass1 *)m;
    float *out = module_output(m, 1);
    const float in = module_input(m, 1)[0];
    out[0] = x->gain * (in - x->x1 - x->feedback * out[0]);
    x->x1 = in;
}

static void highpass1_process(t_module *m, int n)
{
    t_highpass1 *x = (t_highpass1 *)m;
    const float *in = module_input(m, 1);
    float *out = module_output(m, 1);
    const float g = x->gain, a1 = x->feedback;
    float x1 = x->x1, y = x->y1;
    for (int i = 0; i < n; ++i)
    {
        // With a constant input the difference is 0 and y shrinks by (1 - a) / (1 + a) a sample,
        // about 0.867 at 1000 Hz and 44100 Hz, which is how a steady offset dies away.
        y = g * (in[i] - x1 - a1 * y);
        // Taken before out[i] is written, so the input sample survives even if both wires share
        // one buffer.
        x1 = in[i];
        out[i] = y;
    }
    x->x1 = x1;
    x->y1 = y;
}

// Messages of other kinds read as MIDI 0, 16 Hz.
static int highpass1_set_parameter(t_module *m, t_message *message)
{
    if (message->id != 1)
        return 0;
    // The scale has 13 steps to the octave from 16 Hz up: 65 is 65 / 13 + 4 = 9 octaves above 1
    // Hz, or 512 Hz.
    const double v = message->kind == MESSAGE_MIDI_INT     ? (double)message->value.i
                     : message->kind == MESSAGE_MIDI_FLOAT ? (double)message->value.f
                                                           : 0.0;
    highpass1_take_cutoff(
        (t_highpass1 *)m,
        parameter_math::toFloat(exp((v * 0.07692307692307693 + 4.0) * 0.6931471824645996)));
    return 0;
}

static int highpass1_get_parameter(t_module *m, int id, t_message *out)
{
    out->kind = MESSAGE_MIDI_INT;
    out->module = m->index;
    out->id = id;
    out->value.i = 0;
    if (id != 1)
        return 1;
    // The logarithm is finite because creation and highpass1_take_cutoff admit positive finite
    // cutoffs only. 1000 Hz works out at 77.6 and reads 77; 20 kHz works out at 133 and is clamped
    // to 127.
    const double octaves = log(((t_highpass1 *)m)->cutoff) * 1.442695;
    const int v = parameter_math::truncToInt(13.0 * (octaves - 4.0));
    out->value.i = v < 0 ? 0 : (v > 127 ? 127 : v);
    return 0;
}

static int highpass1_save_state(t_module *m, std::ostream &out, const char *indent)
{
    // Saved in Hz and not as the MIDI face, so a cutoff between two steps survives a reload.
    state_write_float(out, indent, "cutoff     ", ((t_highpass1 *)m)->cutoff);
    return 0;
}

// A cutoff that doesn't parse or is out of range leaves the current one, and the filter's memory
// is not cleared.
static int highpass1_load_state(t_module *m, std::istream &in)
{
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    float cutoff = 0.0f;
    while (state_read_pair(in, name, value))
        if (strcmp(name, "cutoff") == 0 && state_value_float(value, &cutoff))
            highpass1_take_cutoff((t_highpass1 *)m, cutoff);
    if (m->saved != 0 && m->listener != nullptr)
        m->listener->writeQueryResult(m, 1);
    return 0;
}

static void highpass1_set_sample_rate(t_module *m, int rate)
{
    t_highpass1 *x = (t_highpass1 *)m;
    if (rate <= 0)
        return;
    x->sample_rate = (float)rate;
    // The cutoff stays the same in Hz; the coefficients move to the new rate.
    highpass1_update(x);
}

t_module *create_highpass1(const char *text)
{
    float rate = 0.0f, cutoff = 0.0f;
    int buffer_size = 0;
    char name[64];
    if (text == nullptr ||
        text_scan(text, "%f %d %f %63s", &rate, &buffer_size, &cutoff, name) != 4 ||
        !(rate > 0.0f) || !isfinite(rate) || !(cutoff > 0.0f) || !isfinite(cutoff))
        return nullptr;
    // The zeroed block starts the filter with a previous input and output of 0.
    t_highpass1 *x = (t_highpass1 *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, 1, 1);
    x->sample_rate = rate;
    x->cutoff = cutoff;
    highpass1_update(x);
    x->module.tick = highpass1_tick;
    x->module.process = highpass1_process;
    x->module.set_parameter = highpass1_set_parameter;
    x->module.get_parameter = highpass1_get_parameter;
    x->module.save_state = highpass1_save_state;
    x->module.load_state = highpass1_load_state;
    x->module.set_sample_rate = highpass1_set_sample_rate;
    module_set_names(&x->module, "highpass1", name);
    return &x->module;
}
