/*
 * Runs the clock, transport and pattern order for sequencers that supply a t_seq_hooks table, and
 * reads and writes their settings as text. seq_run works sample by sample: it takes in the run and
 * reset inputs, makes or follows a clock, starts passes, advances the step and calls the hooks for
 * whatever the module itself has to do. The transport record, fetched through h->transport, is the
 * state shared by audio, messages and text. Most changes are requests: run changes wait for a
 * rising clock edge, and pattern, play mode and loop length wait for a pass boundary while the
 * transport runs.
 */
#include "modules/control/sequencer_engine.h"

#include "modular/QelGuiQueueWriter.h"
#include "modular/message.h"
#include "modular/signals.h"
#include "modular/state_pairs.h"
#include "modules/dsp/rand15.h"
#include "parameters/parameter_math.h"
#include "platform/text_scan.h"

#include <ctype.h>
#include <iomanip>
#include <istream>
#include <math.h>
#include <ostream>
#include <stdlib.h>
#include <string.h>
#include <utility>

// Counts the terminating zero, so a word read in one go has at most 127 characters.
#define WORD_SIZE 128

void seq_transport_init(t_seq_transport *t, float sample_rate)
{
    memset(t, 0, sizeof *t);
    t->sample_rate = sample_rate;
    t->half_period = sample_rate * 0.0010416667f; // 30 x rate / (120 x 240)
    t->tempo = t->coarse_tempo = 120.0f;
    // Makes the first pass in play mode 3 draw its order instead of using the zeroed array.
    t->redraw_order = 1;
}

// Combines both tempo settings: coarse 120 and fine 5 give 120.5 BPM. The clock runs at 240 pulses
// per beat and toggles twice per pulse, so at 48000 Hz and 120 BPM the half period is 48000 x 30 /
// (120 x 240) = 50 samples.
void seq_update_tempo(t_seq_transport *t)
{
    const float tempo = t->coarse_tempo + 0.1f * t->fine_tempo;
    // At or below 0 the half period would be infinite or negative and the clock would stop.
    t->tempo = tempo >= 1.0f ? tempo : 1.0f;
    t->half_period = t->sample_rate * 30.0f / (t->tempo * 240.0f);
}

// Names an id without a value, unlike seq_report_int, which sends the value along. Both stay
// silent until the module has a listener and its saved field is nonzero.
void seq_report(t_module *m, int id)
{
    if (m->saved != 0 && m->listener != nullptr)
        m->listener->writeQueryResult(m, id);
}

void seq_report_int(t_module *m, int id, int value)
{
    if (m->saved != 0 && m->listener != nullptr)
        m->listener->writeInt(m, id, value);
}

void seq_report_range(t_module *m, int first, int last)
{
    for (int id = first; id <= last; ++id)
        seq_report(m, id);
}

void seq_report_ids(t_module *m, std::initializer_list<int> ids)
{
    for (int id : ids)
        seq_report(m, id);
}

void seq_report_loaded(t_module *m, const t_seq_hooks *h)
{
    seq_report_ids(m, {SEQ_PLAY_PAUSE, SEQ_CLOCK_SOURCE, SEQ_TEMPO_COARSE, SEQ_TEMPO_FINE,
                       SEQ_SWING, SEQ_PLAY_MODE, SEQ_PATTERN, SEQ_ONCE});
    h->report_pattern(m);
}

// Draws each entry on its own, so a step can occur twice and another not at all. With last_step 7
// the entries lie in 0 to 7; last_step must not be -1, as the remainder would divide by zero. The
// length is noted so that a later change can be detected.
static void draw_order(t_seq_transport *t, t_pattern_trailer *p)
{
    for (int k = 0; k < SEQ_STEPS; ++k)
        t->random_order[k] = rand15() % (p->last_step + 1);
    p->shuffle_last_step = p->last_step;
    t->redraw_order = 0;
}

// An order drawn for a longer loop may name steps past the new end: one drawn for 16 steps can
// hold 12, which an 8-step loop must not play.
static void redraw_if_needed(t_seq_transport *t, t_pattern_trailer *p)
{
    if (t->redraw_order != 0 || p->last_step != p->shuffle_last_step)
        draw_order(t, p);
}

