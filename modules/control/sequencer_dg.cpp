/*
 * Plays two independent gates per step on outputs 4 and 5, each fired at its own delay. seq_run
 * drives it through the hook table: the pulse hook counts and fires the gates, the output hook
 * copies their levels out on each sample, and the step end and reset hooks put the gate buttons
 * back in order. What sounds comes from the playing pattern, while the buttons and the step
 * messages belong to the edited one. Messages go to the engine's common set first and reach the
 * step data only if it does not know the id.
 */
#include "modules/control/sequencer_dg.h"

#include "modular/message.h"
#include "modular/module_parameters.h"
#include "modular/signals.h"
#include "modular/state_pairs.h"
#include "modules/control/creators.h"
#include "platform/text_scan.h"

#include <istream>
#include <ostream>
#include <stdlib.h>

// Four blocks of 16 ids without gaps. sequencer_dg_set and sequencer_dg_get find the field by
// division and the step by remainder, so the order and the spacing must both stay.
enum
{
    DG_GATE_A = 176, // + step
    DG_GATE_B = 192,
    DG_DELAY_A = 208,
    DG_DELAY_B = 224
};

t_seq_transport *sequencer_dg_transport(t_module *m)
{
    return &((t_sequencer_dg *)m)->transport;
}

t_pattern_trailer *sequencer_dg_trailer(t_module *m, int pattern)
{
    return &((t_sequencer_dg *)m)->patterns[pattern].trailer;
}

void sequencer_dg_pulse(t_module *m)
{
    t_sequencer_dg *x = (t_sequencer_dg *)m;
    const t_seq_transport *t = &x->transport;
    const t_dg_step &s = x->patterns[t->playing_pattern].steps[t->step];
    // The buttons show the edited pattern, so their state is taken from there even while another
    // pattern plays.
    const t_dg_step &shown = x->patterns[t->edited_pattern].steps[t->step];
    // Both gates are counted before either is fired, so a gate fired on this pulse is first
    // counted on the next one.
    seq_gate_count(&x->a);
    seq_gate_count(&x->b);
    if (t->pulse == seq_trigger_point(t, s.delay_a))
    {
        seq_gate_fire(&x->a, s.gate_a);
        // Reports the opposite of the stored gate, so the button flips as the step plays: a stored
        // 1 is sent as 0, anything else as 1. sequencer_dg_step_end sends the true state again.
        seq_report_int(m, DG_GATE_A + t->step, shown.gate_a != 1 ? 1 : 0);
    }
    // Tested apart from gate A, since equal delays make both gates fire on the same pulse.
    if (t->pulse == seq_trigger_point(t, s.delay_b))
    {
        seq_gate_fire(&x->b, s.gate_b);
        seq_report_int(m, DG_GATE_B + t->step, shown.gate_b != 1 ? 1 : 0);
    }
}

// Undoes the flipped buttons of the step that has just ended. The engine has not advanced yet, so
// transport.step is still that step.
void sequencer_dg_step_end(t_module *m)
{
    t_sequencer_dg *x = (t_sequencer_dg *)m;
    const int step = x->transport.step;
    const t_dg_step &shown = x->patterns[x->transport.edited_pattern].steps[step];
    seq_report_int(m, DG_GATE_A + step, shown.gate_a == 1 ? 1 : 0);
    seq_report_int(m, DG_GATE_B + step, shown.gate_b == 1 ? 1 : 0);
}

void sequencer_dg_report_pattern(t_module *m)
{
    // One range covers all four blocks, 176 to 239, because the ids are contiguous.
    seq_report_range(m, DG_GATE_A, DG_DELAY_B + SEQ_STEPS - 1);
    seq_report_range(m, SEQ_LOOP_BUTTON, SEQ_LOOP_BUTTON + SEQ_STEPS - 1);
}

// A reset can cut a step short before sequencer_dg_step_end runs, so the whole pattern is reported
// to bring any flipped button back to its stored state.
void sequencer_dg_reset(t_module *m)
{
    t_sequencer_dg *x = (t_sequencer_dg *)m;
    seq_gate_clear(&x->a);
    seq_gate_clear(&x->b);
    sequencer_dg_report_pattern(m);
}

