// The multi sequencer: 16-step note patterns with fine tuning, velocity, delay, gate and slide,
// chained by songs, imitating a keyboard (gate, pitch, velocity) plus a slide gate.
#include "modules/control/sequencer.h"

#include "modular/message.h"
#include "modular/signals.h"
#include "modular/state_pairs.h"
#include "modules/control/creators.h"
#include "modules/control/sequencer_engine.h"
#include "modules/control/sequencer_gate.h"
#include "modules/control/sequencer_song_layer.h"
#include "platform/text_scan.h"

#include <istream>
#include <ostream>
#include <stdlib.h>
#include <string.h>

// Each step group starts at a multiple of 16, so the low four bits of an id are the step and the
// rest is the kind: 37 is the velocity of step 5. New groups must keep that alignment.
enum
{
    MULTI_PITCH_DISPLAY = 12,
    MULTI_PITCH = 16, // + step: note, fine and the display flag in one value
    MULTI_VELOCITY = 32,
    MULTI_DELAY = 48,
    MULTI_SLIDE = 80,
    MULTI_GATE = 96
};

typedef struct t_sequencer
{
    t_module module;
    // The transport picks the playing and the edited pattern separately, so one pattern can be
    // edited while another sounds.
    t_seq_pattern patterns[SEQ_PATTERNS];
    t_seq_song_layer songs;
    t_seq_transport transport;
    int pitch_display; // 0 or 1, carried in the pitch messages
    t_seq_gate gate;
    // Note 72 with fine 63 gives 72 / 12 - 5 = 1 V. Fine 63 is the neutral middle, and each step
    // from it is one cent.
    float pitch_output; // volts, 0 at note 60
    float velocity_output;
    float slide_output;
} t_sequencer;

// Reports six values for each step, for use when many may have changed at once, as after a reset
// or a load.
void sequencer_notify_part_parameters(t_module *m)
{
    const int ids[] = {MULTI_PITCH, MULTI_VELOCITY, MULTI_DELAY,
                       MULTI_SLIDE, MULTI_GATE,     SEQ_LOOP_BUTTON};
    for (int s = 0; s < SEQ_STEPS; ++s)
        for (int id : ids)
            seq_report(m, id + s);
}

static t_seq_transport *sequencer_transport(t_module *m)
{
    return &((t_sequencer *)m)->transport;
}

static t_pattern_trailer *sequencer_trailer(t_module *m, int pattern)
{
    return &((t_sequencer *)m)->patterns[pattern].trailer;
}

static t_seq_song_layer *sequencer_songs(t_module *m)
{
    return &((t_sequencer *)m)->songs;
}

// Reads the edited pattern, which need not be the playing one. Only exactly 1 counts as open,
// since any whole number can be stored.
static int edited_gate(const t_sequencer *x, int step)
{
    return x->patterns[x->transport.edited_pattern].steps[step].gate == 1 ? 1 : 0;
}

static void sequencer_pulse(t_module *m)
{
    t_sequencer *x = (t_sequencer *)m;
    const t_seq_transport *t = &x->transport;
    const t_seq_step &s = x->patterns[t->playing_pattern].steps[t->step];
    // Stands before the early return so that the gate is counted on each pulse, not just on the
    // one that triggers the step.
    seq_gate_count(&x->gate);
    // The step's delay decides which pulse of the step triggers it; the other pulses end here.
    if (t->pulse != seq_trigger_point(t, s.delay))
        return;
    // A step without a gate leaves pitch, velocity and slide at the values of the last step that
    // played.
    if (s.gate == 1)
    {
        // Half a step, a whole one when the note slides into the next.
        seq_gate_fire_for(&x->gate, 1, s.slide == 0 ? 30.0f : 60.0f);
        // (note - 60) / 12 + (fine - 63) / 1200 volts.
        x->pitch_output =
            ((float)s.fine * 0.00083333335f - 0.0525f) + ((float)s.note * 0.083333336f - 5.0f);
        x->velocity_output = s.velocity;
        x->slide_output = (float)s.slide;
    }
    // The gate button blinks while its step plays.
    seq_report_int(m, MULTI_GATE + t->step, 1 - edited_gate(x, t->step));
}