// Sets the step for a new pass according to the play mode. A mode outside 0 to 4 leaves the step
// where it is.
void seq_pass_start_step(t_module *m, const t_seq_hooks *h)
{
    t_seq_transport *t = h->transport(m);
    t_pattern_trailer *p = h->trailer(m, t->playing_pattern);
    switch (t->play_mode)
    {
        case 0:
        case 2:
            t->step = 0;
            break;
        case 1:
            t->step = p->next_last_step;
            break;
        case 3:
            redraw_if_needed(t, p);
            t->order_position = 0;
            t->step = t->random_order[0];
            break;
        case 4:
            t->random_counter = 0;
            t->step = rand15() % (p->last_step + 1);
            break;
        default:
            break;
    }
}

// Takes over the requested pattern and play mode, so a change made while running waits for the
// current pass to finish. Both must be in place before seq_pass_start_step, which reads the mode
// and the playing pattern's trailer.
void seq_pattern_pass_start(t_module *m, const t_seq_hooks *h)
{
    t_seq_transport *t = h->transport(m);
    t->pass_active = 1;
    if (t->playing_pattern != t->requested_pattern)
    {
        t->playing_pattern = t->requested_pattern;
        // Editing follows the playing pattern, except onto the spare, which is not open to edits.
        if (t->requested_pattern < SEQ_TEXT_PATTERNS)
            t->edited_pattern = t->requested_pattern;
        h->report_pattern(m);
    }
    t->play_mode = t->requested_play_mode;
    seq_pass_start_step(m, h);
}

// The reset happens on the next sample seq_run handles, but the stop itself waits for the next
// rising clock edge.
void seq_request_stop(t_module *m, t_seq_transport *t)
{
    t->reset_request = 1;
    t->pending_state = 0;
    t->change_pending = 1;
    seq_report_int(m, SEQ_PLAY_PAUSE, 0);
}

void seq_pattern_pass_end(t_module *m, const t_seq_hooks *h)
{
    t_seq_transport *t = h->transport(m);
    if (t->once == 1)
        seq_request_stop(m, t);
}

// Ends a pass. With take_last the loop length chosen during the pass becomes the active one, so a
// loop button does not cut a running pass short. Play mode 1 passes false and reads next_last_step
// directly. Clearing pass_active makes seq_run start a new pass on the next sample.
static void end_pass(t_module *m, const t_seq_hooks *h, t_seq_transport *t, t_pattern_trailer *p,
                     bool take_last)
{
    if (take_last)
        p->last_step = p->next_last_step;
    t->pass_active = 0;
    if (h->pass_end != nullptr)
        h->pass_end(m, h);
    else
        seq_pattern_pass_end(m, h);
}

// Moves to the next step in the current play mode and ends the pass where the mode wraps around.
static void advance(t_module *m, const t_seq_hooks *h, t_seq_transport *t)
{
    t_pattern_trailer *p = h->trailer(m, t->playing_pattern);
    switch (t->play_mode)
    {
        case 0:
            // With last_step 7, step 7 is followed by 8 > 7, so the step returns to 0 and the pass
            // ends.
            if (++t->step > p->last_step)
            {
                t->step = 0;
                end_pass(m, h, t, p, true);
            }
            break;
        case 1:
            if (--t->step < 0)
            {
                t->step = p->next_last_step;
                end_pass(m, h, t, p, false);
            }
            break;
        case 2:
            // With last_step 3 a pass plays 0 1 2 3 3 2 1 0. The bottom step also sounds twice in
            // a row, as the end of one pass and the start of the next.
            if (t->pendulum_down == 0)
            {
                if (t->step + 1 > p->last_step)
                    t->pendulum_down = 1; // the top step plays twice
                else
                    ++t->step;
            }
            else if (t->step - 1 < 0)
            {
                t->step = 0;
                t->pendulum_down = 0;
                end_pass(m, h, t, p, true);
            }
            else
                --t->step;
            break;
        case 3:
            // The check must come before the array is read, as the loop length may have changed
            // since the order was drawn.
            redraw_if_needed(t, p);
            t->step = t->random_order[t->order_position];
            if (++t->order_position > p->last_step)
            {
                t->order_position = 0;
                end_pass(m, h, t, p, true);
            }
            break;
        case 4:
            // Each step is drawn afresh; random_counter has no say in which one and only decides
            // when the pass ends.
            t->step = rand15() % (p->last_step + 1);
            if (t->random_counter > p->last_step)
            {
                t->random_counter = 1;
                end_pass(m, h, t, p, true);
            }
            else
                ++t->random_counter;
            break;
        default:
            break;
    }
}

