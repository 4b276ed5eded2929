/*
 * Runs the step action of a sequencer that holds one gate per step, both for its own module type
 * and for the song type that reuses these functions. Tick and process hand the hook table to
 * seq_run, which reaches the pulse, step-end, reset and output functions through it. Sound comes
 * from the playing pattern, while messages read and write the edited one, so the two may differ
 * during playback. Set and get take the hook table as an argument, which lets the song type pass
 * its own. State and part texts go through the shared engine with the same table.
 */
#include "modules/control/sequencer_sg.h"

#include "modular/message.h"
#include "modular/module_parameters.h"
#include "modular/signals.h"
#include "modular/state_pairs.h"
#include "modules/control/creators.h"
#include "platform/text_scan.h"

#include <istream>
#include <ostream>
#include <stdlib.h>

enum
{
    // Ids 96 to 111 address the sixteen steps of the edited pattern; id 99 is step 3.
    SG_GATE = 96 // + step
};

t_seq_transport *sequencer_sg_transport(t_module *m)
{
    return &((t_sequencer_sg *)m)->transport;
}

t_pattern_trailer *sequencer_sg_trailer(t_module *m, int pattern)
{
    return &((t_sequencer_sg *)m)->patterns[pattern].trailer;
}

// Counts the running gate before a new one may fire, so a gate fired on this pulse is first
// counted on the next one.
void sequencer_sg_pulse(t_module *m)
{
    t_sequencer_sg *x = (t_sequencer_sg *)m;
    const t_seq_transport *t = &x->transport;
    seq_gate_count(&x->gate);
    if (t->pulse == seq_trigger_point(t, 0.0f))
    {
        // The layout has no delay of its own, hence the 0.0f above: only the transport can shift
        // the trigger point.
        seq_gate_fire(&x->gate, x->patterns[t->playing_pattern].steps[t->step]);
        // Sends the opposite of the stored gate, so the step that is playing stands out: a step
        // holding 1 reports 0 here, and sequencer_sg_step_end puts the 1 back.
        seq_report_int(m, SG_GATE + t->step,
                       x->patterns[t->edited_pattern].steps[t->step] != 1 ? 1 : 0);
    }
}

void sequencer_sg_step_end(t_module *m)
{
    t_sequencer_sg *x = (t_sequencer_sg *)m;
    const int step = x->transport.step;
    // Undoes the inverted report of the pulse. Only a stored 1 counts as lit; other values report
    // 0.
    seq_report_int(m, SG_GATE + step, x->patterns[x->transport.edited_pattern].steps[step] == 1);
}

void sequencer_sg_report_pattern(t_module *m)
{
    seq_report_range(m, SG_GATE, SG_GATE + SEQ_STEPS - 1);
}

void sequencer_sg_reset(t_module *m)
{
    seq_gate_clear(&((t_sequencer_sg *)m)->gate);
    sequencer_sg_report_pattern(m);
}

void sequencer_sg_stopped(t_module *m)
{
    ((t_sequencer_sg *)m)->gate.output = 0.0f;
}

void sequencer_sg_output(t_module *m, int i)
{
    module_output(m, 4)[i] = ((t_sequencer_sg *)m)->gate.output;
}

void sequencer_sg_write_pattern(std::ostream &out, t_module *m, int pattern)
{
    seq_write_sg_pattern_line(out, &((t_sequencer_sg *)m)->patterns[pattern]);
}

void sequencer_sg_read_pattern(std::istream &in, t_module *m, int pattern)
{
    // A negative index passes null, which consumes the line without storing it.
    seq_read_sg_pattern_line(in,
                             pattern >= 0 ? &((t_sequencer_sg *)m)->patterns[pattern] : nullptr);
}

// The entries are matched by position, so they must keep the field order of t_seq_hooks. A null or
// 0 marks something this type does without.
static const t_seq_hooks sequencer_sg_hooks = {sequencer_sg_transport,
                                               sequencer_sg_trailer,
                                               sequencer_sg_pulse,
                                               sequencer_sg_step_end,
                                               sequencer_sg_reset,
                                               sequencer_sg_stopped,
                                               sequencer_sg_output,
                                               sequencer_sg_report_pattern,
                                               0, // no loop buttons
                                               0,
                                               sequencer_sg_write_pattern,
                                               sequencer_sg_read_pattern,
                                               nullptr, // pattern-mode passes
                                               nullptr,
                                               nullptr, // no songs
                                               0,
                                               0};

static void sequencer_sg_tick(t_module *m)
{
    seq_run(m, &sequencer_sg_hooks, 1);
}

static void sequencer_sg_process(t_module *m, int n)
{
    seq_run(m, &sequencer_sg_hooks, n);
}

