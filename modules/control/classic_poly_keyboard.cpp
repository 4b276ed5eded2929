/*
 * Carries the block-by-block work that polyphonic keyboards share, from creation text to pitch
 * bend. A block starts with classic_poly_begin. The caller then draws events with
 * classic_poly_next_note until it answers false, hands them to classic_poly_take_note and writes
 * its voices' outputs. classic_poly_end closes the block and has to come after that writing,
 * because the bend is added onto whatever the pitch buffers hold. The channel time is the block's
 * first sample throughout and moves on only at the end.
 */
#include "modules/control/classic_poly_keyboard.h"

#include "modular/setup_messages.h"
#include "modular/signals.h"
#include "modular/time_saver.h"
#include "platform/text_scan.h"

#include <math.h>
#include <stdarg.h>
#include <string.h>

// The sample rate is passed on unchecked, so a type that divides by it tests it itself, as
// create_itpolyvkey does.
bool classic_poly_read_text(const char *text, int max_voices, t_keyboard_text *out)
{
    if (text == nullptr ||
        text_scan(text, "%f %d %f %d %d %63s", &out->sample_rate, &out->channel_handling,
                  &out->bend_range, &out->channel, &out->voices, out->name) != 6)
        return false;
    // A bend range that is no finite number would turn every pitch to NaN for good.
    if (!isfinite(out->bend_range) || out->channel < 0 || out->channel > MIDI_BUS_OMNI)
        return false;
    // With a maximum of 64, a count of 0 or -3 becomes 1 and 100 becomes 64. A maximum above
    // CLASSIC_POLY_MAX_VOICES would let voices index past the touched array.
    out->voices = out->voices < 1 ? 1 : out->voices > max_voices ? max_voices : out->voices;
    return true;
}

static int classic_poly_accepts_message(t_module *m, int kind, ...)
{
    // The added 1 keeps channel 0, answered as 1, apart from the 0 given for every other kind.
    return kind == SETUP_MIDI_IN ? ((const t_classic_poly *)m)->channel.channel + 1 : 0;
}

static int classic_poly_handle_message(t_module *m, int kind, ...)
{
    t_classic_poly *x = (t_classic_poly *)m;
    va_list args;
    va_start(args, kind);
    int answer = 0;
    if (kind == SETUP_MIDI_IN)
    {
        midi_channel_module_hand_over(&x->channel, setup_read_midi_in(args));
        answer = 1;
    }
    else if (kind == SETUP_POLY_CPU_TIME_SAVER)
    {
        // Only the link is stored. Its array and size are read afresh at each wake, so they may be
        // filled in after this message.
        x->voice_link = setup_read_poly_time_saver(args);
        answer = 1;
    }
    va_end(args);
    return answer;
}

static int classic_poly_get_midi_channel(t_module *m)
{
    return ((const t_classic_poly *)m)->channel.channel + 1;
}

// Moves the subscription; a channel set before the bus is handed is subscribed by the graph from
// accepts_message.
static int classic_poly_set_midi_channel(t_module *m, int channel)
{
    t_midi_channel_module *c = &((t_classic_poly *)m)->channel;
    // The channel arrives counted from 1 and is stored from 0. The current channel or one out of
    // range changes nothing.
    if (channel == c->channel + 1 || channel < 1 || channel > MIDI_BUS_STATES)
        return 0;
    // Has to run before the new number is stored, since the old one names the subscription to
    // leave.
    if (c->bus != nullptr)
        midi_bus_unsubscribe(c->bus, c->channel);
    c->channel = channel - 1;
    if (c->bus != nullptr)
        midi_bus_subscribe(c->bus, c->channel);
    return 0;
}

// Expects a zeroed record: the bend state, event index and voice link are not set here. The tick,
// process and destroy callbacks are left to the caller.
void classic_poly_init(t_classic_poly *x, const t_keyboard_text *text, int stride)
{
    t_module *m = &x->channel.module;
    module_init(m, 0, 3 * text->voices);
    midi_channel_module_rule(&x->channel, text->channel_handling, text->channel);
    x->channel.sample_rate = text->sample_rate;
    x->voice_count = text->voices;
    x->stride = stride;
    x->pitch_wheel_range = text->bend_range;
    x->bend_ramp = CLASSIC_POLY_BEND_RAMP;
    m->accepts_message = classic_poly_accepts_message;
    m->handle_message = classic_poly_handle_message;
    m->get_midi_channel = classic_poly_get_midi_channel;
    m->set_midi_channel = classic_poly_set_midi_channel;
}