// The pulse hook sees the pulse number before it is raised. On the last pulse of a step, step_end
// runs while the step number is still the old one; clearing step_started then makes seq_run
// advance on the next sample.
static void clock_pulse(t_module *m, const t_seq_hooks *h, t_seq_transport *t)
{
    h->pulse(m);
    if (t->pulse < SEQ_PULSES_PER_STEP - 1)
        ++t->pulse;
    else
    {
        t->pulse = 0;
        t->step_started = 0;
        h->step_end(m);
    }
}

// The order inside the loop matters: requests are taken first, then the clock, then the run state,
// and the outputs are written last so that they show this sample's result.
void seq_run(t_module *m, const t_seq_hooks *h, int n)
{
    t_seq_transport *t = h->transport(m);
    const float *clock_in = module_input(m, 1);
    const float *run_in = module_input(m, 2);
    const float *reset_in = module_input(m, 3);
    float *clock_out = module_output(m, 1);
    float *run_out = module_output(m, 2);
    float *reset_out = module_output(m, 3);
    for (int i = 0; i < n; ++i)
    {
        const uint8_t run = run_in[i] >= 0.1f ? 1 : 0;
        const uint8_t reset = reset_in[i] >= 0.1f ? 1 : 0;
        // Acts on the rising edge, so a reset input that stays high resets once.
        if (t->reset_request == 0 && reset != 0 && t->previous_reset_level == 0)
            t->reset_request = 1;
        // The input acts when it changes, not by its level, so a play message can start the
        // sequencer while the input stays low. A change that is already waiting is not
        // overwritten.
        if (t->change_pending == 0 && run != t->previous_run_level)
        {
            t->change_pending = 1;
            t->pending_state = run;
            seq_report_int(m, SEQ_PLAY_PAUSE, run);
        }
        if (t->reset_request != 0)
        {
            // The hook must run before the step is cleared, since a module may need the old step
            // to switch its light off.
            h->reset(m);
            t->pulse = 0;
            t->pass_active = 0;
            t->step = 0;
            // The reset output is high for the one sample that handles the request.
            t->reset_output = 1.0f;
            t->reset_request = 0;
        }
        else
            t->reset_output = 0.0f;
        // Source 0 is the internal clock and 1 the clock input; with any other value clock_level
        // stays as it was.
        if (t->clock_source == 0)
        {
            t->clock_phase += 1.0f;
            if (t->clock_phase > t->half_period)
            {
                t->clock_level = t->clock_level != 0 ? 0 : 1;
                // Subtracting instead of clearing keeps the fraction, so the tempo does not drift:
                // a half period of 50.5 samples alternates between 50 and 51.
                t->clock_phase -= t->half_period;
            }
        }
        else if (t->clock_source == 1)
            t->clock_level = clock_in[i] >= 0.1f ? 1 : 0;
        if (t->clock_level != 0)
        {
            t->clock_output = 1.0f;
            // A waiting start or stop takes effect on a rising clock edge. With an external clock
            // that has stopped, it goes on waiting.
            if (t->change_pending != 0 && t->previous_clock_level == 0)
            {
                t->state = t->pending_state;
                t->change_pending = 0;
            }
        }
        else
            t->clock_output = 0.0f;
        if (t->state == 0)
        {
            h->stopped(m);
            t->run_output = 0.0f;
        }
        else if (t->state == 1)
        {
            t->run_output = 1.0f;
            // Comes before the advance, because the pass start sets the pattern and play mode that
            // advance() works with.
            if (t->pass_active == 0)
            {
                if (h->pass_start != nullptr)
                    h->pass_start(m, h);
                else
                    seq_pattern_pass_start(m, h);
            }
            // step_started is cleared at the last pulse of a step, so the step moves once per step
            // and not once per sample.
            if (t->step_started == 0)
            {
                t->step_started = 1;
                advance(m, h, t);
            }
            // edge_state lets one pulse through for each high phase of the clock. The edge that
            // starts the transport also gives a pulse, as state has been set further up in the
            // same sample.
            if (t->clock_level == 0)
                t->edge_state = 0;
            else if (t->edge_state == 0)
            {
                t->edge_state = 1;
                clock_pulse(m, h, t);
            }
        }
        clock_out[i] = t->clock_output;
        run_out[i] = t->run_output;
        reset_out[i] = t->reset_output;
        h->output(m, i);
        // Saved at the very end, because the edge tests above compare against the sample before.
        t->previous_clock_level = t->clock_level;
        t->previous_run_level = run;
        t->previous_reset_level = reset;
    }
}