// Ends the blink: the pulse reported the button inverted, and this reports its real state again.
static void sequencer_step_end(t_module *m)
{
    t_sequencer *x = (t_sequencer *)m;
    seq_report_int(m, MULTI_GATE + x->transport.step, edited_gate(x, x->transport.step));
}

// Clears the gate and the slide but keeps pitch and velocity, unlike the stop below, which brings
// the four outputs to 0.
static void sequencer_reset(t_module *m)
{
    t_sequencer *x = (t_sequencer *)m;
    seq_gate_clear(&x->gate);
    x->slide_output = 0.0f;
    seq_song_rewind(m, &x->songs);
    sequencer_notify_part_parameters(m);
}

static void sequencer_stopped(t_module *m)
{
    t_sequencer *x = (t_sequencer *)m;
    x->gate.output = x->pitch_output = x->velocity_output = x->slide_output = 0.0f;
}

// Fills outputs 4 to 7 of the seven; the first three are not written here.
static void sequencer_output(t_module *m, int i)
{
    t_sequencer *x = (t_sequencer *)m;
    module_output(m, 4)[i] = x->gate.output;
    module_output(m, 5)[i] = x->pitch_output;
    module_output(m, 6)[i] = x->velocity_output;
    module_output(m, 7)[i] = x->slide_output;
}

static void sequencer_write_pattern(std::ostream &out, t_module *m, int pattern)
{
    seq_write_pattern_line(out, &((t_sequencer *)m)->patterns[pattern]);
}

// A negative number stands for no pattern, so null is passed instead of an address before the
// array.
static void sequencer_read_pattern(std::istream &in, t_module *m, int pattern)
{
    seq_read_pattern_line(in, pattern >= 0 ? &((t_sequencer *)m)->patterns[pattern] : nullptr);
}

// Filled by position, so the order must follow t_seq_hooks. Pulse, step end, reset and stop have
// the same signature, and swapping two of them would still compile.
static const t_seq_hooks sequencer_hooks = {sequencer_transport,
                                            sequencer_trailer,
                                            sequencer_pulse,
                                            sequencer_step_end,
                                            sequencer_reset,
                                            sequencer_stopped,
                                            sequencer_output,
                                            sequencer_notify_part_parameters,
                                            1, // loop buttons
                                            1,
                                            sequencer_write_pattern,
                                            sequencer_read_pattern,
                                            seq_song_pass_start,
                                            seq_song_pass_end,
                                            sequencer_songs,
                                            0, // a row's play mode is only the one in force
                                            0};

static void sequencer_tick(t_module *m)
{
    seq_run(m, &sequencer_hooks, 1);
}

static void sequencer_process(t_module *m, int n)
{
    seq_run(m, &sequencer_hooks, n);
}

