// The dual gate sequencer's record and step action, shared with its song-mode twin: each step
// holds two gates, each fired at its own delay within the step and held for half a step.
#pragma once

#include "modules/control/sequencer_engine.h"
#include "modules/control/sequencer_gate.h"

#include <iosfwd>

typedef struct t_sequencer_dg
{
    t_module module;
    t_dg_pattern patterns[SEQ_PATTERNS];
    t_seq_transport transport;
    t_seq_gate a;
    t_seq_gate b;
} t_sequencer_dg;

void sequencer_dg_init(t_sequencer_dg *x, float sample_rate);

t_seq_transport *sequencer_dg_transport(t_module *m);
t_pattern_trailer *sequencer_dg_trailer(t_module *m, int pattern);
void sequencer_dg_pulse(t_module *m);
void sequencer_dg_step_end(t_module *m);
void sequencer_dg_reset(t_module *m); // the gates cleared, the pattern messages reported
void sequencer_dg_stopped(t_module *m);
void sequencer_dg_output(t_module *m, int i);
void sequencer_dg_report_pattern(t_module *m);
void sequencer_dg_write_pattern(std::ostream &out, t_module *m, int pattern);
void sequencer_dg_read_pattern(std::istream &in, t_module *m, int pattern);

// The common messages through h and the step messages; 1 for any other id.
int sequencer_dg_set(t_module *m, const t_seq_hooks *h, int id, float value);
int sequencer_dg_get(t_module *m, const t_seq_hooks *h, int id, t_message *out);
// The 32 patterns of the positional form; false at the block's end.
bool sequencer_dg_read_positional_patterns(std::istream &in, t_sequencer_dg *x);
