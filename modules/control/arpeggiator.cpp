/*
 * Plays held notes one after another, or as a chord, in a pattern of up to 16 steps. arp_step()
 * passes incoming events through the latch tracker, and arp_key() turns the result into a pool of
 * velocities indexed by note. A clock, free running or taken from a sync signal, yields pulses
 * that are counted down to the next step. There arp_release() ends what sounds and arp_advance()
 * moves the pattern, lets arp_next_note() choose from the pool and writes the notes to
 * `out_events`. The parameters must be constructed and initialized before the first step.
 */
#include "modules/control/arpeggiator.h"

#include "modular/module.h"
#include "modular/module_members.h"
#include "modular/module_parameters.h"
#include "modules/dsp/tempo_divisions.h"

#include <stdio.h>
#include <string.h>

#define ARP_PULSES_PER_STEP 240 // free running
#define ARP_PULSES_PER_BEAT 60  // synced: sync edges per quarter note
#define ARP_SHOWN_NONE      16

void arp_construct(t_arpeggiator *arp)
{
    for (t_arp_int_parameter &p : arp->step)
        construct_members(&p);
    construct_members(&arp->length, &arp->octave_range, &arp->octave_span, &arp->note_order,
                      &arp->sync, &arp->latch, &arp->rate, &arp->use_long_step, &arp->active,
                      &arp->current_step);
}

// Must list the same members as arp_construct().
void arp_destroy(t_arpeggiator *arp)
{
    for (t_arp_int_parameter &p : arp->step)
        destroy_members(&p);
    destroy_members(&arp->length, &arp->octave_range, &arp->octave_span, &arp->note_order,
                    &arp->sync, &arp->latch, &arp->rate, &arp->use_long_step, &arp->active,
                    &arp->current_step);
}

// Samples in half a pulse. At 48000 Hz and a rate of 5 it is 48000 * 30 / 72000 = 20, so a pulse
// takes 40 samples and a step of 240 pulses 9600: five steps a second. The rate's minimum of 1
// keeps the divisor above 0.
static float arp_tick_length(const t_arpeggiator *arp)
{
    return arp->sample_rate * 30.0f / (arp->rate.value.value * 14400.0f);
}

void arp_create_parameters(t_arpeggiator *arp, t_module *m, float sample_rate, bool with_active)
{
    char name[24];
    for (int s = 0; s < ARP_STEPS; ++s)
    {
        snprintf(name, sizeof name, "arp_step_%d", s);
        arp->step[s].init(ARP_STEP_PARAM + s, 0.0f, 1.0f, 1.0f, name, 0);
    }
    arp->length.init(ARP_LENGTH_PARAM, 0.0f, 15.0f, 15.0f, "arp_length", 0);
    arp->octave_range.init(ARP_OCTAVE_RANGE_PARAM, 0.0f, 4.0f, 0.0f, "arp_octave_range", 0);
    arp->octave_span.init(ARP_OCTAVE_SPAN_PARAM, 0.0f, 2.0f, 1.0f, "arp_octave_span", 0);
    arp->note_order.init(ARP_NOTE_ORDER_PARAM, 0.0f, 5.0f, 0.0f, "arp_note_order", 0);
    arp->sync.init(ARP_SYNC_PARAM, 0.0f, 24.0f, 17.0f, "arp_sync", 0);
    arp->latch.init(ARP_LATCH_PARAM, 0.0f, 1.0f, 0.0f, "arp_latch", 0);
    arp->rate.init(ARP_RATE_PARAM, 1.0f, 50.0f, 5.0f, "arp_rate", 0);
    arp->use_long_step.init(ARP_USE_LONG_STEP_PARAM, 0.0f, 1.0f, 0.0f, "arp_use_long_arp_step", 0);
    arp->current_step.init(ARP_CURRENT_STEP_PARAM, 0.0f, 16.0f, 16.0f, "arp_current_step", 0);
    arp->active.init(ARP_ACTIVE_PARAM, 0.0f, 1.0f, 0.0f, "arp_active", 9);
    arp->sample_rate = sample_rate;
    note_hold_init(&arp->latch_tracker, sample_rate);
    // The first advance wraps from 15 to step 0.
    arp->step_index = 15;
    // -1 means that no single note is waiting for its note-off.
    arp->pending_note = -1;
    // Needs both the rate and the sample rate, so it comes after them.
    arp->tick_length = arp_tick_length(arp);
    for (t_arp_int_parameter &p : arp->step)
        module_add_parameter(m, &p, 0);
    for (Parameter *p :
         {(Parameter *)&arp->length, (Parameter *)&arp->octave_range,
          (Parameter *)&arp->octave_span, (Parameter *)&arp->note_order, (Parameter *)&arp->sync,
          (Parameter *)&arp->latch, (Parameter *)&arp->rate, (Parameter *)&arp->use_long_step})
        module_add_parameter(m, p, 0);
    module_add_parameter(m, &arp->current_step,
                         PARAM_NOT_LOADED | PARAM_NOT_SAVED | PARAM_NOT_SETTABLE);
    if (with_active)
        module_add_parameter(m, &arp->active, 0);
}