// Returns 1 for an id that is not settable here. The common ids are handled first and do not reach
// the step code. Step values go to the edited pattern.
static int sequencer_set(t_module *m, const t_seq_hooks *h, int id, float v)
{
    t_sequencer *x = (t_sequencer *)m;
    if (seq_set_common(m, h, id, v))
        return 0;
    if (id == MULTI_PITCH_DISPLAY)
    {
        x->pitch_display = seq_int(v);
        // The display flag travels inside each pitch value, so changing it alters the value of all
        // 16 steps.
        seq_report_range(m, MULTI_PITCH, MULTI_PITCH + SEQ_STEPS - 1);
        return 0;
    }
    // Ids 64 to 79 lie between the delay and slide groups and belong to no step field, so they are
    // turned away with the rest.
    if (id < MULTI_PITCH || id >= MULTI_GATE + SEQ_STEPS || (id >= 64 && id < MULTI_SLIDE))
        return 1;
    t_seq_step &s = x->patterns[x->transport.edited_pattern].steps[id & 15];
    const int i = seq_int(v);
    switch (id & ~15)
    {
        case MULTI_PITCH:
            // Seven bits of note, seven of fine and one display flag: 24508 is 16384 + 63 * 128 +
            // 60, that is flag 1, fine 63 and note 60.
            s.note = i & 127;
            s.fine = i >> 7 & 127;
            // There is one flag for the whole sequencer, so a pitch message for a single step
            // changes it for the others too.
            x->pitch_display = i >> 14 & 1;
            break;
        case MULTI_VELOCITY:
            // Scales by 1/127, so 127 becomes full velocity and 100 becomes the 0.7874 that new
            // steps start with.
            s.velocity = v * 0.007874016f;
            break;
        case MULTI_DELAY:
            // Scales by 1/128, so 64 is half and even 127 stays below 1.
            s.delay = v * 0.0078125f;
            break;
        case MULTI_SLIDE:
            s.slide = i;
            break;
        // Only the gate group can arrive here, since the range check has excluded the other ids.
        default:
            s.gate = i;
            break;
    }
    return 0;
}

static int sequencer_get(t_module *m, const t_seq_hooks *h, int id, t_message *out)
{
    t_sequencer *x = (t_sequencer *)m;
    int value = 0;
    // The common code has already filled in the value, so this branch has nothing left to do but
    // go on to the answer.
    if (seq_get_common(m, h, id, &value))
    {
    }
    else if (id == MULTI_PITCH_DISPLAY)
        value = x->pitch_display;
    else if (id < MULTI_PITCH || id >= MULTI_GATE + SEQ_STEPS || (id >= 64 && id < MULTI_SLIDE))
        return 1;
    else
    {
        const t_seq_step &s = x->patterns[x->transport.edited_pattern].steps[id & 15];
        switch (id & ~15)
        {
            case MULTI_PITCH:
                // Unsigned, so that loaded values beyond the fields cannot overflow.
                value = x->pitch_display * 16384 +
                        (int)(((unsigned)s.fine * 128u + (unsigned)s.note) & 16383u);
                break;
            case MULTI_VELOCITY:
                value = seq_int(s.velocity * 127.0f);
                break;
            case MULTI_DELAY:
                value = seq_int(s.delay * 128.0f);
                break;
            case MULTI_SLIDE:
                value = s.slide;
                break;
            default:
                value = s.gate;
                break;
        }
    }
    seq_answer(m, id, value, out);
    return 0;
}

static int sequencer_set_parameter(t_module *m, t_message *message)
{
    return seq_song_set_parameter(m, &sequencer_hooks, message, sequencer_set);
}

static int sequencer_get_parameter(t_module *m, int id, t_message *out)
{
    return seq_song_get_parameter(m, &sequencer_hooks, id, out, sequencer_get);
}

static int sequencer_save_state(t_module *m, std::ostream &out, const char *indent)
{
    state_write_int(out, indent, "pitch_display     ", ((t_sequencer *)m)->pitch_display);
    seq_song_write_state(out, indent, m, &sequencer_hooks);
    return 0;
}

// Takes the one key that this module writes itself and leaves the others to the song layer. The
// mask keeps the flag to one bit, as the packed pitch value needs.
static bool sequencer_read_key(t_module *m, const t_seq_hooks *h, const char *key,
                               const char *value, std::istream &in)
{
    if (strcmp(key, "pitch_display") != 0)
        return seq_song_read_key(m, h, key, value, in);
    ((t_sequencer *)m)->pitch_display = seq_parse_int(value) & 1;
    return true;
}

