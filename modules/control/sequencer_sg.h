// The single gate sequencer's record and step action, shared with its song-mode twin: each step
// holds one gate, fired at the start of the step (late by the swing on odd steps) and held for
// half a step.
#pragma once

#include "modules/control/sequencer_engine.h"
#include "modules/control/sequencer_gate.h"

#include <iosfwd>

typedef struct t_sequencer_sg
{
    t_module module;
    t_sg_pattern patterns[SEQ_PATTERNS];
    t_seq_transport transport;
    t_seq_gate gate;
} t_sequencer_sg;

void sequencer_sg_init(t_sequencer_sg *x, float sample_rate);

t_seq_transport *sequencer_sg_transport(t_module *m);
t_pattern_trailer *sequencer_sg_trailer(t_module *m, int pattern);
void sequencer_sg_pulse(t_module *m);
void sequencer_sg_step_end(t_module *m);
void sequencer_sg_reset(t_module *m); // the gates cleared, the pattern messages reported
void sequencer_sg_stopped(t_module *m);
void sequencer_sg_output(t_module *m, int i);
void sequencer_sg_report_pattern(t_module *m);
void sequencer_sg_write_pattern(std::ostream &out, t_module *m, int pattern);
void sequencer_sg_read_pattern(std::istream &in, t_module *m, int pattern);

// The common messages through h and the step messages; 1 for any other id.
int sequencer_sg_set(t_module *m, const t_seq_hooks *h, int id, float value);
int sequencer_sg_get(t_module *m, const t_seq_hooks *h, int id, t_message *out);
// The 32 patterns of the positional form; false at the block's end.
bool sequencer_sg_read_positional_patterns(std::istream &in, t_sequencer_sg *x);
