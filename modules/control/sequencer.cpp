// The multi sequencer: 16-step note patterns with fine tuning, velocity, delay, gate and slide,
// chained by songs, imitating a keyboard (gate, pitch, velocity) plus a slide gate.
#include "modules/control/sequencer.h"

#include "modular/module_parameters.h"
#include "modular/state_pairs.h"
#include "modules/control/creators.h"
#include "modules/control/sequencer_engine.h"
#include "modules/control/sequencer_songs.h"
#include "platform/text_scan.h"

#include <ostream>
#include <stdlib.h>

typedef struct t_sequencer
{
    t_module module;
    t_seq_pattern patterns[SEQ_PATTERNS];
    t_seq_song songs[SEQ_SONGS];
    t_seq_transport transport;
    int song_mode; // 0 patterns, 1 songs
    int playing_song;
    int pitch_display;
    float gate_counter;
    float gate_length;
    float gate_output;
    float pitch_output;
    float velocity_output;
    float slide_output;
} t_sequencer;

void sequencer_notify_part_parameters(t_module *m)
{
    for (int s = 0; s < SEQ_STEPS; ++s)
        for (int id : {16, 32, 48, 80, 96, 112})
            seq_report(m, id + s);
}

static void sequencer_write_pattern(std::ostream &out, t_module *m, int pattern)
{
    seq_write_pattern_line(out, &((t_sequencer *)m)->patterns[pattern]);
}

static int sequencer_save_state(t_module *m, std::ostream &out, const char *indent)
{
    t_sequencer *x = (t_sequencer *)m;
    state_write_int(out, indent, "pitch_display     ", x->pitch_display);
    seq_write_settings(out, indent, &x->transport, sequencer_write_pattern, m);
    state_write_int(out, indent, "current_song      ", x->playing_song);
    state_write_int(out, indent, "mode              ", x->song_mode);
    state_write_int(out, indent, "songs             ", SEQ_SONGS);
    for (const t_seq_song &song : x->songs)
        seq_write_song_line(out, &song);
    return 0;
}

t_module *create_sequencer(const char *text)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    if (text == nullptr || text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3)
        return nullptr;
    t_sequencer *x = (t_sequencer *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, 3, 7);
    for (t_seq_pattern &p : x->patterns)
    {
        for (t_seq_step &s : p.steps)
            s = {60, 63, 0.7874f, 0.0f, 0, 0};
        seq_pattern_trailer_init(&p.trailer);
    }
    for (t_seq_song &song : x->songs)
        seq_song_init(&song);
    seq_transport_init(&x->transport, sample_rate);
    x->module.save_state = sequencer_save_state;
    module_set_names(&x->module, "sequencer", name);
    return &x->module;
}