static bool sequencer_read_positional(std::istream &in, t_module *m)
{
    t_sequencer *x = (t_sequencer *)m;
    // The present values serve as defaults and are written back even if the header fails, so what
    // could not be read keeps its old setting.
    int song = x->songs.playing_song, display = x->pitch_display;
    const bool header = seq_read_positional_header(in, &x->transport, &display, &song);
    // The number comes from text, so it is brought into the range of existing songs before it is
    // stored.
    x->songs.playing_song = seq_clamp(song, 0, SEQ_SONGS - 1);
    x->pitch_display = display & 1;
    if (!header)
        return false;
    for (int i = 0; i < SEQ_TEXT_PATTERNS; ++i)
    {
        t_seq_pattern *p = &x->patterns[i];
        if (!seq_read_positional_trailer(in, &p->trailer))
            return false;
        // The order of these reads is the text format and differs from the field order used for
        // new steps. Values are stored unchecked, and a failure midway keeps the steps read so
        // far.
        for (t_seq_step &s : p->steps)
            if (!seq_next_int(in, &s.gate) || !seq_next_int(in, &s.note) ||
                !seq_next_int(in, &s.fine) || !seq_next_float(in, &s.delay) ||
                !seq_next_int(in, &s.slide) || !seq_next_float(in, &s.velocity))
                return false;
    }
    return seq_song_read_positional(in, &x->songs);
}

static int sequencer_load_state(t_module *m, std::istream &in)
{
    seq_read_state(m, &sequencer_hooks, in, sequencer_read_positional, sequencer_read_key);
    // Reports follow the reading so that the listener gets the loaded values. The return value is
    // 0 however the reading went.
    seq_report_ids(m, {SEQ_PLAY_PAUSE, SEQ_CLOCK_SOURCE, SEQ_TEMPO_COARSE, SEQ_TEMPO_FINE,
                       SEQ_SWING, SEQ_PLAY_MODE, MULTI_PITCH_DISPLAY, SEQ_PATTERN, SONG_SELECT,
                       SONG_MODE, SEQ_ONCE});
    sequencer_notify_part_parameters(m);
    seq_song_refresh_window(m);
    return 0;
}

static int sequencer_save_part(t_module *m, std::ostream &out, const char *indent, int kind)
{
    return seq_song_save_part(m, &sequencer_hooks, out, indent, kind);
}

static int sequencer_load_part(t_module *m, std::istream &in, int kind)
{
    // A failed part load returns before any report. After a success only the affected side is
    // refreshed: the step values for a pattern, the song window for other kinds.
    if (seq_song_load_part(m, &sequencer_hooks, in, kind) != 0)
        return 1;
    if (kind == SEQ_PATTERN)
        sequencer_notify_part_parameters(m);
    else
        seq_song_refresh_window(m);
    return 0;
}

t_module *create_sequencer(const char *text)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    // All three fields must be present, though the buffer size is not used afterwards.
    if (text == nullptr || text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3)
        return nullptr;
    t_sequencer *x = (t_sequencer *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, 3, 7);
    for (t_seq_pattern &p : x->patterns)
    {
        // Note 60 with neutral fine tuning gives 0 V. The gate is closed, so a new pattern stays
        // silent until a step is switched on.
        for (t_seq_step &s : p.steps)
            s = {60, 63, 0.7874f, 0.0f, 0, 0};
        seq_pattern_trailer_init(&p.trailer);
    }
    seq_song_layer_init(&x->songs);
    seq_transport_init(&x->transport, sample_rate);
    x->module.tick = sequencer_tick;
    x->module.process = sequencer_process;
    x->module.set_parameter = sequencer_set_parameter;
    x->module.get_parameter = sequencer_get_parameter;
    x->module.save_state = sequencer_save_state;
    x->module.load_state = sequencer_load_state;
    x->module.save_part = sequencer_save_part;
    x->module.load_part = sequencer_load_part;
    module_set_names(&x->module, "sequencer", name);
    return &x->module;
}
