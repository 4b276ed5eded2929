/*
 * Plays a pattern of step values as a control voltage on output 4, either held for the step or
 * sliding towards the next value. Both tick and process hand the hook table to seq_run, which
 * calls the pulse hook on clock pulses and the output hook once per sample. The pulse hook loads
 * the held voltage and the ramp together, and the output hook picks one by the playing pattern's
 * glide flag. The ramp length depends on the tempo, so code that changes the tempo must refresh
 * glide_time afterwards.
 */
#include "modules/control/sequencer_cv.h"

#include "modular/message.h"
#include "modular/module_parameters.h"
#include "modular/signals.h"
#include "modular/state_pairs.h"
#include "modules/control/creators.h"
#include "platform/text_scan.h"

#include <istream>
#include <ostream>
#include <stdlib.h>

// The per-step ids run in blocks of 16: step 15 has its light at 159 and its value at 175, so
// longer patterns would make the ranges overlap.
enum
{
    CV_SAMPLE_RATE = 0,
    CV_PLAY_LIGHT = 144, // + step
    CV_VALUE = 160,      // + step
    CV_GLIDE = 10004
};

t_seq_transport *sequencer_cv_transport(t_module *m)
{
    return &((t_sequencer_cv *)m)->transport;
}

t_pattern_trailer *sequencer_cv_trailer(t_module *m, int pattern)
{
    return &((t_sequencer_cv *)m)->patterns[pattern].trailer;
}

// Maps 0 to -1 V and 64 to 0 V; 96 gives 96 / 64 - 1 = 0.5 V.
static float sequencer_cv_volts(int value)
{
    return (float)value * 0.015625f - 1.0f;
}

void sequencer_cv_pulse(t_module *m)
{
    t_sequencer_cv *x = (t_sequencer_cv *)m;
    t_seq_transport *t = &x->transport;
    // Odd steps start late by the swing share of 60 pulses: a swing of 0.25 gives pulse 15, while
    // even steps fire on pulse 0.
    const int trigger = (t->step & 1) != 0 ? seq_int(60.0f * t->swing) : 0;
    if (t->pulse != trigger)
        return;
    const int *values = x->patterns[t->playing_pattern].steps;
    x->glide_current = sequencer_cv_volts(values[t->step]);
    // Always towards the next step number, whatever the play mode and the last step.
    x->glide_target = sequencer_cv_volts(values[(t->step + 1) % SEQ_STEPS]);
    // At 48000 Hz and 120 BPM this is 48000 x 0.125 = 6000 samples.
    int samples = seq_int(t->sample_rate * x->glide_time);
    if (samples < 0)
        samples = 0; // a negative count would never run out
    x->glide_counter = samples;
    // With no samples to ramp over, the glide jumps to its target and the division by zero is
    // avoided.
    if (samples == 0)
        x->glide_current = x->glide_target;
    else
        x->glide_increment = (x->glide_target - x->glide_current) / (float)samples;
    // Set even when the pattern glides, so clearing the glide flag in mid-step falls back to this
    // step's value.
    x->cv_output = sequencer_cv_volts(values[t->step]);
    if (t->edited_pattern == t->playing_pattern)
        seq_report_int(m, CV_PLAY_LIGHT + t->step, 1);
}

// seq_run advances the step on a later sample, so transport.step still names the step that has
// just ended.
void sequencer_cv_step_end(t_module *m)
{
    seq_report_int(m, CV_PLAY_LIGHT + ((t_sequencer_cv *)m)->transport.step, 0);
}

// seq_run calls this before it sets the step to 0, so the light of the interrupted step can still
// be found. A zero counter is enough to disarm glide_increment.
void sequencer_cv_reset(t_module *m)
{
    t_sequencer_cv *x = (t_sequencer_cv *)m;
    seq_report_int(m, CV_PLAY_LIGHT + x->transport.step, 0);
    x->glide_current = x->glide_target = 0.0f;
    x->glide_counter = 0;
}

void sequencer_cv_stopped(t_module *m)
{
    ((t_sequencer_cv *)m)->cv_output = 0.0f;
}

// The ramp advances whether or not the pattern glides, so setting the flag in mid-step joins it at
// the point it has reached by then. Once the counter is 0, glide_current holds still.
void sequencer_cv_output(t_module *m, int i)
{
    t_sequencer_cv *x = (t_sequencer_cv *)m;
    if (x->glide_counter != 0)
    {
        --x->glide_counter;
        x->glide_current += x->glide_increment;
    }
    module_output(m, 4)[i] = x->patterns[x->transport.playing_pattern].trailer.glide != 0
                                 ? x->glide_current
                                 : x->cv_output;
}

