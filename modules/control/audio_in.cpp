// Host audio into a graph: audio_in (one output) and stereo_audio_in (left, right). The graph
// hands the chunk's input source (setup message audio_in) before the first sub-block; every
// read advances the cursor, so the sub-blocks of a chunk read consecutive stretches of it.
// Without a source both types give silence.
#include "modular/AudioInSource.h"
#include "modular/message.h"
#include "modular/setup_messages.h"
#include "modular/signals.h"
#include "modular/state_pairs.h"
#include "modules/control/creators.h"
#include "platform/text_scan.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

typedef struct t_audio_in
{
    t_module module;       // engine header; first, so the engine frees the whole block
    float sample_rate;     // from the creation text, then set_sample_rate
    int buffer_size;       // from the creation text; kept, not used
    const float *cursor;   // next sample of the source's left channel
    AudioInSource *source; // the chunk's input, not owned; null for silence
} t_audio_in;

static void audio_in_tick(t_module *m)
{
    t_audio_in *x = (t_audio_in *)m;
    float *out = module_output(m, 1);
    if (x->source == nullptr)
        out[0] = 0.0f;
    else
        x->source->readSample(x->cursor, out);
}

static void audio_in_process(t_module *m, int n)
{
    t_audio_in *x = (t_audio_in *)m;
    if (n <= 0)
        return;
    float *out = module_output(m, 1);
    if (x->source == nullptr)
        memset(out, 0, (size_t)n * sizeof(float));
    else
        x->source->readMono(x->cursor, out, (uint32_t)n);
}

static void stereo_audio_in_tick(t_module *m)
{
    t_audio_in *x = (t_audio_in *)m;
    float *left = module_output(m, 1);
    float *right = module_output(m, 2);
    if (x->source == nullptr)
        left[0] = right[0] = 0.0f;
    else
        x->source->readStereoFrame(x->cursor, left, right);
}

static void stereo_audio_in_process(t_module *m, int n)
{
    t_audio_in *x = (t_audio_in *)m;
    if (n <= 0)
        return;
    float *left = module_output(m, 1);
    float *right = module_output(m, 2);
    if (x->source == nullptr)
    {
        memset(left, 0, (size_t)n * sizeof(float));
        memset(right, 0, (size_t)n * sizeof(float));
    }
    else
        x->source->readStereo(x->cursor, left, right, (uint32_t)n);
}

static int audio_in_set_parameter(t_module *, t_message *)
{
    return 0;
}

static int audio_in_get_parameter(t_module *m, int id, t_message *out)
{
    out->kind = MESSAGE_MIDI_INT;
    out->id = id;
    out->module = m->index;
    out->value.i = 0;
    return 1;
}

static int audio_in_save_state(t_module *, std::ostream &, const char *)
{
    return 0;
}

static int audio_in_load_state(t_module *, std::istream &in)
{
    state_skip_pairs(in);
    return 0;
}

static int audio_in_accepts_message(t_module *, int kind, ...)
{
    return kind == SETUP_AUDIO_IN;
}

static int audio_in_handle_message(t_module *m, int kind, ...)
{
    if (kind != SETUP_AUDIO_IN)
        return 0;
    t_audio_in *x = (t_audio_in *)m;
    va_list args;
    va_start(args, kind);
    x->source = setup_read_audio_in(args);
    va_end(args);
    if (x->source != nullptr)
        x->cursor = x->source->currentBuffer();
    return 1;
}

static void audio_in_set_sample_rate(t_module *m, int rate)
{
    ((t_audio_in *)m)->sample_rate = (float)rate;
}

static t_module *audio_in_new(const char *text, int outputs, const char *type_name)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    if (text == nullptr || text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3)
        return nullptr;
    t_audio_in *x = (t_audio_in *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, 0, outputs);
    x->sample_rate = sample_rate;
    x->buffer_size = buffer_size;
    x->cursor = nullptr;
    x->source = nullptr;
    x->module.set_parameter = audio_in_set_parameter;
    x->module.get_parameter = audio_in_get_parameter;
    x->module.save_state = audio_in_save_state;
    x->module.load_state = audio_in_load_state;
    x->module.accepts_message = audio_in_accepts_message;
    x->module.handle_message = audio_in_handle_message;
    x->module.set_sample_rate = audio_in_set_sample_rate;
    module_set_names(&x->module, type_name, name);
    return &x->module;
}

t_module *create_audio_in(const char *text)
{
    t_module *m = audio_in_new(text, 1, "audio_in");
    if (m != nullptr)
    {
        m->tick = audio_in_tick;
        m->process = audio_in_process;
    }
    return m;
}

t_module *create_stereo_audio_in(const char *text)
{
    t_module *m = audio_in_new(text, 2, "stereo_audio_in");
    if (m != nullptr)
    {
        m->tick = stereo_audio_in_tick;
        m->process = stereo_audio_in_process;
    }
    return m;
}
