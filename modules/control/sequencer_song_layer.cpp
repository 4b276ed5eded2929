/*
 * Drives playback from songs and lets messages edit them through a window of rows that begins at
 * the edit row. The pass hooks look at the song mode and either advance the playing song, which
 * sets the transport's pattern and play mode, or hand over to the pattern-mode passes. Song
 * messages are tried before the type's own, so the layer can claim the pattern message while songs
 * are in charge. Playback and editing share the same song record, so an edit to a row takes effect
 * when that row is next read.
 */
#include "modules/control/sequencer_song_layer.h"

#include "modular/message.h"

#include <limits.h>
#include <ostream>

#define WINDOW_ROWS 9

static t_seq_song *playing_song(t_module *m, const t_seq_hooks *h)
{
    t_seq_song_layer *layer = h->songs(m);
    return &layer->songs[layer->playing_song];
}

// Repeat and loop counters are held one above the number shown, so a stored 4 is answered as 3.
// The lowest int is returned unchanged because subtracting would overflow.
static int minus_one(int v)
{
    return v > INT_MIN ? v - 1 : v;
}

// Asks for the six playback values and then nine rows in each of six groups, 60 messages in all.
// Call it after a change to the play row, the edit row or the rows themselves.
void seq_song_refresh_window(t_module *m)
{
    seq_report_range(m, SONG_PLAY_ROW, SONG_PLAY_ROW + 5);
    for (int group : {SONG_ROW_NUMBER, SONG_ROW_PATTERN, SONG_ROW_LOOP_MARK, SONG_ROW_LOOP_COUNT,
                      SONG_ROW_REPEATS, SONG_ROW_PLAY_MODE})
        seq_report_range(m, group, group + WINDOW_ROWS - 1);
}

// Leaves the counter at 0 below a count of 1, so the next advance takes the repeat branch and
// plays the start row instead of stepping past it.
void seq_song_rewind(t_module *m, t_seq_song_layer *layer)
{
    t_seq_song *s = &layer->songs[layer->playing_song];
    s->play_row = s->start_row;
    s->loop_count = s->loop_counter = s->repeat_count = 1;
    s->repeat_counter = 0;
    seq_song_refresh_window(m);
}

// Chooses the row for the coming pass: repeat the current row, jump back in a loop, or step on. It
// then copies that row's settings to the transport. A row with repeat_count 3 plays with the
// counter at 1, 2 and 3, and the fourth call moves on.
void seq_song_advance(t_module *m, const t_seq_hooks *h)
{
    t_seq_transport *t = h->transport(m);
    t_seq_song *s = playing_song(m, h);
    t->pass_active = 1;
    if (s->repeat_counter < s->repeat_count)
        ++s->repeat_counter;
    else if (seq_song_row(s, s->play_row)->loop_mark == 2)
    {
        // Reached once the loop's last row has used up its repeats. With loop_count 3 the counter
        // goes 1 to 2 and 2 to 3 with a jump each time, then the song moves on, so the section
        // plays three times.
        if (s->loop_counter < s->loop_count)
        {
            s->play_row = s->loop_start_row;
            ++s->loop_counter;
        }
        else
        {
            // Back to 1, so a later loop in the song starts its own count afresh.
            s->loop_counter = s->loop_count = 1;
            ++s->play_row;
        }
        s->repeat_counter = 1;
    }
    else
    {
        s->repeat_counter = 1;
        ++s->play_row;
    }
    // A row without a pattern ends the song. Stepping past row 999 ends it too, as seq_song_row
    // answers with an empty row there.
    if (seq_song_row(s, s->play_row)->pattern == 0)
    {
        // With once set, the play row stays on the empty row, so the pass that follows uses the
        // spare pattern. Otherwise the song wraps to its start row.
        if (t->once == 1)
            seq_request_stop(m, t);
        else
            s->play_row = s->start_row;
    }
    // Read only now, after every jump or wrap, so the settings belong to the row that will play.
    const t_song_row r = *seq_song_row(s, s->play_row);
    s->repeat_count = r.repeat_count;
    if (r.loop_mark == 1)
    {
        // Remembers where the loop begins for the end mark to jump to. The loop counter is left
        // alone, because this row is also passed on each return.
        s->loop_count = r.loop_count;
        s->loop_start_row = s->play_row;
    }
    // Rows store play modes 1 to 5 for the transport's 0 to 4. Other values, 0 among them, keep
    // the mode in force.
    if (r.play_mode >= 1 && r.play_mode <= 5)
    {
        t->play_mode = r.play_mode - 1;
        if (h->row_requests_play_mode != 0)
            t->requested_play_mode = t->play_mode;
        // On the pattern that played until now.
        seq_pass_start_step(m, h);
        seq_report_int(m, SEQ_PLAY_MODE, t->play_mode);
    }
    if (r.pattern == 0)
        t->playing_pattern = SEQ_SPARE_PATTERN;
    else
    {
        // Rows number patterns from 1, so 1 to 32 become indices 0 to 31. The edited pattern
        // follows, which makes the listener show what plays.
        t->playing_pattern = t->edited_pattern = r.pattern - 1;
        seq_report_int(m, SEQ_PATTERN, t->playing_pattern);
        h->report_pattern(m);
    }
    seq_song_refresh_window(m);
}

