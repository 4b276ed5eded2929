/*
 * Tracks each of the 128 notes as off, held by a key or sustained, and writes the events that
 * should sound into the tracker's own list. Each process call starts that list afresh, first
 * releases sustained notes if the switch went up or a flush is asked for, then works through the
 * input events in order. Ages advance between events, so a re-struck note can be weighed by how
 * long ago it began.
 */
#include "modules/control/note_hold.h"

#include "modules/dsp/fast_exp2.h"

#include <string.h>

bool note_event_room(int count)
{
    return count < NOTE_EVENTS - NOTE_EVENT_RESERVE;
}

bool note_event_append(t_note_event *events, int *count, int *dropped, int time, int note,
                       int velocity)
{
    // Note-ons stop at 1024 - 128 = 896 events, while note-offs may go on to 1024.
    const bool fits = velocity > 0 ? note_event_room(*count) : *count < NOTE_EVENTS;
    if (!fits)
    {
        ++*dropped;
        return false;
    }
    events[(*count)++] = t_note_event{time, note, velocity};
    return true;
}

void note_hold_init(t_note_hold *tracker, float sample_rate)
{
    tracker->out_count = 0;
    tracker->dropped = 0;
    tracker->last_note = -1;
    tracker->sample_rate = sample_rate;
    const float cap = 10.0f * sample_rate;
    // At 48 kHz the cap is 480000. A rate that is zero, negative, not a number or too large for an
    // int gives 0, which also turns the smoothing off.
    tracker->cap = cap > 0.0f && cap < 2.0e9f ? (int)cap : 0;
    memset(tracker->state, 0, sizeof tracker->state);
    memset(tracker->velocity, 0, sizeof tracker->velocity);
    for (int &age : tracker->age)
        age = tracker->cap;
    tracker->held_count = 0;
    tracker->hold = 0;
}

// Forgets the notes without emitting note-offs.
void note_hold_clear(t_note_hold *tracker)
{
    memset(tracker->state, 0, sizeof tracker->state);
    tracker->held_count = 0;
    tracker->hold = 0;
}

static void note_hold_emit(t_note_hold *x, int time, int note, int velocity)
{
    note_event_append(x->out_events, &x->out_count, &x->dropped, time, note, velocity);
}

static void note_hold_release(t_note_hold *x, int note, int time)
{
    x->state[note] = 0;
    x->velocity[note] = 0;
    note_hold_emit(x, time, note, 0);
}

static void note_hold_age(t_note_hold *x, int samples)
{
    if (samples <= 0)
        return;
    for (int n = 0; n < NOTE_COUNT; ++n)
        if (x->state[n] != 0 && x->age[n] < x->cap)
            x->age[n] = samples < x->cap - x->age[n] ? x->age[n] + samples : x->cap;
}

// The velocity a sustained note re-struck without retrigger sounds with: the old velocity's
// weight halves every two seconds since its note-on.
static int note_hold_smoothed(const t_note_hold *x, int note, int velocity)
{
    // Only a softer strike is smoothed. At 48 kHz, a note of velocity 100 re-struck at 40 after
    // 96000 samples has weight 0.5 and sounds at about 70.
    if (x->age[note] >= x->cap || velocity >= x->velocity[note])
        return velocity;
    const float d = fast_exp2(-(float)x->age[note] / (2.0f * x->sample_rate));
    return (int)(d * (float)x->velocity[note] + (1.0f - d) * (float)velocity);
}

static void note_hold_note_on(t_note_hold *x, const t_note_event &e, bool retrigger, bool smoothing)
{
    const int n = e.note;
    // A key already down emits nothing and only restarts its age.
    if (x->state[n] != 1)
    {
        ++x->held_count;
        int velocity = e.velocity;
        // The note-off has to precede the new note-on in the list, as both carry the same time.
        // Retrigger wins over smoothing.
        if (x->state[n] == 2 && retrigger)
            note_hold_emit(x, e.time, n, 0);
        else if (x->state[n] == 2 && smoothing)
            velocity = note_hold_smoothed(x, n, velocity);
        note_hold_emit(x, e.time, n, velocity);
        x->velocity[n] = velocity;
        x->last_note = n;
    }
    x->state[n] = 1;
    // Reset last, because the smoothing above needs the old age.
    x->age[n] = 0;
}

void note_hold_process(t_note_hold *x, bool hold, const t_note_event *events, int count, int *index,
                       int start, int length, bool flush, bool retrigger, bool smoothing)
{
    x->out_count = 0;
    if ((x->hold && !hold) || flush)
    {
        for (int n = 0; n < NOTE_COUNT; ++n)
            if (x->state[n] == 2 && n != x->last_note)
                note_hold_release(x, n, start);
        // The last struck note is released after the others: with 60, 64 and 67 sustained and 64
        // struck last, the order is 60, 67, 64. Notes still held by a key are left alone.
        if (x->last_note >= 0 && x->state[x->last_note] == 2)
            note_hold_release(x, x->last_note, start);
        x->last_note = -1;
    }
    x->hold = hold ? 1 : 0;
    int previous = start;
    for (; *index < count && events[*index].time < start + length; ++*index)
    {
        const t_note_event &e = events[*index];
        if (e.note < 0 || e.note >= NOTE_COUNT)
            continue;
        // Ages are brought up to the event before it is handled.
        note_hold_age(x, e.time - previous);
        previous = e.time;
        if (e.velocity > 0)
        {
            note_hold_note_on(x, e, retrigger, smoothing);
            continue;
        }
        if (x->state[e.note] == 1 && x->held_count > 0)
            --x->held_count;
        // With the switch on, a note-off only marks a held note as sustained; with it off, the
        // note-off is passed on whatever the note's state.
        if (hold)
        {
            if (x->state[e.note] == 1)
                x->state[e.note] = 2;
        }
        else
            note_hold_release(x, e.note, e.time);
    }
    // Ages the notes over the rest of the chunk, so the next call can count from its own start.
    note_hold_age(x, start + length - previous);
}
