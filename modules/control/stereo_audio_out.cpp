// A graph's exit: inputs 1 and 2 into the host's left and right output buffers, handed over
// before every chunk (setup message audio_out). Each block is written after the previous one, so
// the sub-blocks of a chunk fill consecutive parts of the buffers; "on" at 0 writes silence. The
// per-sample path low-passes near 22 kHz and saturates softly.
#include "modular/QelGuiQueueWriter.h"
#include "modular/message.h"
#include "modular/module_parameters.h"
#include "modular/setup_messages.h"
#include "modular/signals.h"
#include "modules/control/creators.h"
#include "parameters/Parameter_T.h"
#include "parameters/parameter_math.h"
#include "platform/text_scan.h"

#include <math.h>
#include <new>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

enum
{
    ON_PARAM = 1,
    ON_REPORT = 2
};

typedef Parameter_T<LinearDriver, ParameterIntValue> t_on_parameter;

typedef struct t_stereo_audio_out
{
    t_module module;   // engine header; first, so the engine frees the whole block
    float sample_rate; // from the creation text, then set_sample_rate
    int buffer_size;   // from the creation text; kept, not used
    float *left;       // next frame of the host's buffers; null until handed over
    float *right;
    float b0, b1, a1; // per-sample low-pass, from the creation rate only
    float left_x1, left_y1, right_x1, right_y1;
    t_on_parameter on; // id 1, 0..1
} t_stereo_audio_out;

// One channel of the per-sample path: y = 0.625 atan(b1 x1 - a1 y1 + b0 x).
static float stereo_audio_out_shape(const t_stereo_audio_out *x, float in, float *x1, float *y1)
{
    float y = 0.625f * atanf(x->b1 * *x1 - x->a1 * *y1 + x->b0 * in);
    if (!(y == y)) // a NaN input would stay in the filter for good
    {
        in = 0.0f;
        y = 0.0f;
    }
    *x1 = in;
    *y1 = y;
    return fabsf(y) <= 1e-9f ? 0.0f : y;
}

static void stereo_audio_out_tick(t_module *m)
{
    t_stereo_audio_out *x = (t_stereo_audio_out *)m;
    if (x->left == nullptr || x->right == nullptr)
        return;
    *x->left++ = stereo_audio_out_shape(x, module_input(m, 1)[0], &x->left_x1, &x->left_y1);
    *x->right++ = stereo_audio_out_shape(x, module_input(m, 2)[0], &x->right_x1, &x->right_y1);
}

static void stereo_audio_out_process(t_module *m, int n)
{
    t_stereo_audio_out *x = (t_stereo_audio_out *)m;
    if (x->left == nullptr || x->right == nullptr || n <= 0)
        return;
    const size_t bytes = (size_t)n * sizeof(float);
    if (x->on.getMidiValue() != 0)
    {
        memcpy(x->left, module_input(m, 1), bytes);
        memcpy(x->right, module_input(m, 2), bytes);
    }
    else
    {
        memset(x->left, 0, bytes);
        memset(x->right, 0, bytes);
    }
    x->left += n;
    x->right += n;
}

static int stereo_audio_out_set_parameter(t_module *m, t_message *message)
{
    t_stereo_audio_out *x = (t_stereo_audio_out *)m;
    if (message->id != ON_PARAM)
        return 0;
    int v = 0;
    if (message->kind == MESSAGE_MIDI_INT)
        v = message->value.i;
    else if (message->kind == MESSAGE_MIDI_FLOAT)
        v = parameter_math::truncToInt(message->value.f);
    x->on.updateMidiValue(v);
    if (m->saved != 0 && m->listener != nullptr)
        m->listener->writeInt(m, ON_REPORT, x->on.getMidiValue());
    return 0;
}

static int stereo_audio_out_get_parameter(t_module *m, int id, t_message *out)
{
    t_stereo_audio_out *x = (t_stereo_audio_out *)m;
    const bool known = id == ON_PARAM || id == ON_REPORT;
    out->kind = MESSAGE_MIDI_INT;
    out->id = id;
    out->module = m->index;
    out->value.i = known ? x->on.getMidiValue() : 0;
    return known ? 0 : 1;
}

static int stereo_audio_out_accepts_message(t_module *, int kind, ...)
{
    return kind == SETUP_AUDIO_OUT;
}

static int stereo_audio_out_handle_message(t_module *m, int kind, ...)
{
    if (kind != SETUP_AUDIO_OUT)
        return 0;
    t_stereo_audio_out *x = (t_stereo_audio_out *)m;
    va_list args;
    va_start(args, kind);
    const t_output_pair *pair = setup_read_output_pair(args);
    va_end(args);
    x->left = pair != nullptr ? pair->left : nullptr;
    x->right = pair != nullptr ? pair->right : nullptr;
    return 1;
}

static void stereo_audio_out_set_sample_rate(t_module *m, int rate)
{
    ((t_stereo_audio_out *)m)->sample_rate = (float)rate; // the coefficients stay
}

static void stereo_audio_out_destroy(t_module *m)
{
    ((t_stereo_audio_out *)m)->on.~t_on_parameter();
}

t_module *create_stereo_audio_out(const char *text)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    if (text == nullptr || text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3)
        return nullptr;
    t_stereo_audio_out *x = (t_stereo_audio_out *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, 2, 0);
    new (&x->on) t_on_parameter();
    x->module.destroy = stereo_audio_out_destroy;
    x->sample_rate = sample_rate;
    x->buffer_size = buffer_size;
    // 2 pi x 22,000 Hz over the rate; a rate that is not positive would make the filter NaN, so
    // it takes the engine's default rate.
    const float rate = sample_rate > 0.0f && sample_rate < 1e30f ? sample_rate : 44100.0f;
    const float k = 138230.08f / rate;
    x->b0 = x->b1 = 0.5f * k / (k + 2.0f);
    x->a1 = (k - 2.0f) / (k + 2.0f);
    x->module.tick = stereo_audio_out_tick;
    x->module.process = stereo_audio_out_process;
    x->module.set_parameter = stereo_audio_out_set_parameter;
    x->module.get_parameter = stereo_audio_out_get_parameter;
    x->module.accepts_message = stereo_audio_out_accepts_message;
    x->module.handle_message = stereo_audio_out_handle_message;
    x->module.set_sample_rate = stereo_audio_out_set_sample_rate;
    x->on.init(ON_PARAM, 0.0f, 1.0f, 1.0f, "on", 9);
    module_add_parameter(&x->module, &x->on, 0);
    module_set_names(&x->module, "stereo_audio_out", name);
    return &x->module;
}

// The same module; no registry offers this creator.
t_module *create_stereo_audio_out_unbound(const char *text)
{
    return create_stereo_audio_out(text);
}