// Empties the pool and the output but leaves `pending_note`, so the note-off for a sounding note
// can still go out at a later release.
void arp_reset(t_arpeggiator *arp)
{
    memset(arp->pool, 0, sizeof arp->pool);
    arp->pool_count = 0;
    memset(arp->chord_sounding, 0, sizeof arp->chord_sounding);
    arp->latched_empty = 0;
    arp->position = 0;
    arp->selected_velocity = 0;
    arp->note_ready = 0;
    arp->direction = 0;
    arp->out_count = 0;
    memset(arp->out_events, 0, sizeof arp->out_events);
    note_hold_clear(&arp->latch_tracker);
}

int arp_shown_step(const t_arpeggiator *arp, bool active)
{
    return active && arp->pool_count > 0 ? arp->step_index : ARP_SHOWN_NONE;
}

// The velocity note n plays with: its own pool entry, or that of a note octaves away when the
// octave range widens the pool.
static int arp_pool_value(const t_arpeggiator *arp, int n)
{
    if (n < 0 || n >= NOTE_COUNT)
        return 0;
    if (arp->pool[n] > 0)
        return arp->pool[n];
    // Span 1 adds octaves above the held notes, 0 below and 2 both; the nearest octave wins. With
    // note 60 held, range 1 and span 1, note 72 finds 72 - 12 = 60 and plays with its velocity.
    const int range = arp->octave_range.value.value;
    const int span = arp->octave_span.value.value;
    if (span == 1 || span == 2)
        for (int k = 1; k <= range; ++k)
            if (n - 12 * k >= 0 && arp->pool[n - 12 * k] > 0)
                return arp->pool[n - 12 * k];
    if (span == 0 || span == 2)
        for (int k = 1; k <= range; ++k)
            if (n + 12 * k < NOTE_COUNT && arp->pool[n + 12 * k] > 0)
                return arp->pool[n + 12 * k];
    return 0;
}

// Changes the selection only if the candidate can sound, so a failed search leaves `position`
// where it was.
static bool arp_take(t_arpeggiator *arp, int candidate)
{
    const int value = arp_pool_value(arp, candidate);
    if (value <= 0)
        return false;
    arp->position = candidate;
    arp->selected_velocity = value;
    arp->note_ready = 1;
    return true;
}

// Candidates from `from` towards `to` (inclusive), one way.
static bool arp_search(t_arpeggiator *arp, int from, int to)
{
    const int step = from <= to ? 1 : -1;
    for (int n = from; n >= 0 && n < NOTE_COUNT; n += step)
    {
        if (arp_take(arp, n))
            return true;
        if (n == to)
            break;
    }
    return false;
}

static bool arp_up_down(t_arpeggiator *arp, int order)
{
    const int turn = order == 3 ? 0 : 1; // order 3 plays the end note again at the turn
    const int p = arp->position;
    // A nonzero direction climbs. With 60, 64 and 67 held, order 2 plays 60 64 67 64 60 and order
    // 3 plays 60 64 67 67 64 60 60.
    if (arp->direction)
    {
        if (p < NOTE_COUNT - 1 && arp_search(arp, p + 1, NOTE_COUNT - 1))
            return true;
        arp->direction = 0;
        return p - turn >= 0 && arp_search(arp, p - turn, 0);
    }
    if (p > 0 && arp_search(arp, p - 1, 0))
        return true;
    arp->direction = 1;
    return p + turn < NOTE_COUNT && arp_search(arp, p + turn, NOTE_COUNT - 1);
}

