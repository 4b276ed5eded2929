/*
 * Renders each block in two passes. The first turns the block's MIDI notes into one list of note
 * and retune entries, asking the allocator for a voice and, with tuning on, for a row of offsets
 * after each note. In the second, every touched voice walks that list by itself while writing
 * gate, pitch and velocity sample by sample. The list has to be complete before the first voice is
 * written, because the touched marks set along the way decide which voices may skip it. The bend
 * goes on last, over the finished pitch buffers.
 */
#include "modules/control/itpolyvkey.h"

#include "modular/signals.h"
#include "modules/control/classic_keyboard_settings.h"
#include "modules/control/creators.h"
#include "modules/dsp/rand15.h"
#include "parameters/parameter_math.h"

#include <math.h>
#include <new>
#include <stdlib.h>
#include <string.h>

// Single-sample ticks leave the outputs alone; only the block callback writes them.
static void itpolyvkey_tick(t_module *) {}

static int itpolyvkey_glide_samples(const t_itpolyvkey *x)
{
    // Milliseconds to samples: 1000 ms at a rate of 48000 gives 48000.
    return parameter_math::truncToInt(x->poly.channel.sample_rate * x->tuning_time.value * 0.001f);
}

// 1 - e + e x a random number in 0..2: the per-note spread of a vibrato value.
static float itpolyvkey_spread(float e)
{
    // An e of 0.2 spreads over 0.8 to 1.2 and an e of 1 over 0 to 2. Above 1 the low end turns
    // negative.
    return 1.0f - e + e * (float)rand15() * 2.0f / 32767.0f;
}

// A retune concerns every held voice, and a voice reads the entries only when touched, so all of
// them are marked.
static void itpolyvkey_mark_active(t_itpolyvkey *x)
{
    for (int v = 0; v < x->poly.voice_count; ++v)
    {
        const ITVoiceRecord *r = x->allocator->record(v);
        if (r != nullptr && r->active)
            x->poly.touched[v] = 1;
    }
}

static void itpolyvkey_add_retune(t_itpolyvkey *x, uint32_t time)
{
    float *offsets = x->retunes[x->retune_count];
    // With tuning off a row of zeros is still queued, so that held voices glide back to their
    // untuned pitch. The row has to be cleared because it keeps offsets from earlier blocks.
    if (x->tuning_on)
        x->allocator->retune(nullptr, offsets);
    else
        memset(offsets, 0, sizeof x->retunes[0]);
    x->entries[x->entry_count++] = {1, time, -1, 0, 0, x->retune_count++};
    itpolyvkey_mark_active(x);
}

static void itpolyvkey_collect(t_itpolyvkey *x, const t_midi_channel_state *state, int n)
{
    x->entry_count = 0;
    x->retune_count = 0;
    // Queued ahead of the notes and stamped with the block's first sample, so a changed setting
    // reaches the held chord at once.
    if (x->retune_pending)
    {
        itpolyvkey_add_retune(x, (uint32_t)x->poly.channel.time);
        x->retune_pending = 0;
    }
    t_midi_note note;
    uint32_t t = 0;
    int taken = 0;
    // Events past the limit are still drawn but dropped, which keeps the entry and retune arrays
    // within their sizes and leaves no backlog for the next block.
    while (classic_poly_next_note(&x->poly, state, n, &note, &t))
        if (taken++ < CLASSIC_POLY_BLOCK_NOTES)
        {
            const int voice = classic_poly_take_note(&x->poly, x->allocator, note);
            // The note goes in before its retune at the same time, so the voice has already
            // started when the retune sets its first pitch. An entry with voice -1 matches no
            // voice.
            x->entries[x->entry_count++] = {0, t, voice, note.note, note.velocity, 0};
            if (x->tuning_on)
                itpolyvkey_add_retune(x, t);
        }
}

static void itpolyvkey_note(t_itpolyvkey *x, t_it_voice *voice, const t_it_entry &e, int k)
{
    voice->gate = 0.0f;
    // A note-off changes only the gate; pitch, glide and velocity carry on through the release.
    if (e.velocity == 0)
        return;
    voice->gate = 1.0f;
    voice->note = e.note;
    voice->start_sample = k;
    voice->glide_countdown = 0;
    voice->glide_length = itpolyvkey_glide_samples(x);
    // Note 60 is 0 volts, 72 is 1 and 67 about 0.583.
    voice->pitch = voice->glide_target = (float)(e.note - 60) / 12.0f;
    voice->velocity = classic_key_velocity(x->velocity_curve, e.velocity);
    voice->retrigger = CLASSIC_POLY_RETRIGGER;
    voice->vibrato_phase = 0.0f;
    const float spread = x->vibrato_error.value;
    voice->vibrato_speed_factor = itpolyvkey_spread(spread);
    voice->vibrato_depth_factor = itpolyvkey_spread(spread);
    // The delay is cut to whole milliseconds before it becomes samples. A negative spread gives a
    // negative delay, which counts as none.
    const int delay_ms =
        parameter_math::truncToInt(itpolyvkey_spread(spread) * x->vibrato_delay.value);
    voice->vibrato_delay =
        parameter_math::truncToInt((float)delay_ms * x->poly.channel.sample_rate * 0.001f);
}