// Tries the common messages first and then the step ids. Returns 0 once a message is taken and 1
// for an id that neither knows.
int sequencer_sg_set(t_module *m, const t_seq_hooks *h, int id, float v)
{
    t_sequencer_sg *x = (t_sequencer_sg *)m;
    if (seq_set_common(m, h, id, v))
        return 0;
    if (id < SG_GATE || id >= SG_GATE + SEQ_STEPS)
        return 1;
    // The integer is stored as it comes, and it goes to the edited pattern even while another one
    // plays.
    x->patterns[x->transport.edited_pattern].steps[id - SG_GATE] = seq_int(v);
    return 0;
}

int sequencer_sg_get(t_module *m, const t_seq_hooks *h, int id, t_message *out)
{
    t_sequencer_sg *x = (t_sequencer_sg *)m;
    int value = 0;
    if (!seq_get_common(m, h, id, &value))
    {
        // Same id range as in the setter, so what can be set can be asked for.
        if (id < SG_GATE || id >= SG_GATE + SEQ_STEPS)
            return 1;
        value = x->patterns[x->transport.edited_pattern].steps[id - SG_GATE];
    }
    seq_answer(m, id, value, out);
    return 0;
}

static int sequencer_sg_set_parameter(t_module *m, t_message *message)
{
    return sequencer_sg_set(m, &sequencer_sg_hooks, message->id, seq_message_value(message));
}

static int sequencer_sg_get_parameter(t_module *m, int id, t_message *out)
{
    return sequencer_sg_get(m, &sequencer_sg_hooks, id, out);
}

static int sequencer_sg_save_state(t_module *m, std::ostream &out, const char *indent)
{
    seq_write_settings(out, indent, m, &sequencer_sg_hooks);
    return 0;
}

// Fills patterns 0 to 31 in order and leaves the spare alone. It stops at the first number that
// fails, and what was read before that stays in place.
bool sequencer_sg_read_positional_patterns(std::istream &in, t_sequencer_sg *x)
{
    for (int i = 0; i < SEQ_TEXT_PATTERNS; ++i)
    {
        t_sg_pattern *p = &x->patterns[i];
        if (!seq_read_positional_trailer(in, &p->trailer))
            return false;
        for (int &gate : p->steps)
            if (!seq_next_int(in, &gate))
                return false;
    }
    return true;
}

static bool sequencer_sg_read_positional(std::istream &in, t_module *m)
{
    t_sequencer_sg *x = (t_sequencer_sg *)m;
    return seq_read_positional_header(in, &x->transport) &&
           sequencer_sg_read_positional_patterns(in, x);
}

static int sequencer_sg_load_state(t_module *m, std::istream &in)
{
    seq_read_state(m, &sequencer_sg_hooks, in, sequencer_sg_read_positional, nullptr);
    // Reported after the read, so the listener asks for the loaded values and not the former ones.
    seq_report_loaded(m, &sequencer_sg_hooks);
    return 0;
}

static int sequencer_sg_save_part(t_module *m, std::ostream &out, const char *, int kind)
{
    if (kind != SEQ_PATTERN)
        return 1;
    seq_write_pattern_part(out, m, &sequencer_sg_hooks);
    return 0;
}

static int sequencer_sg_load_part(t_module *m, std::istream &in, int kind)
{
    if (kind != SEQ_PATTERN)
        return 1;
    seq_read_pattern_part(in, m, &sequencer_sg_hooks);
    // The steps have changed under the listener, so all sixteen are reported again.
    sequencer_sg_report_pattern(m);
    return 0;
}

// Clears all 33 patterns, the spare included, so the spare has no gates set when playback falls
// back to it. The module part of the record is not touched.
void sequencer_sg_init(t_sequencer_sg *x, float sample_rate)
{
    for (t_sg_pattern &p : x->patterns)
    {
        for (int &gate : p.steps)
            gate = 0;
        seq_pattern_trailer_init(&p.trailer);
    }
    seq_transport_init(&x->transport, sample_rate);
    seq_gate_clear(&x->gate);
}

t_module *create_sequencer_sg(const char *text)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    // All three fields must be present, or nothing is created. The width 63 leaves room for the
    // terminator in name.
    if (text == nullptr || text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3)
        return nullptr;
    t_sequencer_sg *x = (t_sequencer_sg *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    // The callbacks are set after module_init and the record's own init, so the module is complete
    // before it is returned.
    module_init(&x->module, 3, 4);
    sequencer_sg_init(x, sample_rate);
    x->module.tick = sequencer_sg_tick;
    x->module.process = sequencer_sg_process;
    x->module.set_parameter = sequencer_sg_set_parameter;
    x->module.get_parameter = sequencer_sg_get_parameter;
    x->module.save_state = sequencer_sg_save_state;
    x->module.load_state = sequencer_sg_load_state;
    x->module.save_part = sequencer_sg_save_part;
    x->module.load_part = sequencer_sg_load_part;
    module_set_names(&x->module, "sequencer_sg", name);
    // The module is the record's first member, so this pointer has the record's own address and
    // the callbacks can cast it back.
    return &x->module;
}
