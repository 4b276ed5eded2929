// Graph signals into an output pair that a host hands over with setup message audio_send:
// audio_out (record type "audio_send") copies its one input to both channels, the stereo send
// copies input 1 to the left and input 2 to the right channel. Parameter 1 switches them; 2
// reports the switch. The destinations are not advanced: every block writes from their start.
#include "modular/QelGuiQueueWriter.h"
#include "modular/message.h"
#include "modular/setup_messages.h"
#include "modular/signals.h"
#include "modular/state_pairs.h"
#include "modular/state_text.h"
#include "modules/control/creators.h"
#include "parameters/parameter_math.h"
#include "platform/text_scan.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

enum
{
    ON_PARAM = 1,
    ON_REPORT = 2
};

// One record serves both the mono and the stereo type; they differ only in input count and in the
// tick and process callbacks their creators install.
typedef struct t_audio_send
{
    // Every callback casts the t_module pointer straight to t_audio_send, which also relies on
    // this member staying at offset zero.
    t_module module;   // engine header; first, so the engine frees the whole block
    float sample_rate; // from the creation text, then set_sample_rate
    int buffer_size;   // from the creation text; kept, not used
    float *left;       // null until an output pair arrives
    float *right;
    int on; // 0 or 1
} t_audio_send;

// Shared gate of all four audio callbacks. Both pointers must be set, since each callback writes
// left and right without further checks. When it says no, the callbacks return without writing
// even silence, so the destination keeps whatever it held.
static bool audio_send_writes(const t_audio_send *x)
{
    return x->on == 1 && x->left != nullptr && x->right != nullptr;
}

// Handles a single sample, written to element 0 of each destination.
static void audio_send_tick(t_module *m)
{
    t_audio_send *x = (t_audio_send *)m;
    if (!audio_send_writes(x))
        return;
    const float v = module_input(m, 1)[0];
    x->left[0] = v;
    x->right[0] = v;
}

static void audio_send_process(t_module *m, int n)
{
    t_audio_send *x = (t_audio_send *)m;
    // The n test comes before the casts below: a negative n turned into size_t would become an
    // enormous copy length.
    if (n <= 0 || !audio_send_writes(x))
        return;
    const float *in = module_input(m, 1);
    // Each destination must have room for n floats and must not overlap the input, as memcpy
    // requires.
    memcpy(x->left, in, (size_t)n * sizeof(float));
    memcpy(x->right, in, (size_t)n * sizeof(float));
}

static void stereo_audio_send_tick(t_module *m)
{
    t_audio_send *x = (t_audio_send *)m;
    if (!audio_send_writes(x))
        return;
    x->left[0] = module_input(m, 1)[0];
    x->right[0] = module_input(m, 2)[0];
}

// Needs a module created with two inputs, because it reads input 2; only create_stereo_audio_send
// installs it.
static void stereo_audio_send_process(t_module *m, int n)
{
    t_audio_send *x = (t_audio_send *)m;
    if (n <= 0 || !audio_send_writes(x))
        return;
    memcpy(x->left, module_input(m, 1), (size_t)n * sizeof(float));
    memcpy(x->right, module_input(m, 2), (size_t)n * sizeof(float));
}

// Other ids leave the switch alone, and the result is 0 either way. Writing to ON_REPORT therefore
// changes nothing; that id is only for reading and for notifications.
static int audio_send_set_parameter(t_module *m, t_message *message)
{
    t_audio_send *x = (t_audio_send *)m;
    if (message->id != ON_PARAM)
        return 0;
    int v = 0;
    if (message->kind == MESSAGE_MIDI_INT)
        v = message->value.i;
    else if (message->kind == MESSAGE_MIDI_FLOAT)
        v = parameter_math::truncToInt(message->value.f); // 0.7 switches off
    // Stored as exactly 0 or 1 because audio_send_writes compares with 1: a message value of 64 is
    // kept as 1, and so is -1.
    x->on = v != 0 ? 1 : 0;
    // The listener is told the normalised value under the report id, not the id the message came
    // in on. It is told even if the switch did not change.
    if (m->saved != 0 && m->listener != nullptr)
        m->listener->writeInt(m, ON_REPORT, x->on);
    return 0;
}