static void itpolyvkey_retune(t_itpolyvkey *x, t_it_voice *voice, float offset, int k)
{
    if (voice->gate == 0.0f)
        return;
    // Depth scales only the offset: note 67 with an offset of 0.01 and a depth of 0.5 aims at
    // 0.583 + 0.005.
    const float d = offset * x->tuning_depth + (float)(voice->note - 60) / 12.0f;
    if (voice->start_sample == k)
    {
        const float err = x->tuning_error.value;
        // Starts the note at random within err cents either side of d, 1200 cents being one volt:
        // an err of 12 gives d plus or minus 0.01.
        voice->pitch = d - err / 1200.0f + err * (float)rand15() * 2.0f / (32767.0f * 1200.0f);
        voice->glide_countdown = 0;
        voice->glide_length = itpolyvkey_glide_samples(x);
        // A second retune on this same sample then glides from the pitch just drawn and draws no
        // new error.
        voice->start_sample = -1;
    }
    voice->glide_target = d;
    voice->glide_countdown = 0;
    if (d == voice->pitch)
        return;
    if (voice->glide_length <= 0)
        voice->pitch = d;
    else
    {
        // Spreads the remaining distance over a full glide, even when an earlier one was cut
        // short. The length was fixed at the voice's note start, so a new tuning time is heard
        // from its next note.
        voice->glide_step = (d - voice->pitch) / (float)voice->glide_length;
        voice->glide_countdown = voice->glide_length;
    }
}

// The vibrato's cubic over one period, peaking at +1 and -1.
static float itpolyvkey_vibrato_shape(float f)
{
    // The curve is zero at 0, 0.5 and 1, so wrapping the phase causes no step; the peaks lie near
    // 0.211 and 0.789.
    return ((20.785267f * f - 31.177902f) * f + 10.392633f) * f;
}

// One sample of a voice after its entries: gate, glide, pitch with vibrato, velocity.
static void itpolyvkey_write(const t_itpolyvkey *x, t_it_voice *voice, bool muted, float phase_step,
                             float *g, float *p, float *vel, int k)
{
    float gate = muted ? 0.0f : voice->gate;
    if (voice->retrigger >= 1)
    {
        gate = 0.0f;
        --voice->retrigger;
    }
    g[k] = gate;
    if (voice->glide_countdown > 0)
    {
        --voice->glide_countdown;
        voice->pitch =
            voice->glide_countdown == 0 ? voice->glide_target : voice->pitch + voice->glide_step;
    }
    // The delay also runs down while the gate is 0 or the vibrato is off, so it is measured from
    // the note's start, retrigger samples included.
    if (!x->vibrato_on || gate == 0.0f || voice->vibrato_delay > 0)
    {
        if (voice->vibrato_delay > 0)
            --voice->vibrato_delay;
        p[k] = voice->pitch;
    }
    else
    {
        float phase = voice->vibrato_phase + phase_step * voice->vibrato_speed_factor;
        // One step wraps whatever the speed; a negative spread runs the phase backwards.
        if (phase > 1.0f || phase < 0.0f)
            phase -= floorf(phase);
        voice->vibrato_phase = phase;
        p[k] = voice->pitch + itpolyvkey_vibrato_shape(phase) * x->vibrato_depth.value *
                                  voice->vibrato_depth_factor;
    }
    vel[k] = voice->velocity;
}