void seq_song_pass_start(t_module *m, const t_seq_hooks *h)
{
    const int mode = h->songs(m)->mode;
    if (mode == 1)
        seq_song_advance(m, h);
    else if (mode == 0)
        seq_pattern_pass_start(m, h);
}

void seq_song_pass_end(t_module *m, const t_seq_hooks *h)
{
    // Song playback does its end-of-row work in seq_song_advance, so only pattern mode has
    // anything to do here.
    if (h->songs(m)->mode != 0)
        return;
    seq_pattern_pass_end(m, h);
    t_seq_song *s = playing_song(m, h);
    if (h->pass_rewinds_play_row != 0 && h->transport(m)->once != 1)
        s->play_row = s->start_row;
}

// last_row bounds the rows that the texts carry. It only grows here, so editing an early row does
// not cut off later ones.
static void raise_last_row(t_seq_song *s, int row)
{
    if (row > s->last_row)
        s->last_row = row;
}

static void insert_row(t_seq_song *s)
{
    const int at = s->edit_row;
    // Runs from the top down so that each row is copied before it is overwritten. An insert at row
    // 2 moves 998 to 999 first and 2 to 3 last.
    for (int i = SEQ_SONG_ROWS - 1; i > at; --i)
        s->rows[i] = s->rows[i - 1];
    s->rows[at] = {0, 0, 0, 0, 0};
    // The rows end at 999: the row pushed out is gone, and so is the room above it.
    if (s->last_row < SEQ_SONG_ROWS - 1)
        ++s->last_row;
}

static void delete_row(t_seq_song *s)
{
    // Runs upwards, the reverse of the insert, so each row is read before it is replaced. Nothing
    // moves into the last row, which is therefore emptied.
    for (int i = s->edit_row; i < SEQ_SONG_ROWS - 1; ++i)
        s->rows[i] = s->rows[i + 1];
    s->rows[SEQ_SONG_ROWS - 1] = {0, 0, 0, 0, 0};
}

// Messages 320..431 on the window row edit row + k; rows past 999 take nothing.
static bool set_row(t_module *m, t_seq_song *s, int id, float value)
{
    // The groups start at multiples of 16, so the low four bits give the row: id 355 is group 352
    // with k 3, the row three below the edit row.
    const int group = id & ~15, k = id & 15, row = s->edit_row + k;
    const int v = seq_int(value);
    if (group != SONG_ROW_PATTERN && group != SONG_ROW_LOOP_MARK && group != SONG_ROW_LOOP_COUNT &&
        group != SONG_ROW_REPEATS && group != SONG_ROW_PLAY_MODE)
        return false;
    // The message still counts as taken, so it is not offered to the type's own setter.
    if (row >= SEQ_SONG_ROWS)
        return true;
    t_song_row &r = s->rows[row];
    switch (group)
    {
        case SONG_ROW_PATTERN:
            // Playback turns the field into a pattern index: 0..32 only.
            if (v < 0 || v > SEQ_SPARE_PATTERN)
                return true;
            r.pattern = v;
            raise_last_row(s, row);
            break;
        case SONG_ROW_LOOP_MARK:
            r.loop_mark = v;
            // A start mark begins with a count of 1, and any other mark has none. The count is
            // reported because it changed without a message of its own.
            r.loop_count = v == 1 ? 1 : 0;
            seq_report_int(m, SONG_ROW_LOOP_COUNT + k, r.loop_count);
            if (v == 1)
                raise_last_row(s, row);
            break;
        case SONG_ROW_LOOP_COUNT:
            // Only a start mark can hold a count. The 0 sent back corrects what the listener
            // shows.
            if (r.loop_mark != 1)
                seq_report_int(m, SONG_ROW_LOOP_COUNT + k, 0);
            else if (value < 1.0f)
            {
                // Tested on the float, so 0.5 as well as 0 or less becomes 1, and the corrected
                // value is reported.
                r.loop_count = 1;
                seq_report_int(m, SONG_ROW_LOOP_COUNT + k, 1);
            }
            else
                r.loop_count = v;
            break;
        case SONG_ROW_REPEATS:
            // The message gives the extra passes and the row stores the total: 0 is stored as 1
            // and plays once. The largest int is kept as it is to avoid overflow.
            r.repeat_count = v < INT_MAX ? v + 1 : v;
            raise_last_row(s, row);
            break;
        default:
            r.play_mode = v;
            raise_last_row(s, row);
            break;
    }
    return true;
}