void sequencer_cv_report_pattern(t_module *m)
{
    seq_report_range(m, CV_VALUE, CV_VALUE + SEQ_STEPS - 1);
    seq_report_range(m, SEQ_LOOP_BUTTON, SEQ_LOOP_BUTTON + SEQ_STEPS - 1);
    seq_report_range(m, CV_PLAY_LIGHT, CV_PLAY_LIGHT + SEQ_STEPS - 1);
    seq_report(m, CV_GLIDE);
}

void sequencer_cv_write_pattern(std::ostream &out, t_module *m, int pattern)
{
    seq_write_cv_pattern_line(out, &((t_sequencer_cv *)m)->patterns[pattern]);
}

// The engine passes -1 for a line that has no pattern to go to; the null target stands for that
// case.
void sequencer_cv_read_pattern(std::istream &in, t_module *m, int pattern)
{
    seq_read_cv_pattern_line(in,
                             pattern >= 0 ? &((t_sequencer_cv *)m)->patterns[pattern] : nullptr);
}

// Entries are matched to t_seq_hooks by position. With null pass hooks the engine falls back to
// seq_pattern_pass_start and seq_pattern_pass_end.
static const t_seq_hooks sequencer_cv_hooks = {sequencer_cv_transport,
                                               sequencer_cv_trailer,
                                               sequencer_cv_pulse,
                                               sequencer_cv_step_end,
                                               sequencer_cv_reset,
                                               sequencer_cv_stopped,
                                               sequencer_cv_output,
                                               sequencer_cv_report_pattern,
                                               1, // loop buttons
                                               0,
                                               sequencer_cv_write_pattern,
                                               sequencer_cv_read_pattern,
                                               nullptr, // pattern-mode passes
                                               nullptr,
                                               nullptr, // no songs
                                               0,
                                               0};

// A step is a quarter of a beat, 60 / tempo / 4 seconds, so 0.125 s at 120 BPM. seq_update_tempo
// keeps the tempo at 1 or more, which keeps the divisor above zero.
void sequencer_cv_update_glide_time(t_sequencer_cv *x)
{
    x->glide_time = 15.0f / x->transport.tempo;
}

static void sequencer_cv_tick(t_module *m)
{
    seq_run(m, &sequencer_cv_hooks, 1);
}

static void sequencer_cv_process(t_module *m, int n)
{
    seq_run(m, &sequencer_cv_hooks, n);
}

int sequencer_cv_set(t_module *m, const t_seq_hooks *h, int id, float v)
{
    t_sequencer_cv *x = (t_sequencer_cv *)m;
    t_cv_pattern *edited = &x->patterns[x->transport.edited_pattern];
    if (id == CV_SAMPLE_RATE)
    {
        x->transport.sample_rate = v;
        // The clock's half period is counted in samples: at 120 BPM it goes from 50 to 100 when
        // 48000 Hz becomes 96000 Hz.
        seq_update_tempo(&x->transport);
        sequencer_cv_update_glide_time(x);
    }
    else if (seq_set_common(m, h, id, v))
    {
        // seq_set_common has already recomputed the tempo that the glide time is derived from.
        if (id == SEQ_TEMPO_COARSE || id == SEQ_TEMPO_FINE)
            sequencer_cv_update_glide_time(x);
    }
    else if (id >= CV_VALUE && id < CV_VALUE + SEQ_STEPS)
        edited->steps[id - CV_VALUE] = seq_int(v);
    else if (id == CV_GLIDE)
        edited->trailer.glide = v > 0.0f ? 1 : 0;
    else
        return 1;
    return 0;
}

// Step values and the glide flag come from the edited pattern, not the playing one. Light states
// are not stored, so a query for one answers 0.
int sequencer_cv_get(t_module *m, const t_seq_hooks *h, int id, t_message *out)
{
    t_sequencer_cv *x = (t_sequencer_cv *)m;
    const t_cv_pattern *edited = &x->patterns[x->transport.edited_pattern];
    int value = 0;
    if (seq_get_common(m, h, id, &value))
    {
    }
    else if (id >= CV_PLAY_LIGHT && id < CV_PLAY_LIGHT + SEQ_STEPS)
        value = 0;
    else if (id >= CV_VALUE && id < CV_VALUE + SEQ_STEPS)
        value = edited->steps[id - CV_VALUE];
    else if (id == CV_GLIDE)
        value = edited->trailer.glide;
    else
        return 1;
    seq_answer(m, id, value, out);
    return 0;
}