// Integer and float messages come out alike as a float; any other kind reads as 0.
float seq_message_value(const t_message *message)
{
    if (message->kind == MESSAGE_MIDI_INT)
        return (float)message->value.i;
    if (message->kind == MESSAGE_MIDI_FLOAT)
        return message->value.f;
    return 0.0f;
}

int seq_int(float value)
{
    return parameter_math::truncToInt(value);
}

// A value of 1 makes s the last step, so button 7 gives a loop of 8 steps; any other value
// restores the full pattern. The choice goes to next_last_step and becomes active when the pass
// ends.
static void loop_button(t_module *m, const t_seq_hooks *h, int s, float value)
{
    t_seq_transport *t = h->transport(m);
    t_pattern_trailer *p = h->trailer(m, t->edited_pattern);
    if (value == 1.0f)
    {
        p->next_last_step = s;
        // Switches off the previously chosen button, so this has to come before loop_id is
        // replaced.
        seq_report_int(m, p->loop_id, 0);
        p->loop_id = SEQ_LOOP_BUTTON + s;
    }
    else
    {
        p->next_last_step = SEQ_STEPS - 1;
        p->loop_id = SEQ_NO_LOOP_BUTTON;
        if (h->loop_off_reports_127 != 0)
            seq_report_int(m, SEQ_NO_LOOP_BUTTON, 1);
    }
    // While stopped no pass end is coming, so the new length is applied at once.
    if (t->state == 0)
    {
        p->last_step = p->next_last_step;
        h->report_pattern(m);
    }
}

// Returns true if the id is a common one, even when the value is ignored; false hands the id back
// to the module. Settings are written to the transport, and loop buttons to the edited pattern's
// trailer.
bool seq_set_common(t_module *m, const t_seq_hooks *h, int id, float value)
{
    t_seq_transport *t = h->transport(m);
    switch (id)
    {
        case SEQ_PLAY_PAUSE:
            // Leaves only a request, which seq_run carries out on a rising clock edge.
            t->pending_state = seq_int(value) != 0 ? 1 : 0;
            t->change_pending = 1;
            return true;
        case SEQ_STOP:
            // Other values, such as a 0 sent when a button is let go, do nothing.
            if (value == 1.0f)
                seq_request_stop(m, t);
            return true;
        case SEQ_TEMPO_COARSE:
            // Message values count from 0 while tempos count from 1, so 119 means 120 BPM.
            t->coarse_tempo = value + 1.0f;
            seq_update_tempo(t);
            return true;
        case SEQ_TEMPO_FINE:
            t->fine_tempo = value;
            seq_update_tempo(t);
            return true;
        case SEQ_SWING:
            // The factor is 1 / 254, so 127 gives a swing of 0.5, half a step.
            t->swing = value * 0.003937008f;
            return true;
        case SEQ_PLAY_MODE:
            t->requested_play_mode = seq_int(value);
            if (t->state == 0)
                t->play_mode = t->requested_play_mode;
            return true;
        case SEQ_REDRAW:
            if (value != 0.0f)
                t->redraw_order = 1;
            return true;
        case SEQ_CLOCK_SOURCE:
            t->clock_source = seq_int(value);
            return true;
        case SEQ_ONCE:
            t->once = value > 0.0f ? 1 : 0;
            return true;
        case SEQ_PATTERN:
        {
            // Only the patterns the texts carry; the spare is never edited.
            const int pattern = seq_int(value);
            if (pattern < 0 || pattern >= SEQ_TEXT_PATTERNS)
                return true;
            t->requested_pattern = pattern;
            // While stopped there is no pass to wait for, so the pattern changes at once for
            // playing and editing. While running, seq_pattern_pass_start does this.
            if (t->state == 0)
            {
                t->playing_pattern = t->edited_pattern = pattern;
                h->report_pattern(m);
            }
            return true;
        }
        default:
            break;
    }
    if (h->loop_buttons != 0 && id >= SEQ_LOOP_BUTTON && id < SEQ_LOOP_BUTTON + SEQ_STEPS)
    {
        loop_button(m, h, id - SEQ_LOOP_BUTTON, value);
        return true;
    }
    return false;
}

