// Selector: the output is one of its N inputs, chosen by parameter 1 ("state", 0-based). Created as
// "selector2" to "selector4" from the catalogue and with any N by the effect rack; the type name
// it saves under is "selector" followed by N.
#include "modular/state_pairs.h"
#include "modular/wires.h"
#include "modules/control/creators.h"
#include "platform/text_scan.h"

#include <istream>
#include <stdlib.h>
#include <string.h>

typedef struct t_selector
{
    t_module module;   // engine header; first, so the engine frees the whole block
    float sample_rate; // from the creation text
    int count;         // inputs, 1 or more
    int selected;      // 0 .. count - 1
} t_selector;

static void selector_tick(t_module *m)
{
    t_selector *x = (t_selector *)m;
    module_output(m, 1)[0] = module_input(m, x->selected + 1)[0];
}

static void selector_process(t_module *m, int n)
{
    t_selector *x = (t_selector *)m;
    const float *in = module_input(m, x->selected + 1);
    float *out = module_output(m, 1);
    if (in != out && n > 0)
        memmove(out, in, (size_t)n * sizeof(float));
}

static void selector_select(t_selector *x, float position)
{
    if (!(position > 0.0f)) // NaN and negatives choose the first input
        x->selected = 0;
    else
        x->selected = position >= (float)(x->count - 1) ? x->count - 1 : (int)position;
}

static int selector_set_parameter(t_module *m, t_message *message)
{
    t_selector *x = (t_selector *)m;
    if (message == nullptr || message->id != 1)
        return 0;
    float position = 0.0f; // other kinds count as 0
    if (message->kind == MESSAGE_MIDI_INT)
        position = (float)message->value.i;
    else if (message->kind == MESSAGE_MIDI_FLOAT || message->kind == MESSAGE_VALUE)
        position = message->value.f;
    selector_select(x, position);
    return 0;
}

static int selector_get_parameter(t_module *m, int id, t_message *out)
{
    t_selector *x = (t_selector *)m;
    if (out == nullptr)
        return 1;
    if (id != 1)
    {
        out->value.i = 0;
        return 1;
    }
    out->kind = MESSAGE_MIDI_INT;
    out->id = id;
    out->value.i = x->selected > 127 ? 127 : x->selected;
    return 0;
}

static int selector_save_state(t_module *m, std::ostream &out, const char *indent)
{
    state_write_int(out, indent, " state      ", ((t_selector *)m)->selected);
    return 0;
}

static int selector_load_state(t_module *m, std::istream &in)
{
    t_selector *x = (t_selector *)m;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    while (state_read_pair(in, name, value))
    {
        int position = 0;
        if (strcmp(name, "state") == 0 && state_value_int(value, &position))
            selector_select(x, (float)position);
    }
    if (m->saved != 0 && m->listener != nullptr)
        m->listener->writeQueryResult(m, 1);
    return 0;
}

static void selector_set_sample_rate(t_module *m, int sample_rate)
{
    ((t_selector *)m)->sample_rate = (float)sample_rate;
}

// The input count as a whole decimal number: "2.5" must not read as 2 with ".5" for a name.
static bool selector_count(const char *token, int *count)
{
    int value = 0;
    for (const char *c = token; *c != '\0'; ++c)
    {
        if (*c < '0' || *c > '9' || value > MODULE_MAX_PORTS)
            return false;
        value = 10 * value + (*c - '0');
    }
    if (token[0] == '\0' || value < 1 || value > MODULE_MAX_PORTS)
        return false;
    *count = value;
    return true;
}

t_module *create_selector(const char *text)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    int count = 0;
    char count_text[32], name[64];
    if (text == nullptr ||
        text_scan(text, "%f %d %31s %63s", &sample_rate, &buffer_size, count_text, name) != 4 ||
        !selector_count(count_text, &count))
        return nullptr;
    t_selector *x = (t_selector *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, count, 1);
    x->sample_rate = sample_rate;
    x->count = count;
    x->module.tick = selector_tick;
    x->module.process = selector_process;
    x->module.set_parameter = selector_set_parameter;
    x->module.get_parameter = selector_get_parameter;
    x->module.save_state = selector_save_state;
    x->module.load_state = selector_load_state;
    x->module.set_sample_rate = selector_set_sample_rate;
    char type_name[32];
    text_printf(type_name, sizeof type_name, "selector%d", count);
    module_set_names(&x->module, type_name, name);
    return &x->module;
}
