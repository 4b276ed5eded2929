// The control voltage sequencer's record and step action, shared with its song-mode twin: each
// step holds a value 0..127 standing for value / 64 - 1 volt, held for the step or gliding to the
// next step's value.
#pragma once

#include "modules/control/sequencer_engine.h"

#include <iosfwd>

typedef struct t_sequencer_cv
{
    t_module module;
    t_cv_pattern patterns[SEQ_PATTERNS];
    t_seq_transport transport;
    float glide_current;
    float glide_target;
    float glide_increment;
    int glide_counter; // samples of glide left
    float glide_time;  // seconds: one step, 15 / tempo
    float cv_output;
} t_sequencer_cv;

// Patterns of 64s, the transport stopped at 120 BPM, one step of glide.
void sequencer_cv_init(t_sequencer_cv *x, float sample_rate);
void sequencer_cv_update_glide_time(t_sequencer_cv *x);

t_seq_transport *sequencer_cv_transport(t_module *m);
t_pattern_trailer *sequencer_cv_trailer(t_module *m, int pattern);
void sequencer_cv_pulse(t_module *m);
void sequencer_cv_step_end(t_module *m);
void sequencer_cv_reset(t_module *m); // the step light off, the glide cleared
void sequencer_cv_stopped(t_module *m);
void sequencer_cv_output(t_module *m, int i);
void sequencer_cv_report_pattern(t_module *m);
void sequencer_cv_write_pattern(std::ostream &out, t_module *m, int pattern);
void sequencer_cv_read_pattern(std::istream &in, t_module *m, int pattern);

// The common messages through h, the sample rate (0), the step values and the glide flag; 1 for
// any other id.
int sequencer_cv_set(t_module *m, const t_seq_hooks *h, int id, float value);
int sequencer_cv_get(t_module *m, const t_seq_hooks *h, int id, t_message *out);
// The 32 patterns of the positional form; false at the block's end.
bool sequencer_cv_read_positional_patterns(std::istream &in, t_sequencer_cv *x);
