// Copies a start/stop gate (input 1 of three) into a buffer that the host side hands over with
// setup message start_stop_send, such as a recorder's trigger; nothing is written without one.
#include "modular/message.h"
#include "modular/setup_messages.h"
#include "modular/signals.h"
#include "modular/state_pairs.h"
#include "modules/control/creators.h"
#include "platform/text_scan.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

// Forwards input 1 to a float buffer owned elsewhere and does nothing until that buffer is known.
// The creator builds the module without a target; handle_message later stores the pointer, and
// from then on tick writes one sample and process a block through it. No write position is kept
// between calls, so a later block overwrites the earlier one and has to be read before that. There
// are no parameters to set and no state to save.
typedef struct t_start_stop_send
{
    t_module module;   // engine header; first, so the engine frees the whole block
    float sample_rate; // from the creation text, then set_sample_rate
    int buffer_size;   // from the creation text
    float *target;     // not owned; written from its start every block
} t_start_stop_send;

static void start_stop_send_tick(t_module *m)
{
    t_start_stop_send *x = (t_start_stop_send *)m;
    if (x->target != nullptr)
        x->target[0] = module_input(m, 1)[0];
}

// memmove, unlike memcpy, stays defined if the target overlaps the input buffer. The test of n
// matters because a negative count cast to size_t would become a huge length.
static void start_stop_send_process(t_module *m, int n)
{
    t_start_stop_send *x = (t_start_stop_send *)m;
    if (x->target != nullptr && n > 0)
        memmove(x->target, module_input(m, 1), (size_t)n * sizeof(float));
}

static int start_stop_send_set_parameter(t_module *, t_message *)
{
    return 0;
}

static int start_stop_send_get_parameter(t_module *m, int id, t_message *out)
{
    out->kind = MESSAGE_MIDI_INT;
    out->id = id;
    out->module = m->index;
    out->value.i = 0;
    return 1;
}

static int start_stop_send_save_state(t_module *, std::ostream &, const char *)
{
    return 0;
}

static int start_stop_send_load_state(t_module *, std::istream &in)
{
    state_skip_pairs(in);
    return 0;
}

static int start_stop_send_accepts_message(t_module *, int kind, ...)
{
    return kind == SETUP_START_STOP_SEND;
}

// A new target replaces the previous one, and a null one switches the copying off again. What
// follows kind depends on kind, so it is tested before the argument list is opened.
static int start_stop_send_handle_message(t_module *m, int kind, ...)
{
    if (kind != SETUP_START_STOP_SEND)
        return 0;
    t_start_stop_send *x = (t_start_stop_send *)m;
    va_list args;
    va_start(args, kind);
    x->target = setup_read_start_stop_target(args);
    va_end(args);
    return 1;
}

static void start_stop_send_set_sample_rate(t_module *m, int rate)
{
    ((t_start_stop_send *)m)->sample_rate = (float)rate;
}

// Rate, buffer size and name must all be in the text; otherwise, or when memory runs out, the
// result is null.
t_module *create_start_stop_send(const char *text)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    if (text == nullptr || text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3)
        return nullptr;
    t_start_stop_send *x = (t_start_stop_send *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, 3, 0);
    x->sample_rate = sample_rate;
    x->buffer_size = buffer_size;
    x->target = nullptr;
    x->module.tick = start_stop_send_tick;
    x->module.process = start_stop_send_process;
    x->module.set_parameter = start_stop_send_set_parameter;
    x->module.get_parameter = start_stop_send_get_parameter;
    x->module.save_state = start_stop_send_save_state;
    x->module.load_state = start_stop_send_load_state;
    x->module.accepts_message = start_stop_send_accepts_message;
    x->module.handle_message = start_stop_send_handle_message;
    x->module.set_sample_rate = start_stop_send_set_sample_rate;
    module_set_names(&x->module, "start_stop_send", name);
    return &x->module;
}