// True means the id belongs to the songs, even if the value was out of range and dropped. False
// lets the caller try the type's own messages.
bool seq_song_set(t_module *m, const t_seq_hooks *h, int id, float value)
{
    t_seq_song_layer *layer = h->songs(m);
    t_seq_transport *t = h->transport(m);
    t_seq_song *s = &layer->songs[layer->playing_song];
    const int v = seq_int(value);
    switch (id)
    {
        case SONG_MODE:
            layer->mode = v;
            return true;
        case SONG_START_HERE:
            if (value > 0.0f)
            {
                // Moves the play row along with the start row, so playback continues from here
                // without waiting for a reset.
                s->start_row = s->play_row = s->edit_row;
                seq_song_refresh_window(m);
            }
            return true;
        case SONG_WINDOW_UP:
        case SONG_WINDOW_UP + 1:
            // Only a value of exactly 1 acts, so the 0 of a released button does not move the
            // window again.
            if (value == 1.0f)
            {
                const int step = id == SONG_WINDOW_UP ? -1 : 1;
                // The clamp keeps the edit row usable as an index; at either end the button leaves
                // it in place.
                s->edit_row = seq_clamp(s->edit_row + step, 0, SEQ_LAST_EDIT_ROW);
                seq_report_int(m, SONG_EDIT_ROW, s->edit_row);
                seq_song_refresh_window(m);
            }
            return true;
        case SONG_WINDOW_UP + 2:
        case SONG_WINDOW_UP + 3:
            if (value == 1.0f)
            {
                if (id == SONG_WINDOW_UP + 2)
                    insert_row(s);
                else
                    delete_row(s);
                seq_song_refresh_window(m);
            }
            return true;
        case SONG_EDIT_ROW:
            s->edit_row = seq_clamp(v, 0, SEQ_LAST_EDIT_ROW);
            seq_song_refresh_window(m);
            return true;
        case SONG_SELECT:
            if (v < 0 || v >= SEQ_SONGS)
                return true;
            // In state 0 the song changes at once. Otherwise the number is only stored as a
            // request, and playing_song keeps its value.
            if (t->state == 0)
            {
                layer->playing_song = v;
                seq_song_refresh_window(m);
            }
            else
                layer->requested_song = v;
            return true;
        case SEQ_PATTERN:
            // In song mode the songs choose the playing pattern; only the edited one follows.
            if (layer->mode == 0)
                return false;
            // Only the 32 patterns of the texts may be requested; the spare is out of reach here.
            if (v < 0 || v >= SEQ_TEXT_PATTERNS)
                return true;
            t->requested_pattern = v;
            if (layer->mode == 1)
            {
                t->edited_pattern = v;
                h->report_pattern(m);
            }
            return true;
        default:
            break;
    }
    // Covers ids 320 to 431. The row setter itself declines the two groups in that range that have
    // no use.
    if (id >= SONG_ROW_PATTERN && id < SONG_ROW_PLAY_MODE + 16)
        return set_row(m, s, id, value);
    return false;
}