// Called on each sample while the transport is stopped, which keeps both outputs at 0 until a gate
// fires again.
void sequencer_dg_stopped(t_module *m)
{
    t_sequencer_dg *x = (t_sequencer_dg *)m;
    x->a.output = x->b.output = 0.0f;
}

void sequencer_dg_output(t_module *m, int i)
{
    t_sequencer_dg *x = (t_sequencer_dg *)m;
    module_output(m, 4)[i] = x->a.output;
    module_output(m, 5)[i] = x->b.output;
}

void sequencer_dg_write_pattern(std::ostream &out, t_module *m, int pattern)
{
    seq_write_dg_pattern_line(out, &((t_sequencer_dg *)m)->patterns[pattern]);
}

// A pattern of -1 becomes a null target, for a line that is to be read but not kept.
void sequencer_dg_read_pattern(std::istream &in, t_module *m, int pattern)
{
    seq_read_dg_pattern_line(in,
                             pattern >= 0 ? &((t_sequencer_dg *)m)->patterns[pattern] : nullptr);
}

// Entries are matched to t_seq_hooks by position. The null pass hooks select the engine's own
// pattern-mode handling of a pass.
static const t_seq_hooks sequencer_dg_hooks = {sequencer_dg_transport,
                                               sequencer_dg_trailer,
                                               sequencer_dg_pulse,
                                               sequencer_dg_step_end,
                                               sequencer_dg_reset,
                                               sequencer_dg_stopped,
                                               sequencer_dg_output,
                                               sequencer_dg_report_pattern,
                                               1, // loop buttons
                                               1,
                                               sequencer_dg_write_pattern,
                                               sequencer_dg_read_pattern,
                                               nullptr, // pattern-mode passes
                                               nullptr,
                                               nullptr, // no songs
                                               0,
                                               0};

static void sequencer_dg_tick(t_module *m)
{
    seq_run(m, &sequencer_dg_hooks, 1);
}

static void sequencer_dg_process(t_module *m, int n)
{
    seq_run(m, &sequencer_dg_hooks, n);
}

// The hooks are a parameter, so a module that shares this record can pass its own table.
int sequencer_dg_set(t_module *m, const t_seq_hooks *h, int id, float v)
{
    t_sequencer_dg *x = (t_sequencer_dg *)m;
    if (seq_set_common(m, h, id, v))
        return 0;
    // This range check must come before the arithmetic below, which would otherwise index outside
    // the steps.
    if (id < DG_GATE_A || id >= DG_DELAY_B + SEQ_STEPS)
        return 1;
    // Id 210 is 34 above the first: 34 / 16 = 2 selects delay A and 34 % 16 = 2 selects step 2.
    t_dg_step &s = x->patterns[x->transport.edited_pattern].steps[(id - DG_GATE_A) % SEQ_STEPS];
    switch ((id - DG_GATE_A) / SEQ_STEPS)
    {
        case 0:
            s.gate_a = seq_int(v);
            break;
        case 1:
            s.gate_b = seq_int(v);
            break;
        case 2:
            // Message values are 128ths of the delay range: 64 is stored as 0.5 and 127 as about
            // 0.992.
            s.delay_a = v * 0.0078125f;
            break;
        default:
            s.delay_b = v * 0.0078125f;
            break;
    }
    return 0;
}

int sequencer_dg_get(t_module *m, const t_seq_hooks *h, int id, t_message *out)
{
    t_sequencer_dg *x = (t_sequencer_dg *)m;
    int value = 0;
    // If seq_get_common knows the id it has filled value already, and only the answer remains to
    // be sent.
    if (!seq_get_common(m, h, id, &value))
    {
        if (id < DG_GATE_A || id >= DG_DELAY_B + SEQ_STEPS)
            return 1;
        const t_dg_step &s =
            x->patterns[x->transport.edited_pattern].steps[(id - DG_GATE_A) % SEQ_STEPS];
        switch ((id - DG_GATE_A) / SEQ_STEPS)
        {
            case 0:
                value = s.gate_a;
                break;
            case 1:
                value = s.gate_b;
                break;
            case 2:
                // Reverses the scaling in sequencer_dg_set. Dividing and multiplying by 128 is
                // exact in binary, so a whole message value such as 64 comes back unchanged.
                value = seq_int(s.delay_a * 128.0f);
                break;
            default:
                value = seq_int(s.delay_b * 128.0f);
                break;
        }
    }
    seq_answer(m, id, value, out);
    return 0;
}

