// Songs of the song-capable sequencers: up to 1000 rows that chain patterns, with loops,
// repeats and play mode changes, and the song lines of the state and part texts.
#pragma once

#include <iosfwd>

#define SEQ_SONGS     8
#define SEQ_SONG_ROWS 1000

typedef struct t_song_row
{
    int pattern;   // pattern number + 1; 0 ends the song
    int loop_mark; // 0 none, 1 loop start, 2 loop end
    int loop_count;
    int repeat_count; // one above what messages carry
    int play_mode;    // 0 keeps it, 1..5 select play modes 0..4
} t_song_row;

typedef struct t_seq_song
{
    t_song_row rows[SEQ_SONG_ROWS];
    int play_row;
    int edit_row;
    int loop_start_row;
    int loop_count;
    int loop_counter;
    int repeat_count;
    int repeat_counter;
    int last_row; // highest row holding data
    int start_row;
} t_seq_song;

void seq_song_init(t_seq_song *song);
// The edit row, last row and start row, then the five fields of rows 0..last row, each number
// followed by a blank, and the line end.
void seq_write_song_line(std::ostream &out, const t_seq_song *song);