// Reverses the scalings of seq_set_common. The pattern and play mode answered are those in effect,
// not ones still waiting for the next pass.
bool seq_get_common(t_module *m, const t_seq_hooks *h, int id, int *value)
{
    const t_seq_transport *t = h->transport(m);
    switch (id)
    {
        case SEQ_PLAY_PAUSE:
        case SEQ_STOP:
            *value = t->state;
            return true;
        case SEQ_TEMPO_COARSE:
            *value = parameter_math::truncToInt((double)t->coarse_tempo - 1.0);
            return true;
        case SEQ_TEMPO_FINE:
            *value = seq_int(t->fine_tempo);
            return true;
        case SEQ_SWING:
            *value = seq_int(t->swing * 254.0f);
            return true;
        case SEQ_PLAY_MODE:
            *value = t->play_mode;
            return true;
        case SEQ_CLOCK_SOURCE:
            *value = t->clock_source;
            return true;
        case SEQ_ONCE:
            *value = t->once;
            return true;
        case SEQ_PATTERN:
            *value = t->playing_pattern;
            return true;
        default:
            break;
    }
    // The answer is 1 for the active last step alone. A length chosen while running shows up here
    // once the pass has ended.
    if (h->loop_buttons != 0 && id >= SEQ_LOOP_BUTTON && id < SEQ_LOOP_BUTTON + SEQ_STEPS)
    {
        *value = id - SEQ_LOOP_BUTTON == h->trailer(m, t->edited_pattern)->last_step ? 1 : 0;
        return true;
    }
    return false;
}

void seq_answer(t_module *m, int id, int value, t_message *out)
{
    out->kind = MESSAGE_MIDI_INT;
    out->id = id;
    out->module = m->index;
    out->value.i = value;
}

static void write_key(std::ostream &out, const char *indent, const char *key)
{
    // Padding to 18 columns also supplies the blank between key and value; a key of 18 characters
    // or more would run into its value.
    out << indent << text_format("%-18s", key);
}

// Writes one key and value per line and then the pattern lines. The combined tempo is left out,
// since loading works it out again from the coarse and fine parts.
void seq_write_settings(std::ostream &out, const char *indent, t_module *m, const t_seq_hooks *h)
{
    const t_seq_transport *t = h->transport(m);
    const struct
    {
        const char *key;
        int value;
    } ints[] = {{"current_state", t->state}, {"clock_source", t->clock_source}};
    for (const auto &line : ints)
    {
        write_key(out, indent, line.key);
        out << text_format("%d", line.value) << '\n';
    }
    for (const auto &line :
         {std::make_pair("tempo_coarse", t->coarse_tempo),
          std::make_pair("tempo_fine", t->fine_tempo), std::make_pair("swing", t->swing)})
    {
        write_key(out, indent, line.first);
        out << text_format("%g", (double)line.second) << '\n';
    }
    // "patterns" must stay last, because its reader takes the lines that follow as pattern data.
    const struct
    {
        const char *key;
        int value;
    } rest[] = {{"play_mode", t->play_mode},
                {"current_pattern", t->playing_pattern},
                {"get_pattern", t->edited_pattern},
                {"once", t->once},
                {"patterns", SEQ_TEXT_PATTERNS}};
    for (const auto &line : rest)
    {
        write_key(out, indent, line.key);
        out << text_format("%d", line.value) << '\n';
    }
    for (int i = 0; i < SEQ_TEXT_PATTERNS; ++i)
        h->write_pattern(out, m, i);
}

