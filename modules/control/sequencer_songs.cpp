/*
 * Holds the song records and turns them into text and back. Each song is written as three header
 * numbers followed by five numbers for each row up to last_row, so that header value tells the
 * reader how many rows to expect. State blocks, positional text and part texts all share
 * seq_read_song, which limits the values used as indices before storing them. Reading stops at a
 * closing brace and leaves it in the stream.
 */
#include "modules/control/sequencer_songs.h"

#include "modules/control/sequencer_engine.h"
#include "modules/control/sequencer_patterns.h"
#include "platform/text_scan.h"

#include <istream>
#include <ostream>
#include <string.h>
#include <utility>

// Zeroed rows hold no pattern. The three counts start at 1 because they include the current pass.
void seq_song_init(t_seq_song *song)
{
    memset(song, 0, sizeof *song);
    song->loop_count = song->loop_counter = song->repeat_count = 1;
}

void seq_song_layer_init(t_seq_song_layer *layer)
{
    for (t_seq_song &song : layer->songs)
        seq_song_init(&song);
    layer->mode = layer->playing_song = layer->requested_song = 0;
}

// Accepts any index, so playback and the window can look past the end. The empty row is shared and
// constant and must not be written through.
const t_song_row *seq_song_row(const t_seq_song *song, int i)
{
    static const t_song_row empty = {0, 0, 0, 0, 0};
    return i >= 0 && i < SEQ_SONG_ROWS ? &song->rows[i] : &empty;
}

// A value below 0 becomes -1, which makes the writers' loops produce no rows; the upper limit
// keeps them inside the array.
static int last_written_row(const t_seq_song *song)
{
    return seq_clamp(song->last_row, -1, SEQ_SONG_ROWS - 1);
}

void seq_write_song_line(std::ostream &out, const t_seq_song *song)
{
    out << song->edit_row << ' ' << song->last_row << ' ' << song->start_row << ' ';
    // The bound is inclusive: last_row 4 writes five rows, 28 numbers with the header.
    for (int i = 0; i <= last_written_row(song); ++i)
    {
        const t_song_row &r = song->rows[i];
        out << r.pattern << ' ' << r.loop_mark << ' ' << r.loop_count << ' ' << r.repeat_count
            << ' ' << r.play_mode << ' ';
    }
    out << '\n';
}

void seq_write_song_block(std::ostream &out, const char *indent, const t_seq_song_layer *layer)
{
    for (const auto &line :
         {std::make_pair("current_song", layer->playing_song), std::make_pair("mode", layer->mode),
          std::make_pair("songs", SEQ_SONGS)})
        out << indent << text_format("%-18s%d", line.first, line.second) << '\n';
    for (const t_seq_song &song : layer->songs)
        seq_write_song_line(out, &song);
}

// The next number of the block, leaving its closing brace for the block's reader.
static bool next_in_block(std::istream &in, int *value)
{
    in >> std::ws;
    // Peeking leaves the brace unread, so the reader of the enclosing block still finds its end.
    return in.peek() != '}' && seq_next_int(in, value);
}

// With a null song the numbers are consumed and dropped. The header is stored only once all three
// numbers are read, so a failure there leaves the song unchanged.
bool seq_read_song(std::istream &in, t_seq_song *song)
{
    int edit = 0, last = 0, start = 0;
    if (!next_in_block(in, &edit) || !next_in_block(in, &last) || !next_in_block(in, &start))
        return false;
    if (song != nullptr)
    {
        // Rows and windows outside the song would index past its rows.
        song->edit_row = seq_clamp(edit, 0, SEQ_LAST_EDIT_ROW);
        song->last_row = seq_clamp(last, 0, SEQ_SONG_ROWS - 1);
        song->start_row = seq_clamp(start, 0, SEQ_SONG_ROWS - 1);
    }
    // Runs to the number in the text, not the clamped one, so surplus rows are consumed and the
    // next song starts at the right place. The wide counter cannot overflow even when last is the
    // largest int.
    for (long long i = 0; i <= (long long)last; ++i)
    {
        int f[5];
        for (int &v : f)
            if (!next_in_block(in, &v))
                return false;
        if (song == nullptr || i >= SEQ_SONG_ROWS)
            continue;
        // A row's pattern is limited to 0 to 32 because playback uses it, less one, as an index.
        song->rows[i] = {seq_clamp(f[0], 0, SEQ_PATTERNS - 1), f[1], f[2], f[3], f[4]};
    }
    return true;
}

bool seq_read_song_setting(t_seq_song_layer *layer, const char *key, const char *value,
                           std::istream &in)
{
    if (strcmp(key, "current_song") == 0)
        layer->playing_song = seq_clamp(seq_parse_int(value), 0, SEQ_SONGS - 1);
    else if (strcmp(key, "mode") == 0)
        layer->mode = seq_parse_int(value);
    else if (strcmp(key, "songs") == 0)
    {
        // Clears every song first, so those the text does not supply end up empty instead of
        // keeping old rows.
        for (t_seq_song &song : layer->songs)
            seq_song_init(&song);
        // Songs past the eight are read and dropped.
        const int count = seq_parse_int(value);
        // A failed read ends the loop, so a count larger than the text does not keep it running.
        for (int i = 0; i < count; ++i)
            if (!seq_read_song(in, i < SEQ_SONGS ? &layer->songs[i] : nullptr))
                break;
    }
    else
        return false;
    return true;
}

void seq_write_song_part(std::ostream &out, const char *indent, const t_seq_song *song)
{
    for (int v : {song->edit_row, song->last_row, song->start_row})
        out << indent << v << '\n';
    for (int i = 0; i <= last_written_row(song); ++i)
    {
        const t_song_row &r = song->rows[i];
        for (int v : {r.pattern, r.loop_mark, r.loop_count, r.repeat_count, r.play_mode})
            out << indent << v;
        out << '\n';
    }
}

void seq_read_song_part(std::istream &in, t_seq_song *song)
{
    // Also resets the play row and the counters, which the text does not carry.
    seq_song_init(song);
    // Reads until no further song is found. After a single song the next attempt fails on its
    // first number and leaves the loaded one as it is; if more follow, the later rows and header
    // overwrite the earlier ones.
    while (seq_read_song(in, song))
    {
    }
}