static void itpolyvkey_voice(t_itpolyvkey *x, int v, int n, int lowest)
{
    t_module *m = &x->poly.channel.module;
    t_it_voice *voice = &x->voices[v];
    float *g = module_output(m, 3 * v + 1), *p = module_output(m, 3 * v + 2),
          *vel = module_output(m, 3 * v + 3);
    const bool muted = x->lowest_muted && v == lowest;
    if (!x->poly.touched[v])
    {
        const float gate = muted ? 0.0f : voice->gate;
        // Nothing can change within the block here, so constant values are enough.
        if (voice->glide_countdown == 0 && voice->retrigger == 0 && (!x->vibrato_on || gate == 0))
        {
            voice->vibrato_delay = voice->vibrato_delay > n ? voice->vibrato_delay - n : 0;
            // Samples already holding these values are skipped: with a steady length of 64 and an
            // n of 128, only 64 to 127 are written.
            const int from = voice->steady && voice->steady_gate == gate ? voice->steady_length : 0;
            for (int k = from; k < n; ++k)
            {
                g[k] = gate;
                p[k] = voice->pitch;
                vel[k] = voice->velocity;
            }
            voice->steady = 1;
            voice->steady_length = n > from ? n : from;
            voice->steady_gate = gate;
            return;
        }
    }
    voice->steady = 0;
    const float phase_step = x->vibrato_speed.value / x->poly.channel.sample_rate;
    const uint32_t start = (uint32_t)x->poly.channel.time;
    int next = 0;
    for (int k = 0; k < n; ++k)
    {
        // Applies every entry due by this sample before writing it; next keeps the place in the
        // list between samples.
        for (; x->poly.touched[v] && next < x->entry_count &&
               x->entries[next].time <= start + (uint32_t)k;
             ++next)
        {
            const t_it_entry &e = x->entries[next];
            if (e.retune)
                itpolyvkey_retune(x, voice, x->retunes[e.offsets][v], k);
            else if (e.voice == v)
                itpolyvkey_note(x, voice, e, k);
        }
        itpolyvkey_write(x, voice, muted, phase_step, g, p, vel, k);
    }
    // Sample numbers restart with each block, so a kept one could match a retune in the next block
    // by mistake.
    voice->start_sample = -1;
}

// The voice holding the lowest held note, or -1.
static int itpolyvkey_lowest(const t_itpolyvkey *x)
{
    int lowest = -1, note = 0;
    for (int v = 0; v < x->poly.voice_count; ++v)
    {
        const ITVoiceRecord *r = x->allocator->record(v);
        // The allocator's records already include the whole block's notes, so the muted voice is
        // chosen once and holds for all of its samples.
        if (r != nullptr && r->active && (lowest < 0 || r->note < note))
        {
            lowest = v;
            note = r->note;
        }
    }
    return lowest;
}

// Releases every voice, the allocator's records too, so a later retune ignores the notes.
static void itpolyvkey_all_notes_off(t_itpolyvkey *x)
{
    for (int v = 0; v < x->poly.voice_count; ++v)
    {
        x->voices[v].gate = 0.0f;
        x->poly.touched[v] = 1;
        const ITVoiceRecord *r = x->allocator->record(v);
        if (r != nullptr && r->active)
            x->allocator->noteOff(r->note);
    }
    x->allocator->allNotesOff();
}

static void itpolyvkey_process(t_module *m, int n)
{
    t_itpolyvkey *x = (t_itpolyvkey *)m;
    t_classic_poly *poly = &x->poly;
    const t_midi_channel_state *state = nullptr;
    if (!classic_poly_begin(poly, n, &state))
        return;
    // Comes after classic_poly_begin, which would clear the touched marks set here, and before the
    // collecting, so that notes of this block still sound.
    if (state != nullptr && state->all_notes_off == 1)
        itpolyvkey_all_notes_off(x);
    itpolyvkey_collect(x, state, n);
    const int lowest = x->lowest_muted ? itpolyvkey_lowest(x) : -1;
    for (int v = 0; v < poly->voice_count; ++v)
        itpolyvkey_voice(x, v, n, lowest);
    // The bend has altered the pitch buffers, so no voice may count on finding its constant values
    // there next time.
    if (classic_poly_end(poly, state, n))
        for (int v = 0; v < poly->voice_count; ++v)
            x->voices[v].steady = 0;
}

static void itpolyvkey_destroy(t_module *m)
{
    t_itpolyvkey *x = (t_itpolyvkey *)m;
    // The allocator came from new and is deleted here; the record itself, from calloc, is not
    // freed by this callback.
    delete x->allocator;
    x->allocator = nullptr;
}

// The rate divides the vibrato's phase step: one that is not a positive number gives no module.
t_module *create_itpolyvkey(const char *text)
{
    t_keyboard_text t;
    // Written as a negated comparison so that NaN is refused too.
    if (!classic_poly_read_text(text, ITPOLYVKEY_VOICES, &t) || !(t.sample_rate > 0.0f) ||
        !isfinite(t.sample_rate))
        return nullptr;
    t_itpolyvkey *x = (t_itpolyvkey *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    x->allocator = new (std::nothrow) ITVoiceAllocator(t.voices, t.voices);
    if (x->allocator == nullptr)
    {
        free(x);
        return nullptr;
    }
    classic_poly_init(&x->poly, &t, 3);
    // Zero from calloc would be a real note and a real sample, so "none" has to be set as -1.
    for (t_it_voice &voice : x->voices)
    {
        voice.note = -1;
        voice.glide_length = ITPOLYVKEY_GLIDE;
        voice.start_sample = -1;
    }
    itpolyvkey_init_settings(x);
    t_module *m = &x->poly.channel.module;
    m->tick = itpolyvkey_tick;
    m->process = itpolyvkey_process;
    m->destroy = itpolyvkey_destroy;
    itpolyvkey_bind_settings(m);
    module_set_names(m, "itpolyvkey", t.name);
    return m;
}