// Answers from the playing song and changes nothing. False leaves value alone, so the caller can
// ask the type's own getter.
bool seq_song_get(t_module *m, const t_seq_hooks *h, int id, int *value)
{
    const t_seq_song_layer *layer = h->songs(m);
    const t_seq_song *s = &layer->songs[layer->playing_song];
    switch (id)
    {
        case SONG_MODE:
            *value = layer->mode;
            return true;
        case SONG_PLAY_ROW:
            *value = s->play_row;
            return true;
        case SONG_PLAY_ROW + 1:
            *value = seq_song_row(s, s->play_row)->pattern;
            return true;
        case SONG_PLAY_ROW + 2:
            *value = minus_one(s->repeat_counter);
            return true;
        case SONG_PLAY_ROW + 3:
            *value = minus_one(s->repeat_count);
            return true;
        case SONG_PLAY_ROW + 4:
            *value = minus_one(s->loop_counter);
            return true;
        case SONG_PLAY_ROW + 5:
            *value = minus_one(s->loop_count);
            return true;
        case SONG_SELECT:
            *value = layer->playing_song;
            return true;
        default:
            break;
    }
    const int group = id & ~15, k = id & 15;
    // The lookup may run past the last row near the song's end; it then yields an empty row, and
    // the window shows zeros there.
    const t_song_row *r = seq_song_row(s, s->edit_row + k);
    // Ids outside 304 to 431 become group 0, which matches no case and gives false.
    switch (id < SONG_ROW_NUMBER || id >= SONG_ROW_PLAY_MODE + 16 ? 0 : group)
    {
        case SONG_ROW_NUMBER:
            *value = s->edit_row + k;
            return true;
        case SONG_ROW_PATTERN:
            *value = r->pattern;
            return true;
        case SONG_ROW_LOOP_MARK:
            *value = r->loop_mark;
            return true;
        case SONG_ROW_LOOP_COUNT:
            *value = r->loop_count;
            return true;
        case SONG_ROW_REPEATS:
            *value = minus_one(r->repeat_count);
            return true;
        case SONG_ROW_PLAY_MODE:
            *value = r->play_mode;
            return true;
        default:
            return false;
    }
}

void seq_song_write_state(std::ostream &out, const char *indent, t_module *m, const t_seq_hooks *h)
{
    seq_write_settings(out, indent, m, h);
    seq_write_song_block(out, indent, h->songs(m));
}

bool seq_song_read_key(t_module *m, const t_seq_hooks *h, const char *key, const char *value,
                       std::istream &in)
{
    return seq_read_song_setting(h->songs(m), key, value, in);
}

bool seq_song_read_positional(std::istream &in, t_seq_song_layer *layer)
{
    // Stops at the first song that fails, as the following numbers could not be matched to a song.
    for (t_seq_song &song : layer->songs)
        if (!seq_read_song(in, &song))
            return false;
    return true;
}

int seq_song_save_part(t_module *m, const t_seq_hooks *h, std::ostream &out, const char *indent,
                       int kind)
{
    if (kind == SEQ_PATTERN)
        seq_write_pattern_part(out, m, h);
    else if (kind == SONG_SELECT)
        seq_write_song_part(out, indent, playing_song(m, h));
    else
        return 1;
    return 0;
}

// The kind selects what is overwritten: a pattern through the engine, or the playing song in
// place. The caller does the reporting.
int seq_song_load_part(t_module *m, const t_seq_hooks *h, std::istream &in, int kind)
{
    if (kind == SEQ_PATTERN)
        seq_read_pattern_part(in, m, h);
    else if (kind == SONG_SELECT)
        seq_read_song_part(in, playing_song(m, h));
    else
        return 1;
    return 0;
}

int seq_song_set_parameter(t_module *m, const t_seq_hooks *h, const t_message *message,
                           int (*set)(t_module *m, const t_seq_hooks *h, int id, float value))
{
    const float v = seq_message_value(message);
    // The songs must come first: outside mode 0 they take the pattern message, which would
    // otherwise reach the type's own setter.
    if (seq_song_set(m, h, message->id, v))
        return 0;
    return set(m, h, message->id, v);
}

int seq_song_get_parameter(t_module *m, const t_seq_hooks *h, int id, t_message *out,
                           int (*get)(t_module *m, const t_seq_hooks *h, int id, t_message *out))
{
    int value = 0;
    // The type's getter writes its own answer, so only values found here go through seq_answer.
    if (!seq_song_get(m, h, id, &value))
        return get(m, h, id, out);
    seq_answer(m, id, value, out);
    return 0;
}

void seq_song_report_loaded(t_module *m, const t_seq_hooks *h, bool song_first)
{
    seq_report_ids(m, {SEQ_PLAY_PAUSE, SEQ_CLOCK_SOURCE, SEQ_TEMPO_COARSE, SEQ_TEMPO_FINE,
                       SEQ_SWING, SEQ_PLAY_MODE});
    if (song_first)
        seq_report_ids(m, {SONG_SELECT, SEQ_PATTERN});
    else
        seq_report_ids(m, {SEQ_PATTERN, SONG_SELECT});
    seq_report_ids(m, {SONG_MODE, SEQ_ONCE});
    // The steps and the window come last, after the messages that tell the listener which song and
    // pattern they belong to.
    h->report_pattern(m);
    seq_song_refresh_window(m);
}