static int sequencer_cv_set_parameter(t_module *m, t_message *message)
{
    return sequencer_cv_set(m, &sequencer_cv_hooks, message->id, seq_message_value(message));
}

static int sequencer_cv_get_parameter(t_module *m, int id, t_message *out)
{
    return sequencer_cv_get(m, &sequencer_cv_hooks, id, out);
}

static int sequencer_cv_save_state(t_module *m, std::ostream &out, const char *indent)
{
    seq_write_settings(out, indent, m, &sequencer_cv_hooks);
    return 0;
}

// Reads each pattern in a fixed order: the trailer's four numbers, the glide flag, then the step
// values. If the text ends early, the values read so far stay in the record.
bool sequencer_cv_read_positional_patterns(std::istream &in, t_sequencer_cv *x)
{
    for (int i = 0; i < SEQ_TEXT_PATTERNS; ++i)
    {
        t_cv_pattern *p = &x->patterns[i];
        if (!seq_read_positional_trailer(in, &p->trailer) || !seq_next_int(in, &p->trailer.glide))
            return false;
        for (int s = 0; s < SEQ_STEPS; ++s)
            if (!seq_next_int(in, &p->steps[s]))
                return false;
    }
    return true;
}

static bool sequencer_cv_read_positional(std::istream &in, t_module *m)
{
    t_sequencer_cv *x = (t_sequencer_cv *)m;
    return seq_read_positional_header(in, &x->transport) &&
           sequencer_cv_read_positional_patterns(in, x);
}

static int sequencer_cv_load_state(t_module *m, std::istream &in)
{
    seq_read_state(m, &sequencer_cv_hooks, in, sequencer_cv_read_positional, nullptr);
    // The text may have set a new tempo, so this has to follow the reading.
    sequencer_cv_update_glide_time((t_sequencer_cv *)m);
    seq_report_loaded(m, &sequencer_cv_hooks);
    return 0;
}

static int sequencer_cv_save_part(t_module *m, std::ostream &out, const char *, int kind)
{
    if (kind != SEQ_PATTERN)
        return 1;
    seq_write_pattern_part(out, m, &sequencer_cv_hooks);
    return 0;
}

// Loads over the playing pattern at once, without waiting for the pass to end; any other kind of
// part is refused with 1.
static int sequencer_cv_load_part(t_module *m, std::istream &in, int kind)
{
    if (kind != SEQ_PATTERN)
        return 1;
    seq_read_pattern_part(in, m, &sequencer_cv_hooks);
    sequencer_cv_report_pattern(m);
    return 0;
}

void sequencer_cv_init(t_sequencer_cv *x, float sample_rate)
{
    for (t_cv_pattern &p : x->patterns)
    {
        for (int &v : p.steps)
            v = 64;
        seq_pattern_trailer_init(&p.trailer);
    }
    seq_transport_init(&x->transport, sample_rate);
    x->glide_current = x->glide_target = x->glide_increment = x->cv_output = 0.0f;
    x->glide_counter = 0;
    // One step at the 120 BPM that seq_transport_init sets, 15 / 120, so the two must change
    // together.
    x->glide_time = 0.125f;
}

t_module *create_sequencer_cv(const char *text)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    // All three fields must be present; the width of 63 leaves room in name for the terminating
    // zero.
    if (text == nullptr || text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3)
        return nullptr;
    // The hooks cast a t_module pointer back to this record, which relies on module staying its
    // first member.
    t_sequencer_cv *x = (t_sequencer_cv *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, 3, 5); // the fifth output is never written
    sequencer_cv_init(x, sample_rate);
    x->module.tick = sequencer_cv_tick;
    x->module.process = sequencer_cv_process;
    x->module.set_parameter = sequencer_cv_set_parameter;
    x->module.get_parameter = sequencer_cv_get_parameter;
    x->module.save_state = sequencer_cv_save_state;
    x->module.load_state = sequencer_cv_load_state;
    x->module.save_part = sequencer_cv_save_part;
    x->module.load_part = sequencer_cv_load_part;
    module_set_names(&x->module, "sequencer_cv", name);
    return &x->module;
}