// Both ids answer with the same switch. The result is 0 for a known id and 1 for an unknown one,
// but the reply is filled in both cases, with value 0 when unknown.
static int audio_send_get_parameter(t_module *m, int id, t_message *out)
{
    t_audio_send *x = (t_audio_send *)m;
    const bool known = id == ON_PARAM || id == ON_REPORT;
    out->kind = MESSAGE_MIDI_INT;
    out->id = id;
    out->module = m->index;
    out->value.i = known ? x->on : 0;
    return known ? 0 : 1;
}

static int audio_send_save_state(t_module *m, std::ostream &out, const char *indent)
{
    // audio_send_load_state compares against the name "on", so the two must change together or
    // saved switches would be ignored.
    state_write_int(out, indent, " on     ", ((t_audio_send *)m)->on);
    return 0;
}

static int audio_send_load_state(t_module *m, std::istream &in)
{
    t_audio_send *x = (t_audio_send *)m;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    // Pairs with other names are read and passed over. If "on" appears twice the last readable
    // value wins; if it is absent the current switch stays.
    while (state_read_pair(in, name, value))
    {
        int on = 0;
        if (strcmp(name, "on") == 0 && state_value_int(value, &on))
            x->on = on != 0 ? 1 : 0; // as a message switches it
    }
    // Reported after the whole block is read, so the listener sees the final switch once per id.
    if (m->saved != 0 && m->listener != nullptr)
    {
        m->listener->writeQueryResult(m, ON_PARAM);
        m->listener->writeQueryResult(m, ON_REPORT);
    }
    return 0;
}

static int audio_send_accepts_message(t_module *, int kind, ...)
{
    return kind == SETUP_AUDIO_SEND;
}

// Returns 1 when the message was taken and 0 otherwise. The kind is tested before va_start because
// the variable arguments have the expected layout only for this kind.
static int audio_send_handle_message(t_module *m, int kind, ...)
{
    if (kind != SETUP_AUDIO_SEND)
        return 0;
    t_audio_send *x = (t_audio_send *)m;
    va_list args;
    va_start(args, kind);
    const t_output_pair *pair = setup_read_output_pair(args);
    va_end(args);
    // A null pair clears both pointers, which stops the output through audio_send_writes. The
    // buffers belong to the sender; only their addresses are kept, so they must stay valid until
    // another pair or null replaces them.
    x->left = pair != nullptr ? pair->left : nullptr;
    x->right = pair != nullptr ? pair->right : nullptr;
    return 1;
}

static void audio_send_set_sample_rate(t_module *m, int rate)
{
    ((t_audio_send *)m)->sample_rate = (float)rate;
}

// Common constructor. It leaves tick and process to the caller, which must pick callbacks that fit
// the input count. It returns null if any of the three text fields is missing or if allocation
// fails.
static t_module *audio_send_new(const char *text, int inputs)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    // One byte more than the 63 characters the scan accepts, for the terminator.
    char name[64];
    if (text == nullptr || text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3)
        return nullptr;
    t_audio_send *x = (t_audio_send *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, inputs, 0);
    x->sample_rate = sample_rate;
    x->buffer_size = buffer_size;
    x->left = x->right = nullptr;
    // The send starts switched on; the zeroed block alone would leave it silent until a message or
    // saved state arrived.
    x->on = 1;
    x->module.set_parameter = audio_send_set_parameter;
    x->module.get_parameter = audio_send_get_parameter;
    x->module.save_state = audio_send_save_state;
    x->module.load_state = audio_send_load_state;
    x->module.accepts_message = audio_send_accepts_message;
    x->module.handle_message = audio_send_handle_message;
    x->module.set_sample_rate = audio_send_set_sample_rate;
    // Both types carry this same record name, so the name alone does not tell mono from stereo.
    module_set_names(&x->module, "audio_send", name);
    return &x->module;
}

t_module *create_audio_out(const char *text)
{
    t_module *m = audio_send_new(text, 1);
    if (m != nullptr)
    {
        m->tick = audio_send_tick;
        m->process = audio_send_process;
    }
    return m;
}

t_module *create_stereo_audio_send(const char *text)
{
    t_module *m = audio_send_new(text, 2);
    if (m != nullptr)
    {
        m->tick = stereo_audio_send_tick;
        m->process = stereo_audio_send_process;
    }
    return m;
}
