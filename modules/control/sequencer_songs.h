// Songs of the song-capable sequencers: up to 1000 rows that chain patterns, with loops,
// repeats and play mode changes, and the song lines of the state and part texts.
#pragma once

#include <iosfwd>

#define SEQ_SONGS         8
#define SEQ_SONG_ROWS     1000
#define SEQ_LAST_EDIT_ROW 990 // the nine-row edit window ends on the last row

typedef struct t_song_row
{
    int pattern;   // pattern number + 1 (0..32); 0 ends the song
    int loop_mark; // 0 none, 1 loop start, 2 loop end
    int loop_count;
    int repeat_count; // one above what messages carry
    int play_mode;    // 0 keeps it, 1..5 select play modes 0..4
} t_song_row;

typedef struct t_seq_song
{
    t_song_row rows[SEQ_SONG_ROWS];
    int play_row; // 0..999, or 1000 for the moment a song runs past its last row
    int edit_row; // 0..990
    int loop_start_row;
    int loop_count;
    int loop_counter;
    int repeat_count;
    int repeat_counter;
    int last_row; // highest row holding data, 0..999
    int start_row;
} t_seq_song;

// The songs of one sequencer, the song-mode flag and the song being played.
typedef struct t_seq_song_layer
{
    t_seq_song songs[SEQ_SONGS];
    int mode;           // 0 patterns, 1 songs; other values start no pass
    int playing_song;   // 0..7
    int requested_song; // chosen while running: recorded, never taken
} t_seq_song_layer;

void seq_song_init(t_seq_song *song);
void seq_song_layer_init(t_seq_song_layer *layer);
// Row i of the song; an empty row past the last one.
const t_song_row *seq_song_row(const t_seq_song *song, int i);

// The edit row, last row and start row, then the five fields of rows 0..last row, each number
// followed by a blank, and the line end.
void seq_write_song_line(std::ostream &out, const t_seq_song *song);
// "current_song", "mode" and "songs" in the settings form, then the eight song lines.
void seq_write_song_block(std::ostream &out, const char *indent, const t_seq_song_layer *layer);
// One key of the song block with its value; reads the song lines after "songs". False for a key
// it does not know.
bool seq_read_song_setting(t_seq_song_layer *layer, const char *key, const char *value,
                           std::istream &in);
// One song as on a song line into song (null only consumes it): edit row, last row, start row
// and, when the last row is not negative, rows 0..last row. Rows past 999 are read and dropped,
// the counters held inside the song. False at the block's closing brace (left unread) or the
// text's end.
bool seq_read_song(std::istream &in, t_seq_song *song);

// Part texts of kind 10001: the song's counters and rows, each field after the indent.
void seq_write_song_part(std::ostream &out, const char *indent, const t_seq_song *song);
// Returns the song to its initial state, then reads songs into it up to the closing brace or the
// text's end, each one from row 0.
void seq_read_song_part(std::istream &in, t_seq_song *song);
