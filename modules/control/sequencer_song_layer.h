// What the song-capable sequencers do with their songs: in song mode each pass start asks the
// playing song for its next row (pattern, repeats, loops and play mode), every reset rewinds it,
// and the song messages edit its rows through a nine-row window that the listener is shown.
#pragma once

#include "modules/control/sequencer_engine.h"
#include "modules/control/sequencer_songs.h"

#include <iosfwd>

enum
{
    SONG_MODE = 11,
    SONG_START_HERE = 15,
    SONG_PLAY_ROW = 1000,  // answers 1000..1005: the playing row and its counters
    SONG_WINDOW_UP = 1006, // 1006..1009: move the window, insert and delete a row
    SONG_EDIT_ROW = 1010,
    SONG_ROW_NUMBER = 304, // + k, the window's rows
    SONG_ROW_PATTERN = 320,
    SONG_ROW_LOOP_MARK = 336,
    SONG_ROW_LOOP_COUNT = 352,
    SONG_ROW_REPEATS = 384,
    SONG_ROW_PLAY_MODE = 416,
    SONG_SELECT = 10001
};

// The pass hooks of the song-capable types: song mode 1 plays the songs, 0 the patterns, any
// other value starts no pass, so the playing pattern loops and "once" never stops it.
void seq_song_pass_start(t_module *m, const t_seq_hooks *h);
void seq_song_pass_end(t_module *m, const t_seq_hooks *h);
// The next row of the playing song, in place of the pattern-mode pass start.
void seq_song_advance(t_module *m, const t_seq_hooks *h);
// Every reset: the playing song goes back to its start row.
void seq_song_rewind(t_module *m, t_seq_song_layer *layer);
// Asks the listener for 1000..1005 and the nine window rows of each row message.
void seq_song_refresh_window(t_module *m);

// The song messages, and message 10000 while song mode is not 0; false for other ids and for the
// window's row numbers and the two unused row groups.
bool seq_song_set(t_module *m, const t_seq_hooks *h, int id, float value);
bool seq_song_get(t_module *m, const t_seq_hooks *h, int id, int *value);

// The state text's settings block with its patterns, then the song block.
void seq_song_write_state(std::ostream &out, const char *indent, t_module *m, const t_seq_hooks *h);
// The song block's keys for seq_read_state.
bool seq_song_read_key(t_module *m, const t_seq_hooks *h, const char *key, const char *value,
                       std::istream &in);
// The eight songs of the positional form; false at the block's end.
bool seq_song_read_positional(std::istream &in, t_seq_song_layer *layer);
// Part texts: kind 10000 the playing pattern, 10001 the playing song; 1 for other kinds.
int seq_song_save_part(t_module *m, const t_seq_hooks *h, std::ostream &out, const char *indent,
                       int kind);
int seq_song_load_part(t_module *m, const t_seq_hooks *h, std::istream &in, int kind);

// set_parameter and get_parameter of a song-capable type: the song messages first, then the
// type's own through set or get.
int seq_song_set_parameter(t_module *m, const t_seq_hooks *h, const t_message *message,
                           int (*set)(t_module *m, const t_seq_hooks *h, int id, float value));
int seq_song_get_parameter(t_module *m, const t_seq_hooks *h, int id, t_message *out,
                           int (*get)(t_module *m, const t_seq_hooks *h, int id, t_message *out));
// After loading: messages 1, 10, 4, 5, 6, 7, 10000 and 10001 (the other way round when
// song_first), 11 and 14, the pattern messages and the song window.
void seq_song_report_loaded(t_module *m, const t_seq_hooks *h, bool song_first);