bool classic_poly_next_note(t_classic_poly *x, const t_midi_channel_state *state, int n,
                            t_midi_note *note, uint32_t *time)
{
    t_midi_channel_module *c = &x->channel;
    if (state == nullptr || c->event_index >= state->note_count)
        return false;
    const t_midi_note &e = state->notes[c->event_index];
    const uint32_t start = (uint32_t)c->time;
    // The sign is tested first because a negative time cast to unsigned would look like one far in
    // the future.
    const bool early = e.time < 0 || (uint32_t)e.time < start;
    const uint32_t t = early ? start : (uint32_t)e.time;
    // The event stays unconsumed for a later block. With a start of 64 and n of 64, time 127 is
    // taken and 128 waits. Events behind it wait too, so the list has to be in time order.
    if (t >= start + (uint32_t)n)
        return false;
    ++c->event_index;
    *note = e;
    *time = t;
    return true;
}

void classic_poly_wake_voice(const t_classic_poly *x, int v)
{
    t_wake_link *link = x->voice_link;
    if (link != nullptr && link->savers != nullptr && v >= 0 && v < link->maximum)
        time_saver_wake_saver(&link->savers[v]);
}

int classic_poly_take_note(t_classic_poly *x, VoiceAllocator *allocator, const t_midi_note &note)
{
    int voice;
    if (note.velocity != 0)
    {
        voice = allocator->noteOn(note.note);
        if (voice >= 0)
            classic_poly_wake_voice(x, voice);
    }
    else
        voice = allocator->noteOff(note.note);
    // The allocator may answer a voice this module has no outputs for; turning it into -1 keeps
    // the mark below inside the array.
    if (voice >= x->voice_count)
        voice = -1;
    if (voice >= 0)
        x->touched[voice] = 1;
    return voice;
}

static void classic_poly_advance(t_classic_poly *x, int n)
{
    // Added as unsigned, the time wraps at its limit, where a signed sum would overflow with
    // undefined behaviour.
    x->channel.time = (int32_t)((uint32_t)x->channel.time + (uint32_t)n);
}

bool classic_poly_begin(t_classic_poly *x, int n, const t_midi_channel_state **state)
{
    if (x->channel.bus == nullptr)
    {
        for (int port = 1; port <= x->stride * x->voice_count; ++port)
            memset(module_output(&x->channel.module, port), 0, sizeof(float) * (size_t)n);
        // The time has already moved here, so a caller that gets false must not call
        // classic_poly_end as well.
        classic_poly_advance(x, n);
        return false;
    }
    memset(x->touched, 0, sizeof x->touched);
    *state = midi_channel_module_state(&x->channel);
    return true;
}

static bool classic_poly_bend(t_classic_poly *x, const t_midi_channel_state *state, int n)
{
    const int wheel = state != nullptr ? state->pitch : 8192;
    if (wheel == 8192 && fabsf(x->bend_current) <= 1e-10f && x->bend_target == 0.0f)
        return false;
    // A wheel of 12288 with a range of 0.5 gives 4096 / 8192 x 0.5 = 0.25; a wheel of 0 gives
    // minus the whole range.
    const float target = (float)(wheel - 8192) / 8192.0f * x->pitch_wheel_range;
    if (target != x->bend_target || (x->bend_countdown == 0 && x->bend_current != target))
    {
        x->bend_target = target;
        if (x->bend_ramp <= 0)
        {
            x->bend_current = target;
            x->bend_countdown = 0;
        }
        else
        {
            // The ramp starts from the bend reached so far, so a wheel moved in mid-ramp causes no
            // jump. Going from 0 to 0.25 over 800 samples adds 0.0003125 each.
            x->bend_step = (target - x->bend_current) / (float)x->bend_ramp;
            x->bend_countdown = x->bend_ramp;
        }
    }
    // Every voice replays the same ramp from the block's start.
    t_module *m = &x->channel.module;
    float current = x->bend_current;
    int countdown = x->bend_countdown;
    for (int v = 0; v < x->voice_count; ++v)
    {
        float *p = module_output(m, x->stride * v + 2);
        current = x->bend_current;
        countdown = x->bend_countdown;
        for (int k = 0; k < n; ++k)
        {
            p[k] += current;
            if (countdown > 0)
            {
                --countdown;
                // The last step takes the target itself, so rounding from the added steps does not
                // remain.
                current = countdown == 0 ? x->bend_target : current + x->bend_step;
            }
        }
    }
    // All voices end on the same values, so those of the last one carry over to the next block.
    x->bend_current = current;
    x->bend_countdown = countdown;
    return true;
}

bool classic_poly_end(t_classic_poly *x, const t_midi_channel_state *state, int n)
{
    const bool bent = classic_poly_bend(x, state, n);
    classic_poly_advance(x, n);
    return bent;
}