static int sequencer_dg_set_parameter(t_module *m, t_message *message)
{
    return sequencer_dg_set(m, &sequencer_dg_hooks, message->id, seq_message_value(message));
}

static int sequencer_dg_get_parameter(t_module *m, int id, t_message *out)
{
    return sequencer_dg_get(m, &sequencer_dg_hooks, id, out);
}

static int sequencer_dg_save_state(t_module *m, std::ostream &out, const char *indent)
{
    seq_write_settings(out, indent, m, &sequencer_dg_hooks);
    return 0;
}

// Reads each pattern as its trailer and then, step by step, gate A, gate B, delay A and delay B. A
// false return leaves what was read so far in place.
bool sequencer_dg_read_positional_patterns(std::istream &in, t_sequencer_dg *x)
{
    for (int i = 0; i < SEQ_TEXT_PATTERNS; ++i)
    {
        t_dg_pattern *p = &x->patterns[i];
        if (!seq_read_positional_trailer(in, &p->trailer))
            return false;
        for (t_dg_step &s : p->steps)
            if (!seq_next_int(in, &s.gate_a) || !seq_next_int(in, &s.gate_b) ||
                !seq_next_float(in, &s.delay_a) || !seq_next_float(in, &s.delay_b))
                return false;
    }
    return true;
}

static bool sequencer_dg_read_positional(std::istream &in, t_module *m)
{
    t_sequencer_dg *x = (t_sequencer_dg *)m;
    // The header comes first in the text, and && skips the patterns if it was cut short.
    return seq_read_positional_header(in, &x->transport) &&
           sequencer_dg_read_positional_patterns(in, x);
}

static int sequencer_dg_load_state(t_module *m, std::istream &in)
{
    // The null last argument means there are no keys beyond the common ones; others are passed
    // over.
    seq_read_state(m, &sequencer_dg_hooks, in, sequencer_dg_read_positional, nullptr);
    seq_report_loaded(m, &sequencer_dg_hooks);
    return 0;
}

static int sequencer_dg_save_part(t_module *m, std::ostream &out, const char *, int kind)
{
    if (kind != SEQ_PATTERN)
        return 1;
    seq_write_pattern_part(out, m, &sequencer_dg_hooks);
    return 0;
}

// Loads over the playing pattern, even in the middle of a pass, then has the buttons and delays
// reported afresh.
static int sequencer_dg_load_part(t_module *m, std::istream &in, int kind)
{
    if (kind != SEQ_PATTERN)
        return 1;
    seq_read_pattern_part(in, m, &sequencer_dg_hooks);
    sequencer_dg_report_pattern(m);
    return 0;
}

void sequencer_dg_init(t_sequencer_dg *x, float sample_rate)
{
    for (t_dg_pattern &p : x->patterns)
    {
        for (t_dg_step &s : p.steps)
            s = {0, 0, 0.0f, 0.0f};
        seq_pattern_trailer_init(&p.trailer);
    }
    seq_transport_init(&x->transport, sample_rate);
    seq_gate_clear(&x->a);
    seq_gate_clear(&x->b);
}

t_module *create_sequencer_dg(const char *text)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    if (text == nullptr || text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3)
        return nullptr;
    // module must stay the first member, because the hooks cast its address back to the whole
    // record.
    t_sequencer_dg *x = (t_sequencer_dg *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, 3, 5);
    sequencer_dg_init(x, sample_rate);
    x->module.tick = sequencer_dg_tick;
    x->module.process = sequencer_dg_process;
    x->module.set_parameter = sequencer_dg_set_parameter;
    x->module.get_parameter = sequencer_dg_get_parameter;
    x->module.save_state = sequencer_dg_save_state;
    x->module.load_state = sequencer_dg_load_state;
    x->module.save_part = sequencer_dg_save_part;
    x->module.load_part = sequencer_dg_load_part;
    module_set_names(&x->module, "sequencer_dg", name);
    return &x->module;
}
