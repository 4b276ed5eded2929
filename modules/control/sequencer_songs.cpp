#include "modules/control/sequencer_songs.h"

#include <ostream>
#include <string.h>

void seq_song_init(t_seq_song *song)
{
    memset(song, 0, sizeof *song);
    song->loop_count = song->loop_counter = song->repeat_count = 1;
}

void seq_write_song_line(std::ostream &out, const t_seq_song *song)
{
    out << song->edit_row << ' ' << song->last_row << ' ' << song->start_row << ' ';
    const int last = song->last_row < SEQ_SONG_ROWS ? song->last_row : SEQ_SONG_ROWS - 1;
    for (int i = 0; i <= last; ++i)
    {
        const t_song_row &r = song->rows[i];
        out << r.pattern << ' ' << r.loop_mark << ' ' << r.loop_count << ' ' << r.repeat_count
            << ' ' << r.play_mode << ' ';
    }
    out << '\n';
}
