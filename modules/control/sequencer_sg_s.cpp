// The single gate sequencer with songs: the gates of the plain one, with eight songs that choose
// the pattern and play mode of every pass in song mode.
#include "modular/message.h"
#include "modules/control/creators.h"
#include "modules/control/sequencer_sg.h"
#include "modules/control/sequencer_song_layer.h"
#include "platform/text_scan.h"

#include <istream>
#include <stdlib.h>

// One allocation holds the plain record and the songs. The module, the plain record and this
// record share one address, so a t_module pointer can be cast to either of the two.
typedef struct t_sequencer_sg_s
{
    t_sequencer_sg sg; // first: the plain type's callbacks take the record as theirs
    t_seq_song_layer songs;
} t_sequencer_sg_s;

static t_seq_song_layer *sequencer_sg_s_songs(t_module *m)
{
    return &((t_sequencer_sg_s *)m)->songs;
}

// Rewinds the playing song before the plain reset, which knows nothing of songs and only clears
// the gate and reports the steps.
static void sequencer_sg_s_reset(t_module *m)
{
    seq_song_rewind(m, sequencer_sg_s_songs(m));
    sequencer_sg_reset(m);
}

// The gate functions are those of the plain type. What differs is the reset, the two pass hooks,
// the access to the songs and the play-mode flag, so song behaviour enters through this table
// alone.
static const t_seq_hooks sequencer_sg_s_hooks = {sequencer_sg_transport,
                                                 sequencer_sg_trailer,
                                                 sequencer_sg_pulse,
                                                 sequencer_sg_step_end,
                                                 sequencer_sg_s_reset,
                                                 sequencer_sg_stopped,
                                                 sequencer_sg_output,
                                                 sequencer_sg_report_pattern,
                                                 0, // no loop buttons
                                                 0,
                                                 sequencer_sg_write_pattern,
                                                 sequencer_sg_read_pattern,
                                                 seq_song_pass_start,
                                                 seq_song_pass_end,
                                                 sequencer_sg_s_songs,
                                                 1, // rows request their play mode
                                                 0};

static void sequencer_sg_s_tick(t_module *m)
{
    seq_run(m, &sequencer_sg_s_hooks, 1);
}

static void sequencer_sg_s_process(t_module *m, int n)
{
    seq_run(m, &sequencer_sg_s_hooks, n);
}

static int sequencer_sg_s_set_parameter(t_module *m, t_message *message)
{
    // sequencer_sg_set is the fallback for ids the song layer declines. It receives this table, so
    // the common messages also act through the song hooks.
    return seq_song_set_parameter(m, &sequencer_sg_s_hooks, message, sequencer_sg_set);
}

static int sequencer_sg_s_get_parameter(t_module *m, int id, t_message *out)
{
    return seq_song_get_parameter(m, &sequencer_sg_s_hooks, id, out, sequencer_sg_get);
}

static int sequencer_sg_s_save_state(t_module *m, std::ostream &out, const char *indent)
{
    seq_song_write_state(out, indent, m, &sequencer_sg_s_hooks);
    return 0;
}

static bool sequencer_sg_s_read_positional(std::istream &in, t_module *m)
{
    t_sequencer_sg_s *x = (t_sequencer_sg_s *)m;
    // Starts from the current song, so the index keeps a usable value if the header does not
    // supply one.
    int song = x->songs.playing_song;
    const bool read = seq_read_positional_header(in, &x->sg.transport, nullptr, &song);
    // Clamped even when the header fails, because this index selects one of the eight songs
    // without a further check.
    x->songs.playing_song = seq_clamp(song, 0, SEQ_SONGS - 1);
    // The text holds the header, the patterns and then the songs. The chain stops at the first
    // part that fails, since the later ones could no longer be found in the stream.
    return read && sequencer_sg_read_positional_patterns(in, &x->sg) &&
           seq_song_read_positional(in, &x->songs);
}

static int sequencer_sg_s_load_state(t_module *m, std::istream &in)
{
    seq_read_state(m, &sequencer_sg_s_hooks, in, sequencer_sg_s_read_positional, seq_song_read_key);
    // The true asks for the song number to be reported before the pattern number.
    seq_song_report_loaded(m, &sequencer_sg_s_hooks, true);
    return 0;
}

static int sequencer_sg_s_save_part(t_module *m, std::ostream &out, const char *indent, int kind)
{
    return seq_song_save_part(m, &sequencer_sg_s_hooks, out, indent, kind);
}

static int sequencer_sg_s_load_part(t_module *m, std::istream &in, int kind)
{
    // An unknown kind is refused before anything is read or reported.
    if (seq_song_load_part(m, &sequencer_sg_s_hooks, in, kind) != 0)
        return 1;
    sequencer_sg_report_pattern(m);
    // Loading a song replaces the rows on show, so the window has to be asked for again; a pattern
    // leaves the rows as they are.
    if (kind == SONG_SELECT)
        seq_song_refresh_window(m);
    return 0;
}

t_module *create_sequencer_sg_s(const char *text)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    if (text == nullptr || text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3)
        return nullptr;
    t_sequencer_sg_s *x = (t_sequencer_sg_s *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    t_module *m = &x->sg.module;
    module_init(m, 3, 4);
    sequencer_sg_init(&x->sg, sample_rate);
    // Needed despite the zeroed memory: a song's loop and repeat counters start at 1, not 0.
    seq_song_layer_init(&x->songs);
    m->tick = sequencer_sg_s_tick;
    m->process = sequencer_sg_s_process;
    m->set_parameter = sequencer_sg_s_set_parameter;
    m->get_parameter = sequencer_sg_s_get_parameter;
    m->save_state = sequencer_sg_s_save_state;
    m->load_state = sequencer_sg_s_load_state;
    m->save_part = sequencer_sg_s_save_part;
    m->load_part = sequencer_sg_s_load_part;
    module_set_names(m, "sequencer_sg_s", name);
    return m;
}