// Leading decimal digits, saturating; anything else reads 0.
int seq_parse_int(const char *text)
{
    // Where long has 64 bits the two tests below do the limiting; where it has 32, strtol has
    // already stopped at the same bounds.
    const long v = strtol(text, nullptr, 10);
    if (v > 2147483647L)
        return 2147483647;
    if (v < -2147483647L - 1)
        return -2147483647 - 1;
    return (int)v;
}

int seq_clamp(int v, int low, int high)
{
    return v < low ? low : (v > high ? high : v);
}

// Applies one key and value, and returns false for a key it does not know so that the caller can
// try its own. Pattern numbers are clamped because they index the pattern array.
bool seq_read_setting(t_module *m, const t_seq_hooks *h, const char *key, const char *value,
                      std::istream &in)
{
    t_seq_transport *t = h->transport(m);
    if (strcmp(key, "current_state") == 0)
        t->state = seq_parse_int(value);
    else if (strcmp(key, "clock_source") == 0)
        t->clock_source = seq_parse_int(value);
    else if (strcmp(key, "get_pattern") == 0)
        t->edited_pattern = seq_clamp(seq_parse_int(value), 0, SEQ_TEXT_PATTERNS - 1);
    else if (strcmp(key, "once") == 0)
        t->once = seq_parse_int(value);
    else if (strcmp(key, "play_mode") == 0)
        t->play_mode = t->requested_play_mode = seq_parse_int(value);
    else if (strcmp(key, "current_pattern") == 0)
        t->playing_pattern = t->requested_pattern =
            seq_clamp(seq_parse_int(value), 0, SEQ_SPARE_PATTERN);
    else if (strcmp(key, "tempo_coarse") == 0 || strcmp(key, "tempo_fine") == 0)
    {
        // Character 6 is the first letter after "tempo_", which tells the two keys apart.
        float *target = key[6] == 'c' ? &t->coarse_tempo : &t->fine_tempo;
        state_value_float(value, target);
        // Run after either key, so the two may come in any order.
        seq_update_tempo(t);
    }
    else if (strcmp(key, "swing") == 0)
        state_value_float(value, &t->swing);
    else if (strcmp(key, "patterns") == 0)
    {
        const int count = seq_parse_int(value);
        // Lines past the 32 patterns are read and dropped; a count above the lines there are
        // stops at the block's closing brace, which is left for the block's reader.
        for (int i = 0; i < count && in; ++i)
        {
            in >> std::ws;
            if (in.peek() == '}')
                break;
            // The index -1 tells the module to read the line and drop it.
            h->read_pattern(in, m, i < SEQ_TEXT_PATTERNS ? i : -1);
        }
    }
    else
        return false;
    return true;
}

// Reads one word, and returns false at the end of the stream or at a closing brace, which is
// consumed. The width applies to a single extraction, so it is set on each call; a longer word is
// split, with the rest left for the next read.
static bool next_word(std::istream &in, char *word)
{
    if (!(in >> std::setw(WORD_SIZE) >> word))
        return false;
    return strcmp(word, "}") != 0;
}

// A word that is not a number counts as 0. At the end of the block the target keeps its old value.
bool seq_next_int(std::istream &in, int *value)
{
    char word[WORD_SIZE];
    if (!next_word(in, word))
        return false;
    *value = seq_parse_int(word);
    return true;
}

// Text without a number gives 0, while an infinite or NaN value leaves the target unchanged; both
// still count as read.
bool seq_next_float(std::istream &in, float *value)
{
    char word[WORD_SIZE];
    if (!next_word(in, word))
        return false;
    float v = 0.0f;
    char *end = nullptr;
    v = text_to_float(word, &end);
    if (end == word)
        *value = 0.0f;
    else if (isfinite(v))
        *value = v;
    return true;
}