void arp_next_note(t_arpeggiator *arp)
{
    const int order = arp->note_order.value.value;
    arp->note_ready = 0;
    if (order == 0 || order == 4 || order == 1)
    {
        // Adding NOTE_COUNT - 1 modulo NOTE_COUNT steps down by one without going negative. The
        // last k comes back to the current position, so a single held note repeats.
        const int step = order == 1 ? NOTE_COUNT - 1 : 1;
        for (int k = 1; k <= NOTE_COUNT; ++k)
            if (arp_take(arp, (arp->position + k * step) % NOTE_COUNT))
                return;
    }
    else if (order == 2 || order == 3)
    {
        // Order 2 leaves out the current note at the turn, so a lone note would not be found; it
        // is taken again here.
        if (!arp_up_down(arp, order) && order == 2 && arp->position >= 0 &&
            arp->position < NOTE_COUNT && arp->pool[arp->position] > 0)
            arp_take(arp, arp->position);
    }
}

static void arp_emit(t_arpeggiator *arp, int time, int note, int velocity)
{
    note_event_append(arp->out_events, &arp->out_count, &arp->dropped, time, note, velocity);
}

static void arp_chord_on(t_arpeggiator *arp, int time)
{
    for (int n = 0; n < NOTE_COUNT; ++n)
    {
        const int value = arp_pool_value(arp, n);
        // Notes already sounding are passed over, which lets arp_key() call this in the middle of
        // a step to add just the new ones.
        if (value > 0 && !arp->chord_sounding[n] && note_event_room(arp->out_count))
        {
            arp_emit(arp, time, n, value);
            arp->chord_sounding[n] = 1;
        }
    }
}

static bool arp_step_on(const t_arpeggiator *arp, int s)
{
    return s >= 0 && s < ARP_STEPS && arp->step[s].value.value > 0;
}

static void arp_release(t_arpeggiator *arp, int time)
{
    // Without room nothing is marked as released, so a later call can still send the note-offs.
    if (!note_event_room(arp->out_count))
        return;
    if (!(arp_step_on(arp, arp->step_index) && arp->note_ready) && arp->pending_note < 0)
        return;
    if (arp->note_order.value.value == 4)
    {
        for (int n = 0; n < NOTE_COUNT; ++n)
            if (arp->chord_sounding[n])
            {
                arp_emit(arp, time, n, 0);
                arp->chord_sounding[n] = 0;
            }
    }
    else if (arp->pending_note >= 0)
    {
        arp_emit(arp, time, arp->pending_note, 0);
        arp->pending_note = -1;
    }
}

static void arp_advance(t_arpeggiator *arp, int time)
{
    arp->note_ready = 0;
    // The length parameter is the index of the last step, so 15 means 16 steps. If it is lowered
    // below the current step, the next one is 0.
    arp->step_index = arp->step_index < arp->length.value.value ? arp->step_index + 1 : 0;
    // A step that is off leaves `position` alone, so the melody goes on from the same note after
    // the rest.
    if (!arp_step_on(arp, arp->step_index) || !note_event_room(arp->out_count))
        return;
    arp_next_note(arp);
    if (!arp->note_ready)
        return;
    if (arp->note_order.value.value == 4)
    {
        arp_chord_on(arp, time);
        return;
    }
    if (arp->pending_note >= 0)
        arp_emit(arp, time, arp->pending_note, 0);
    arp_emit(arp, time, arp->position, arp->selected_velocity);
    // Kept apart from `position`, which may move before the note-off is due.
    arp->pending_note = arp->position;
}