// Tells the two text forms apart by the first character after white space: the positional form
// starts with a digit, the other with a key. At the end of the stream peek gives EOF, which
// isdigit accepts and answers with 0.
bool seq_positional(std::istream &in)
{
    in >> std::ws;
    return isdigit(in.peek()) != 0;
}

// Reads the settings by position, so the order of these calls is the format. The pitch display
// pair and the song number are read only if the caller passes a target for them.
bool seq_read_positional_header(std::istream &in, t_seq_transport *t, int *pitch_display, int *song)
{
    int play_mode = 0, pattern = 0, edited = 0, ignored = 0;
    if (!seq_next_int(in, &t->state) || !seq_next_int(in, &t->clock_source) ||
        !seq_next_float(in, &t->coarse_tempo) || !seq_next_float(in, &t->fine_tempo))
        return false;
    // Done as soon as both parts are known, so the clock matches them even if the text ends
    // further on.
    seq_update_tempo(t);
    if (!seq_next_float(in, &t->swing) || !seq_next_int(in, &play_mode) ||
        !seq_next_int(in, &pattern) || !seq_next_int(in, &edited))
        return false;
    if (pitch_display != nullptr &&
        (!seq_next_int(in, pitch_display) || !seq_next_int(in, &ignored)))
        return false;
    if (song != nullptr && !seq_next_int(in, song))
        return false;
    if (!seq_next_int(in, &t->once))
        return false;
    // Play mode and pattern numbers are stored only after the whole header was read, with the
    // patterns clamped to valid indices.
    t->play_mode = t->requested_play_mode = play_mode;
    t->playing_pattern = t->requested_pattern = seq_clamp(pattern, 0, SEQ_SPARE_PATTERN);
    t->edited_pattern = seq_clamp(edited, 0, SEQ_TEXT_PATTERNS - 1);
    return true;
}

// Reads all four numbers before storing any, so a text that ends early leaves the trailer as it
// was.
bool seq_read_positional_trailer(std::istream &in, t_pattern_trailer *p)
{
    int next = 0, last = 0, loop = 0, shuffle = 0;
    if (!seq_next_int(in, &next) || !seq_next_int(in, &last) || !seq_next_int(in, &loop) ||
        !seq_next_int(in, &shuffle))
        return false;
    // Steps outside the pattern would index past it, and a last step of -1 divides by zero.
    p->next_last_step = seq_clamp_step(next);
    p->last_step = seq_clamp_step(last);
    p->loop_id = loop;
    p->shuffle_last_step = seq_clamp_step(shuffle);
    return true;
}

// Reads on to the first closing brace or the end of the stream and takes the brace with it.
void seq_skip_block(std::istream &in)
{
    char word[WORD_SIZE];
    while (next_word(in, word))
    {
    }
}

void seq_read_state(t_module *m, const t_seq_hooks *h, std::istream &in,
                    bool (*read_positional)(std::istream &in, t_module *m),
                    bool (*read_key)(t_module *m, const t_seq_hooks *h, const char *key,
                                     const char *value, std::istream &in))
{
    if (seq_positional(in))
    {
        // Repeated until it returns false, which takes the closing brace off the stream: after a
        // complete block, the next call meets the brace as its first word and changes nothing.
        while (read_positional(in, m))
        {
        }
        return;
    }
    char key[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    while (state_read_pair(in, key, value))
        if (!seq_read_setting(m, h, key, value, in) && read_key != nullptr)
            read_key(m, h, key, value, in);
}

// Writes the pattern line alone, without any of the transport settings.
void seq_write_pattern_part(std::ostream &out, t_module *m, const t_seq_hooks *h)
{
    h->write_pattern(out, m, h->transport(m)->playing_pattern);
}

void seq_read_pattern_part(std::istream &in, t_module *m, const t_seq_hooks *h)
{
    const int playing = h->transport(m)->playing_pattern;
    // If the spare is playing, the line is read but dropped, so the spare keeps its contents.
    h->read_pattern(in, m, playing < SEQ_TEXT_PATTERNS ? playing : -1);
}