static void arp_key(t_arpeggiator *arp, const t_note_event &e, int time)
{
    const int order = arp->note_order.value.value;
    if (e.velocity == 0)
    {
        if (arp->pool[e.note] <= 0)
            return;
        // Held at 0 from below.
        arp->pool_count = (arp->pool_count > 1 ? arp->pool_count : 1) - 1;
        arp->pool[e.note] = 0;
        // Once this is set, the next first key joins the running pattern instead of restarting the
        // step and the clock.
        if (arp->pool_count == 0 && arp->latch.value.value == 1)
            arp->latched_empty = 1;
        return;
    }
    if (arp->pool[e.note] > 0)
        return;
    ++arp->pool_count;
    arp->pool[e.note] = e.velocity;
    if (arp->pool_count == 1)
    {
        if (!arp->latched_empty)
        {
            // Makes the next pulse a step and that step number 0, so the pattern starts with the
            // key.
            arp->step_index = 15;
            arp->edge = 0;
            arp->tick_counter = 0.0f;
            arp->pulse_countdown = 0.0f;
        }
        // The search begins one past `position`: from the top it wraps to 0 and finds the lowest
        // note, and order 1 goes from 0 to the top and finds the highest.
        if (order == 0)
            arp->position = NOTE_COUNT - 1;
        else if (order == 1 || order == 2 || order == 3)
        {
            arp->position = 0;
            if (order != 1)
                arp->direction = 0;
        }
    }
    // A key that arrives while a chord step is active joins the chord at once.
    if (arp->note_ready && order == 4 && !arp->latched_empty)
        arp_chord_on(arp, time);
}

void arp_step(t_arpeggiator *arp, const t_note_event *events, int *index, int count,
              const float *sync, int start, int length, bool pedal)
{
    arp->tick_length = arp_tick_length(arp);
    bool note_on_ahead = false;
    for (int i = *index; i < count && !note_on_ahead; ++i)
        note_on_ahead = events[i].velocity > 0;
    const bool flush = arp->latch_tracker.held_count == 0 && !pedal && note_on_ahead;
    note_hold_process(&arp->latch_tracker, arp->latch.value.value > 0, events, count, index, start,
                      length, flush, true, false);
    // The output holds the events of one call, so the caller must take them before the next.
    arp->out_count = 0;
    const int order = arp->note_order.value.value;
    if (order == 0)
        arp->direction = 1;
    else if (order == 1)
        arp->direction = 0;
    const int division = arp->sync.value.value;
    const float beats =
        division > 0 && division < TEMPO_DIVISION_COUNT ? tempo_division_beats()[division] : 0.0f;
    const t_note_hold &latch = arp->latch_tracker;
    int next_key = 0;
    for (int o = 0; o < length; ++o)
    {
        bool pulse = false;
        if (division == 0)
        {
            arp->tick_counter += 1.0f;
            if (arp->tick_counter > arp->tick_length)
            {
                // Subtracting rather than zeroing keeps the fraction of a sample, so the rate does
                // not drift.
                arp->tick_counter -= arp->tick_length;
                // Every second tick gives a pulse, just as a sync signal gives one per rising
                // edge; `edge` serves both clocks.
                pulse = !arp->edge;
                arp->edge = arp->edge ? 0 : 1;
            }
        }
        else
        {
            const bool high = sync != nullptr && sync[o] > 0.1f;
            pulse = high && !arp->edge;
            arp->edge = high ? 1 : 0;
        }
        bool step = false, release = false;
        if (pulse)
        {
            if (arp->pulse_countdown < 1.0f)
            {
                step = true;
                // The pulse that makes the step counts too, hence the - 1: 239 more pulses pass
                // before the next step. Adding to what is left carries fractions over: 3.75 pulses
                // a step come out as steps of 3 or 4 pulses that average 3.75.
                arp->pulse_countdown += division == 0 ? (float)(ARP_PULSES_PER_STEP - 1)
                                                      : ARP_PULSES_PER_BEAT * beats - 1.0f;
            }
            else
            {
                // Ends the note shortly before the next step, first when the count is below 3,
                // which is two pulses ahead for whole counts. With long steps the note lasts until
                // the step itself.
                release = arp->pulse_countdown < 3.0f && arp->use_long_step.value.value == 0;
                arp->pulse_countdown -= 1.0f;
            }
        }
        // Keys come before the step, so a note pressed on this frame can be chosen by it. Latch
        // times are compared with start + o, whereas the notes sent out are timed from `start`.
        for (; next_key < latch.out_count && latch.out_events[next_key].time <= start + o;
             ++next_key)
            arp_key(arp, latch.out_events[next_key], o);
        // Release comes first, so a note that repeats gets its note-off before its new note-on in
        // the same frame.
        if (release || step)
            arp_release(arp, o);
        if (step)
            arp_advance(arp, o);
    }
}
