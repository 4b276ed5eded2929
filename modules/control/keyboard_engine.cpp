/*
 * Turns one MIDI channel's notes into gate, pitch and velocity signals for a set of voices, with
 * optional arpeggio, pitch bend and unison copies. keyboard_engine_begin finds the channel state,
 * and keyboard_engine_run then renders one block: notes go through the hold tracker and, when on,
 * the arpeggiator, become voice events, and are written out sample by sample. Bend is added to the
 * finished pitch and unison copies are made last, so copies carry the bend too. The steps share
 * the event list, the touched flags and the per-voice steady marks, so their order matters. Setup
 * needs keyboard_engine_init before keyboard_engine_init_parameters, which reads the voice count
 * and sample rate.
 */
#include "modules/control/keyboard_engine.h"

#include "modular/HighNotePriorityVoiceAgeManager.h"
#include "modular/LowNotePriorityVoiceAgeManager.h"
#include "modular/MidiEventList.h"
#include "modular/OptimalVoiceAgeManager.h"
#include "modular/QelGuiQueueWriter.h"
#include "modular/module.h"
#include "modular/module_members.h"
#include "modular/module_parameters.h"
#include "modular/setup_messages.h"
#include "modular/signals.h"
#include "modular/state_text.h"
#include "modular/t_VoiceAllocator.h"
#include "modular/time_saver.h"
#include "modules/dsp/rand15.h"
#include "platform/text_scan.h"
#include "platform/zeroed_reservation.h"

#include <math.h>
#include <new>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#define KEYBOARD_GAP           16  // samples of gate 0 before a note sounds
#define KEYBOARD_RETRIGGER_GAP 400 // for a sounding voice in poly play
#define KEYBOARD_IDLE_CLEAR    512 // samples of gate 0 for voices a polyphony change leaves out
#define KEYBOARD_MIDI_WIRE     2   // the MIDI-wire member's event input
#define KEYBOARD_OMNI_WIRE     17  // the MIDI-wire member's channel value: the omni state

static const float reference_c = 261.6255653f; // Hz of note 60

// Needs all six fields or fails; on failure out may already be partly filled. A voice count
// outside the limits is clamped rather than refused. The name is cut at 63 characters, so its
// buffer needs 64 bytes.
bool keyboard_read_text(const char *text, t_keyboard_text *out)
{
    if (text == nullptr ||
        text_scan(text, "%f %d %f %d %d %63s", &out->sample_rate, &out->channel_handling,
                  &out->bend_range, &out->channel, &out->voices, out->name) != 6)
        return false;
    // The rate sizes the hold tracker's ten-second cap and the delay taps.
    if (!(out->sample_rate > 0.0f && out->sample_rate < 1.0e8f) || !isfinite(out->bend_range))
        return false;
    if (out->voices < KEYBOARD_MIN_VOICES)
        out->voices = KEYBOARD_MIN_VOICES;
    if (out->voices > KEYBOARD_MAX_VOICES)
        out->voices = KEYBOARD_MAX_VOICES;
    return true;
}

// Number of voices one note takes: 1 without unison, 2 in mode 1, 4 in mode 2. Twelve voices in
// mode 2 therefore make three groups.
static int keyboard_divisor(int unison_mode)
{
    return unison_mode == 2 ? 4 : unison_mode == 1 ? 2 : 1;
}

// Outputs count from 1 within a voice: 1 gate, 2 pitch, 3 velocity. With four outputs per voice,
// voice 2 has its gate at 9, its pitch at 10 and its velocity at 11.
static float *keyboard_out(const t_keyboard_engine *k, t_module *m, int voice, int which)
{
    return module_output(m, k->outputs_per_voice * voice + which);
}

// Does nothing while no time saver link has arrived, or when the link covers fewer voices than v.
static void keyboard_wake(const t_keyboard_engine *k, int v)
{
    t_wake_link *link = k->voice_activation;
    if (link != nullptr && link->savers != nullptr && v >= 0 && v < link->maximum)
        time_saver_wake_saver(&link->savers[v]);
}

static bool keyboard_awake(const t_keyboard_engine *k, int v)
{
    const t_wake_link *link = k->voice_activation;
    return link != nullptr && link->savers != nullptr && v >= 0 && v < link->maximum &&
           link->savers[v].awake != 0;
}

// Places the three read taps one, two and three delays behind the write position. Call it again
// whenever ring_write, the delay or the sample rate is set afresh.
static void keyboard_set_taps(t_keyboard_engine *k)
{
    float delay = k->unison_delay_used * k->sample_rate;
    // With this cap the farthest tap, three delays back, still lies within one ring length.
    const float longest = (float)(KEYBOARD_RING / 3 - 1);
    // The negated test turns a NaN into 0 along with negative delays.
    if (!(delay >= 0.0f))
        delay = 0.0f;
    if (delay > longest)
        delay = longest;
    const int d = (int)delay;
    // C++ keeps the sign in a remainder, so the ring length is added before a second remainder.
    // With the write position at 100 and a delay of 240, tap 0 goes from -140 to KEYBOARD_RING -
    // 140.
    for (int t = 0; t < 3; ++t)
        k->ring_read[t] =
            ((k->ring_write - (t + 1) * d) % KEYBOARD_RING + KEYBOARD_RING) % KEYBOARD_RING;
}

// One full ring for each primary voice. Unison has at most half as many primaries as voices, so
// half a ring per voice is enough: 8 voices make 4 primaries, which need 4 rings.
static size_t keyboard_ring_floats(const t_keyboard_engine *k)
{
    return (size_t)k->max_voices * (KEYBOARD_RING / 2);
}

// Only the pages unison wrote since the last clear: the rest of the rings still reads as zeros.
static void keyboard_clear_rings(t_keyboard_engine *k)
{
    written_pages_clear(&k->ring_pages, k->rings, 3);
}

// Returns false as soon as an allocation fails, leaving the rest unbuilt; keyboard_record_init
// then frees the module. The parameter members are constructed before the first step that can
// fail, so they exist on that path too.
bool keyboard_engine_init(t_keyboard_engine *k, t_module *m, const t_keyboard_text *text,
                          bool midi_wire, int outputs_per_voice)
{
    construct_members(&k->tuning_int, &k->tuning_dec, &k->tuning_type, &k->tuning_note_ref,
                      &k->octave_detune, &k->semitone_detune, &k->stretch, &k->error,
                      &k->velocity_curve, &k->mono_poly, &k->voice_mode, &k->unisson_mode,
                      &k->unisson_delay, &k->alt_unison_on, &k->alt_unison_mode, &k->do_hold_pedal,
                      &k->bend_range, &k->polyphony);
    for (t_keyboard_int &digit : k->digits)
        construct_members(&digit);
    arp_construct(&k->arp);
    const int v = text->voices;
    k->sample_rate = text->sample_rate;
    k->max_voices = v;
    k->voice_count = v;
    k->group_count = v;
    k->outputs_per_voice = outputs_per_voice;
    k->midi_wire = midi_wire ? 1 : 0;
    int channel = text->channel;
    // Unless the handling is 1, a channel of 1 in the text means omni, just like 0.
    if (text->channel_handling != 1 && channel == 1)
        channel = 0;
    // With a MIDI wire the engine makes and owns its bus, which keyboard_engine_begin fills from
    // the input events, and the channel in the text is ignored.
    if (midi_wire)
    {
        channel = KEYBOARD_OMNI_WIRE;
        k->bus = midi_bus_new();
        if (k->bus == nullptr)
            return false;
        midi_bus_set_omni(k->bus, 1);
        midi_bus_subscribe(k->bus, MIDI_BUS_OMNI); // nobody else subscribes the own bus
    }
    if (channel < 0)
        channel = 0;
    if (channel > MIDI_BUS_STATES)
        channel = MIDI_BUS_STATES;
    // The text counts channels from 1 and the engine from 0, so channel 10 becomes index 9. For
    // omni, index 0 is a stand-by until a bus arrives in keyboard_engine_handle_message.
    k->omni = channel == 0 ? 1 : 0;
    k->midi_channel = channel == 0 ? 0 : channel - 1;
    k->bend_ramp = KEYBOARD_BEND_RAMP;
    // One allocator for each pair of voice mode and unison mode, at index mode * 3 + unison. With
    // 8 voices the three of a mode manage 8, 4 and 2 groups. Having them ready means a mode change
    // in keyboard_engine_run picks one instead of allocating.
    for (int mode = 0; mode < 3; ++mode)
        for (int div = 0; div < 3; ++div)
        {
            const int count = v / keyboard_divisor(div);
            VoiceAllocator *&a = k->allocators[mode * 3 + div];
            if (mode == 0)
                a = new (std::nothrow) t_VoiceAllocator<HighNotePriorityVoiceAgeManager>(count, v);
            else if (mode == 1)
                a = new (std::nothrow) t_VoiceAllocator<LowNotePriorityVoiceAgeManager>(count, v);
            else
                a = new (std::nothrow) t_VoiceAllocator<OptimalVoiceAgeManager>(count, v);
            if (a == nullptr)
                return false;
        }
    // Index 6 is voice mode 2 without unison, matching the defaults set in
    // keyboard_engine_init_parameters.
    k->current = k->allocators[2 * 3];
    k->mono_poly_seen = 1;
    // No valid mode equals -1, so the first block that has a bus runs the allocator selection.
    k->voice_mode_seen = -1;
    k->mono_note = -1;
    // Reserved untouched: the rings take memory only for what unison writes into them.
    for (float *&ring : k->rings)
    {
        ring = (float *)zeroed_reservation_alloc(keyboard_ring_floats(k) * sizeof(float));
        if (ring == nullptr)
            return false;
    }
    if (!written_pages_init(&k->ring_pages, keyboard_ring_floats(k)))
        return false;
    for (t_pm_voice &voice : k->voices)
        voice.note = -1;
    note_hold_init(&k->hold, k->sample_rate);
    // Pitch is in octaves from note 60: note 72 gives 1.0 and note 69 gives 0.75. Tuning events
    // later replace single entries.
    for (int n = 0; n < NOTE_COUNT; ++n)
        k->note_pitch[n] = (float)(n - 60) * (1.0f / 12.0f);
    // In samples at 44100 Hz; keyboard_start_note scales it to the real rate.
    k->restrike_gap = 50.0f;
    (void)m;
    return true;
}

// Sets ranges and defaults, then copies the defaults into the fields that keyboard_engine_run
// compares against, so the first block doesn't take them for changes.
void keyboard_engine_init_parameters(t_keyboard_engine *k, float bend_range, const char *bend_name)
{
    k->tuning_int.init(KEYBOARD_TUNING_INT, 377.0f, 504.0f, 440.0f, "tuning_int", 0);
    k->tuning_dec.init(KEYBOARD_TUNING_DEC, 0.0f, 99.0f, 0.0f, "tuning_dec", 0);
    k->tuning_type.init(KEYBOARD_TUNING_TYPE, 0.0f, 1.0f, 0.0f, "tuning_type", 0);
    k->tuning_note_ref.init(KEYBOARD_TUNING_NOTE_REF, 0.0f, 127.0f, 69.0f, "tuning_note_ref", 0);
    k->octave_detune.init(KEYBOARD_OCTAVE_DETUNE, -3.0f, 3.0f, 0.0f, "octave_detune", 0);
    k->semitone_detune.init(KEYBOARD_SEMITONE_DETUNE, -12.0f, 12.0f, 0.0f, "semitone_detune", 0);
    k->stretch.init(KEYBOARD_STRETCH, 0.992f, 1.008f, 1.0f, "stretch", 0);
    k->error.init(KEYBOARD_ERROR, 0.0f, 0.02f, 0.0f, "error", 0);
    k->velocity_curve.init(KEYBOARD_VELOCITY_CURVE, 0.0f, 2.0f, 1.0f, "velocity_curve", 0);
    k->mono_poly.init(KEYBOARD_MONO_POLY, 0.0f, 1.0f, 1.0f, "mono_poly", 0);
    k->voice_mode.init(KEYBOARD_VOICE_MODE, 0.0f, 2.0f, 2.0f, "voice_mode", 0);
    k->unisson_mode.init(KEYBOARD_UNISON_MODE, 0.0f, 2.0f, 0.0f, "unisson_mode", 0);
    k->unisson_delay.init(KEYBOARD_UNISON_DELAY, 0.002f, 0.1f, 0.005f, "unisson_delay", 0);
    k->alt_unison_on.init(KEYBOARD_ALT_UNISON_ON, 0.0f, 1.0f, 0.0f, "alt_unison_on", 0);
    k->alt_unison_mode.init(KEYBOARD_ALT_UNISON_MODE, 0.0f, 1.0f, 0.0f, "alt_unison_mode", 0);
    k->do_hold_pedal.init(KEYBOARD_DO_HOLD_PEDAL, 0.0f, 1.0f, 1.0f, "do_hold_pedal", 0);
    // The leading digit counts thousands of Hz and can pass 9: note 127 lies near 12544 Hz, which
    // shows as 12 followed by 5, 4 and so on.
    k->digits[0].init(KEYBOARD_DIGIT, 0.0f, 15.0f, 0.0f, "", 0);
    for (int d = 1; d < 5; ++d)
        k->digits[d].init(KEYBOARD_DIGIT + d, 0.0f, 9.0f, 0.0f, "", 0);
    k->bend_range.init(KEYBOARD_BEND_RANGE, 0.0f, 1.0f, bend_range, bend_name, 0);
    // The stored value is the voice count minus 2, so 0 means two voices and 6 means eight.
    k->polyphony.init(KEYBOARD_POLYPHONY, 0.0f, 62.0f, (float)(k->max_voices - 2), "polyphony", 0);
    // In octaves like the pitches, so two semitones are 1/6.
    k->pitch_wheel_range = bend_range;
    k->unison_mode = k->unisson_mode.value.value;
    k->unison_delay_used = k->unisson_delay.value.value;
    keyboard_set_taps(k);
    k->arp_was_active = k->arp.active.value.value > 0 ? 1 : 0;
}

// The ring size is worked out again from max_voices, which must therefore keep the value it had at
// allocation.
void keyboard_engine_destroy(t_keyboard_engine *k)
{
    for (float *&ring : k->rings)
    {
        zeroed_reservation_free(ring, keyboard_ring_floats(k) * sizeof(float));
        ring = nullptr;
    }
    written_pages_free(&k->ring_pages);
    for (VoiceAllocator *&a : k->allocators)
    {
        delete a;
        a = nullptr;
    }
    k->current = nullptr;
    // The bus belongs to the engine just in wire mode; otherwise it came with a setup message and
    // is left alone.
    if (k->midi_wire && k->bus != nullptr)
        midi_bus_free(k->bus);
    k->bus = nullptr;
    destroy_members(&k->tuning_int, &k->tuning_dec, &k->tuning_type, &k->tuning_note_ref,
                    &k->octave_detune, &k->semitone_detune, &k->stretch, &k->error,
                    &k->velocity_curve, &k->mono_poly, &k->voice_mode, &k->unisson_mode,
                    &k->unisson_delay, &k->alt_unison_on, &k->alt_unison_mode, &k->do_hold_pedal,
                    &k->bend_range, &k->polyphony);
    for (t_keyboard_int &digit : k->digits)
        destroy_members(&digit);
    arp_destroy(&k->arp);
}

// Tells whether values the engine changes by itself can be reported to a listener.
static bool keyboard_reports(const t_module *m)
{
    return m->saved != 0 && m->listener != nullptr;
}

// Makes the allocator for the voice and unison modes current; a new one starts afresh.
static void keyboard_select_allocator(t_keyboard_engine *k)
{
    const int mode = k->voice_mode.value.value;
    // A mode outside 0 to 2 would index past its row of the table, so the current allocator stays.
    if (k->unison_mode < 0 || k->unison_mode > 2 || mode < 0 || mode > 2)
        return;
    VoiceAllocator *pick = k->allocators[mode * 3 + k->unison_mode];
    if (pick != k->current)
    {
        k->current = pick;
        pick->reset(k->voice_count / keyboard_divisor(k->unison_mode));
    }
}

// Active voices from the polyphony, never above the allocated ones; unison x4 needs four.
static void keyboard_apply_polyphony(t_keyboard_engine *k, t_module *m)
{
    int count = k->polyphony.value.value + 2;
    if (count > k->max_voices)
        count = k->max_voices;
    if (k->unison_mode == 2 && count <= 3)
    {
        if (k->max_voices > 3)
            count = 4;
        else
        {
            // Fewer than four voices can't form a group of four, so unison drops to pairs. The
            // parameter is changed along with the field, or the next block would see them differ
            // and go through the change again.
            k->unison_mode = 1;
            k->unisson_mode.updateValue(1.0f);
            if (keyboard_reports(m))
                m->listener->writeQueryResult(m, KEYBOARD_UNISON_MODE);
        }
    }
    k->voice_count = count;
    const int div = keyboard_divisor(k->unison_mode);
    k->current->reset(count / div);
    k->group_count = count / div;
    // Voices may still hold notes under the old grouping, so the next reset check in
    // keyboard_engine_run silences them. The second flag has the gates above the new count zeroed
    // at the start of a later block.
    k->reset_request = 1;
    k->clear_idle_gates = 1;
}

// Shows the frequency of the reference note, fine tuning included, as four whole digits and one
// tenth. Note 69 has pitch 0.75, and 261.6256 * 2^0.75 is 440 Hz, shown as 0 4 4 0 and 0.
static void keyboard_show_reference(t_keyboard_engine *k, t_module *m)
{
    int ref = k->tuning_note_ref.value.value;
    ref = ref < 0 ? 0 : ref > 127 ? 127 : ref;
    const double f = (double)reference_c *
                     exp2((double)k->note_pitch[ref] + (double)k->tuning_fine->value.value);
    int whole = (int)f;
    int tenth = (int)(10.0 * (f - whole));
    // Rounds to the nearest tenth and carries. A result of 439.99998 starts as 439 and 9 tenths
    // with almost 0.1 left over, so the tenth becomes 10 and the display reads 440.0.
    if (f - whole - 0.1 * tenth > 0.05)
    {
        if (++tenth == 10)
        {
            tenth = 0;
            ++whole;
        }
    }
    const int digits[5] = {whole / 1000, (whole % 1000) / 100, (whole % 100) / 10, whole % 10,
                           tenth};
    for (int d = 0; d < 5; ++d)
        k->digits[d].updateValue((float)digits[d]);
    if (keyboard_reports(m))
        for (int d = 0; d < 5; ++d)
            m->listener->writeQueryResult(m, KEYBOARD_DIGIT + d);
}

// Reacts to a parameter that already holds its new value. Bend range and polyphony act on changes
// made by message; a value announced as PARAMETER_LOADED doesn't touch the wheel range or the
// voice count here.
void keyboard_engine_parameter_changed(t_keyboard_engine *k, t_module *m, int id, intptr_t how)
{
    switch (id)
    {
        case KEYBOARD_TUNING_NOTE_REF: // the display follows the reference note too
        case KEYBOARD_TUNING_FINE:
            if (k->tuning_fine != nullptr)
                keyboard_show_reference(k, m);
            break;
        case ARP_LATCH_PARAM:
            // Turning the latch off also drops the arpeggiator's latched_empty mark.
            if (k->arp.latch.getMidiValue() == 0)
                k->arp.latched_empty = 0;
            break;
        case KEYBOARD_BEND_RANGE:
            if (how == PARAMETER_SET_BY_MESSAGE)
                k->pitch_wheel_range = k->bend_range.value.value;
            break;
        case KEYBOARD_POLYPHONY:
            if (how == PARAMETER_SET_BY_MESSAGE && k->current != nullptr)
                keyboard_apply_polyphony(k, m);
            break;
        case KEYBOARD_ALT_UNISON_ON:
        case KEYBOARD_ALT_UNISON_MODE:
            // Folds the on switch and the two-way mode into the one unison value: off gives 0, on
            // gives 1 for pairs or 2 for fours. keyboard_engine_run notices the difference in its
            // next block.
            k->unisson_mode.updateValue(k->alt_unison_on.value.value > 0
                                            ? (float)(k->alt_unison_mode.value.value + 1)
                                            : 0.0f);
            break;
        default:
            break;
    }
}

// Turns the older tuning in Hz, relative to 440, into octave, semitone and fine steps. tuning_fine
// is used without a null check, so it must be set beforehand. Each new value is announced through
// parameter_changed, which keeps the frequency display in step.
void keyboard_engine_convert_old_tuning(t_keyboard_engine *k, t_module *m)
{
    k->tuning_type.updateValue(0.0f);
    m->parameter_changed(m, KEYBOARD_TUNING_TYPE, PARAMETER_LOADED);
    k->tuning_note_ref.updateValue(60.0f);
    m->parameter_changed(m, KEYBOARD_TUNING_NOTE_REF, PARAMETER_LOADED);
    k->tuning_fine->updateValue(0.0f);
    m->parameter_changed(m, KEYBOARD_TUNING_FINE, PARAMETER_LOADED);
    const double frequency =
        (double)k->tuning_int.value.value + (double)k->tuning_dec.value.value * 0.01;
    double e = log2(frequency / 440.0);
    // The sign is set aside so that truncation works the same way for tunings above and below 440.
    const int s = e < 0.0 ? -1 : 1;
    e = fabs(e);
    int g = (int)e;
    const double h = (e - g) * 12.0;
    int l = (int)h;
    double r = (h - l) / 12.0;
    // More than half a semitone left over rounds up to the next one, with the fine part turning
    // the other way. For 377 Hz the distance is 2.675 semitones down, so the result is 3 semitones
    // down and about 0.027 octave up.
    if (r > 1.0 / 24.0)
    {
        r -= 1.0 / 12.0;
        ++l;
    }
    k->tuning_fine->updateValue((float)(s * r));
    m->parameter_changed(m, KEYBOARD_TUNING_FINE, PARAMETER_LOADED);
    int semis = s * l;
    g *= s;
    const int c = k->semitone_detune.value.value;
    // Carries into the octave until the sum fits -12 to 12. A detune of 11 plus 2 semitones makes
    // 13, which becomes 1 semitone and one octave more.
    while (c + semis > 12)
    {
        semis -= 12;
        ++g;
    }
    while (c + semis < -12)
    {
        semis += 12;
        --g;
    }
    int semitone = c + semis;
    const int octave = k->octave_detune.value.value;
    // Twelve semitones are written as a whole octave where the octave range of -3 to 3 has room;
    // otherwise they stay as semitones.
    if (semitone == 12 && octave + g < 3)
    {
        semitone = 0;
        ++g;
    }
    else if (semitone == -12 && octave + g > -3)
    {
        semitone = 0;
        --g;
    }
    k->semitone_detune.updateValue((float)semitone);
    m->parameter_changed(m, KEYBOARD_SEMITONE_DETUNE, PARAMETER_LOADED);
    k->octave_detune.updateValue((float)(octave + g));
    m->parameter_changed(m, KEYBOARD_OCTAVE_DETUNE, PARAMETER_LOADED);
    if (m->listener != nullptr)
        for (int id : {KEYBOARD_TUNING_TYPE, KEYBOARD_TUNING_NOTE_REF, KEYBOARD_TUNING_FINE,
                       KEYBOARD_SEMITONE_DETUNE, KEYBOARD_OCTAVE_DETUNE})
            m->listener->writeQueryResult(m, id);
}

// Starts the unison delay over and asks for a full reset if something is sounding. What counts as
// sounding is kept in a different place in each play mode: the arpeggiator's pool, the current
// allocator or the mono velocity table.
void keyboard_engine_reset(t_keyboard_engine *k)
{
    keyboard_clear_rings(k);
    k->ring_write = 0;
    k->unison_delay_used = k->unisson_delay.value.value;
    keyboard_set_taps(k);
    // Makes the next block ignore the channel's all-notes-off flag; keyboard_engine_run then
    // clears it.
    k->reset_done = 1;
    bool sounding = false;
    if (k->arp.active.value.value > 0)
        sounding = k->arp.pool_count > 0;
    else if (k->mono_poly.value.value != 0)
        for (int n = 0; n < NOTE_COUNT && !sounding; ++n)
            sounding = k->current->isNoteOn(n);
    else
        for (int n = 0; n < NOTE_COUNT && !sounding; ++n)
            sounding = k->mono_velocity[n] != 0;
    if (sounding)
        k->reset_request = 1;
}

// Answers the channel counted from 1, or 0 for no. In wire mode MIDI setup is refused because the
// engine feeds its own bus.
int keyboard_engine_accepts_message(const t_keyboard_engine *k, int kind)
{
    return kind == SETUP_MIDI_IN && !k->midi_wire ? k->midi_channel + 1 : 0;
}

int keyboard_engine_handle_message(t_keyboard_engine *k, int kind, va_list args)
{
    if (kind == SETUP_POLY_CPU_TIME_SAVER)
    {
        k->voice_activation = setup_read_poly_time_saver(args);
        return 1;
    }
    if (kind != SETUP_MIDI_IN || k->midi_wire)
        return 0;
    const t_midi_in_setup setup = setup_read_midi_in(args);
    k->bus = setup.bus;
    // In omni mode the channel follows whatever the bus that just arrived is set to.
    if (k->omni && k->bus != nullptr)
        k->midi_channel = midi_bus_omni(k->bus) ? MIDI_BUS_OMNI : midi_bus_channel(k->bus);
    // Completes a channel change that came while there was no bus to subscribe to.
    if (k->subscribe_pending && k->bus != nullptr)
    {
        midi_bus_subscribe(k->bus, k->midi_channel);
        k->subscribe_pending = 0;
    }
    // Note reading starts over at the setup's time, and each keyboard_engine_run moves
    // sample_offset on from there.
    k->event_index = 0;
    k->sample_offset = setup.time;
    return 1;
}

// Takes a channel counted from 1 and ignores one that is out of range or already set. The return
// value is 0 in every case, so it doesn't tell whether the channel changed.
int keyboard_engine_set_midi_channel(t_keyboard_engine *k, int channel)
{
    if (k->midi_wire || channel == k->midi_channel + 1 || channel < 1 || channel > MIDI_BUS_STATES)
        return 0;
    // The old index is needed to unsubscribe, so this comes before midi_channel is overwritten.
    if (k->bus != nullptr)
        midi_bus_unsubscribe(k->bus, k->midi_channel);
    k->midi_channel = channel - 1;
    if (k->bus != nullptr)
        midi_bus_subscribe(k->bus, k->midi_channel);
    else
        k->subscribe_pending = 1;
    return 0;
}

// Prepares the block and returns the channel's state, or null without a bus or with an index out
// of range. keyboard_engine_run takes a null state as no notes and no pedal.
t_midi_channel_state *keyboard_engine_begin(t_keyboard_engine *k, t_module *m, int n)
{
    if (k->midi_wire && k->bus != nullptr)
    {
        // The own bus holds one block at a time: without clearing it, the last block's notes would
        // be read again. Its event times count from the block start, hence the zero offset below.
        midi_bus_clear(k->bus);
        const MidiEventList *in = module_input_events(m, KEYBOARD_MIDI_WIRE);
        if (in != nullptr)
            for (int64_t i = 0; i < in->size(); ++i)
            {
                const t_midi_event &e = in->eventAt(i);
                if (e.time < (uint32_t)n)
                    midi_bus_dispatch_raw(k->bus, &e);
            }
        k->event_index = 0;
        k->sample_offset = 0;
    }
    if (k->bus == nullptr || k->midi_channel < 0 || k->midi_channel >= MIDI_BUS_STATES)
        return nullptr;
    return k->bus->states[k->midi_channel];
}

// Every voice silent and every allocator, tracker and arpeggiator back to no note.
static void keyboard_full_reset(t_keyboard_engine *k)
{
    for (int v = 0; v < k->voice_count; ++v)
        if (k->voices[v].gate != 0.0f)
        {
            k->voices[v].gate = 0.0f;
            // Marked as touched so that keyboard_voice_outputs writes the zero gate instead of
            // trusting a steady buffer.
            k->touched[v] = 1;
        }
    for (VoiceAllocator *a : k->allocators)
        a->allNotesOff();
    note_hold_clear(&k->hold);
    arp_reset(&k->arp);
    k->mono_note = -1;
    k->mono_counter = 0;
    memset(k->mono_velocity, 0, sizeof k->mono_velocity);
    memset(k->mono_order, 0, sizeof k->mono_order);
}

// Adds to the block's event list, which must stay in time order. A voice of -1 is listed but
// reaches no output.
static void keyboard_append(t_keyboard_engine *k, int time, int note, int velocity, int voice)
{
    // Note-ons must pass note_event_room, while note-offs may fill the list to its end. A lost
    // note-on is a missing note, but a lost note-off would leave a gate open.
    const bool fits = velocity > 0 ? note_event_room(k->event_count) : k->event_count < NOTE_EVENTS;
    if (!fits)
    {
        ++k->dropped;
        return;
    }
    k->events[k->event_count++] = t_voice_event{time, note, velocity, voice};
    if (voice >= 0)
        k->touched[voice] = 1;
}

static void keyboard_assign_poly(t_keyboard_engine *k, const t_note_event &e)
{
    int voice;
    if (e.velocity == 0)
        voice = k->current->noteOff(e.note);
    else if (k->restrike_new_voice && k->current->isNoteOn(e.note))
    {
        const int old = k->current->voiceOfNote(e.note);
        voice = k->current->noteOnAvoiding(e.note, old);
        if (old >= 0 && old < k->group_count && old != voice)
            keyboard_append(k, e.time, e.note, 0, old);
    }
    else
        voice = k->current->noteOn(e.note);
    // Voices from group_count up are unison copies or idle, so a note can't be played on them
    // directly.
    if (voice >= k->group_count)
        voice = -1;
    keyboard_append(k, e.time, e.note, e.velocity, voice);
}

// Plays voice 0 from a table of held notes. With 60, 64 and 62 pressed in that order, mode 0 picks
// 64 as the highest, mode 1 picks 60 as the lowest and mode 2 picks 62 as the latest.
static void keyboard_assign_mono(t_keyboard_engine *k, const t_note_event &e)
{
    k->mono_velocity[e.note] = e.velocity;
    k->mono_order[e.note] = e.velocity >= 1 ? ++k->mono_counter : 0;
    int target = -1;
    const int mode = k->voice_mode.value.value;
    for (int n = 0; n < NOTE_COUNT; ++n)
    {
        if (k->mono_velocity[n] <= 0)
            continue;
        if (mode == 1)
        {
            target = n;
            break;
        }
        if (mode == 0 || target < 0 || k->mono_order[n] > k->mono_order[target])
            target = n;
    }
    // The chosen note has the highest order, so the counter can fall back to it without making
    // duplicates. If the note with order 3 is released and 2 is the latest left, the next press
    // gets 3 again.
    if (mode == 2 && target >= 0)
        k->mono_counter = k->mono_order[target];
    if (target < 0)
    {
        if (k->mono_note >= 0)
            keyboard_append(k, e.time, k->mono_note, 0, 0);
        k->mono_note = -1;
    }
    else if (target != k->mono_note)
    {
        k->mono_note = target;
        keyboard_append(k, e.time, target, k->mono_velocity[target], 0);
    }
}

static void keyboard_send_voice_events(t_keyboard_engine *k, t_module *m, int window)
{
    for (int i = 0; i < k->event_count; ++i)
    {
        const t_voice_event &e = k->events[i];
        if (e.voice < 0)
            continue;
        // The last output of a voice carries its events, after gate, pitch and velocity.
        MidiEventList *out = module_output_events(m, k->outputs_per_voice * (e.voice + 1));
        if (out == nullptr)
            continue;
        // Event times in the list count from the window's base, whereas the output wants samples
        // from the block start. Releases go out as 0x90 with velocity 0, which MIDI treats as a
        // note-off.
        const int time = e.time - window;
        t_midi_event event{
            (uint32_t)(time > 0 ? time : 0), 0x90, (uint8_t)e.note, (uint8_t)e.velocity, 0, 0};
        out->insert(event);
    }
}

static void keyboard_start_note(t_keyboard_engine *k, int v, const t_voice_event &e, float offset,
                                bool hold_down)
{
    t_pm_voice &voice = k->voices[v];
    // A release takes effect at once and also cancels a gap still running, so the note can't open
    // its gate afterwards.
    if (e.velocity == 0)
    {
        voice.gate = 0.0f;
        voice.countdown = 0;
        return;
    }
    // The countdown keeps the gate at 0 for a while so that a voice already sounding shows a new
    // rising edge.
    const bool sounding = voice.gate != 0.0f;
    if (k->strict_retrigger)
        voice.countdown = sounding ? KEYBOARD_GAP : 0;
    else if (sounding && k->mono_poly.value.value != 0)
    {
        // The gap is scaled so that it lasts equally long at other rates: 50 samples at 44100 Hz
        // become 54 at 48000.
        const float gap = k->restrike_gap * k->sample_rate / 44100.0f;
        voice.countdown = k->restrike_smoothing && hold_down ? (int)gap : KEYBOARD_RETRIGGER_GAP;
    }
    else
        voice.countdown = KEYBOARD_GAP;
    keyboard_wake(k, v);
    float pitch = k->note_pitch[e.note];
    if (k->tuning_type.value.value == 0)
    {
        int r = k->tuning_note_ref.value.value;
        r = r < 0 ? 0 : r > 127 ? 127 : r;
        // Stretches the distance to the reference note, which itself stays put. Note 81 with
        // reference 69 and stretch 1.008 goes from 1.75 to 0.75 + 1.008 = 1.758. The error adds a
        // fresh random amount at each note start, so repeats of a note differ slightly.
        pitch = (pitch - k->note_pitch[r]) * k->stretch.value.value + k->note_pitch[r] +
                (float)rand15() / 32768.0f * k->error.value.value;
    }
    // The block's tuning offset is stored within the pitch, which is why keyboard_engine_run has
    // to shift held voices when that offset changes.
    voice.pitch = pitch + offset;
    // Velocity 64 gives 0.5 with curve 1, 0.25 with curve 2 and 1 with curve 0.
    voice.velocity = powf((float)e.velocity / 128.0f, k->velocity_curve.value.value);
    voice.gate = 1.0f;
    voice.note = e.note;
}

static void keyboard_write_sample(t_keyboard_engine *k, int v, float *g, float *p, float *vel,
                                  int i)
{
    t_pm_voice &voice = k->voices[v];
    // During the gap the new pitch and velocity are already on the outputs, so they are settled
    // when the gate opens.
    if (voice.countdown > 0)
    {
        g[i] = 0.0f;
        --voice.countdown;
    }
    else
    {
        // Wakes the voice on the sample where its gate opens. A restruck voice may still have 1 in
        // previous_gate, and then relies on the wake in keyboard_start_note.
        if (voice.gate > 0.0f && voice.gate != voice.previous_gate)
            keyboard_wake(k, v);
        g[i] = voice.gate;
        voice.previous_gate = voice.gate;
    }
    p[i] = voice.pitch;
    vel[i] = voice.velocity;
}

// Renders one primary voice in one of three ways: sample by sample when it has events, not at all
// when its buffers already hold the right constants, or plainly otherwise.
static void keyboard_voice_outputs(t_keyboard_engine *k, t_module *m, int v, int n, int window,
                                   float offset, bool hold_down)
{
    t_pm_voice &voice = k->voices[v];
    float *g = keyboard_out(k, m, v, 1), *p = keyboard_out(k, m, v, 2),
          *vel = keyboard_out(k, m, v, 3);
    if (k->touched[v])
    {
        int next = 0;
        for (int i = 0; i < n; ++i)
        {
            // Events start on their exact sample. The scan goes forward once through the shared
            // list and skips other voices' entries.
            for (; next < k->event_count && k->events[next].time <= window + i; ++next)
                if (k->events[next].voice == v)
                    keyboard_start_note(k, v, k->events[next], offset, hold_down);
            keyboard_write_sample(k, v, g, p, vel, i);
        }
        voice.steady = 0;
        return;
    }
    if (voice.steady)
    {
        // The buffers still hold this voice's constants from an earlier block, so just a longer
        // block needs more samples: after 64 steady samples, a block of 128 fills 64 to 127. Code
        // that changes these buffers must clear steady.
        if (voice.steady_length >= n)
            return;
        for (int i = voice.steady_length; i < n; ++i)
        {
            g[i] = voice.gate;
            p[i] = voice.pitch;
            vel[i] = voice.velocity;
        }
        voice.steady_length = n;
        return;
    }
    // With no gap left, this block writes constants, so the next one can reuse them.
    if (voice.countdown == 0)
    {
        voice.steady = 1;
        voice.steady_length = n;
    }
    for (int i = 0; i < n; ++i)
        keyboard_write_sample(k, v, g, p, vel, i);
}

// Adds the wheel to the pitch outputs of the primary voices. 8192 is the centre and 0 gives the
// full range downwards. At rest in the centre it returns early, which keeps steady voices cheap.
static void keyboard_bend(t_keyboard_engine *k, t_module *m, int n, int bend, int voices)
{
    if (bend == 8192 && k->bend_current == 0.0f && k->bend_target == 0.0f)
        return;
    const float target = (float)(bend - 8192) / 8192.0f * k->pitch_wheel_range;
    // A new target is taken up once the running ramp has ended; a wheel move in between is picked
    // up by a later block.
    if (fabsf(target - k->bend_target) > 0.000001f && k->bend_countdown == 0)
    {
        k->bend_target = target;
        if (target == k->bend_current)
            k->bend_countdown = 0;
        else
        {
            k->bend_step = (target - k->bend_current) / (float)k->bend_ramp;
            k->bend_countdown = k->bend_ramp;
        }
    }
    for (int i = 0; i < n; ++i)
    {
        for (int v = 0; v < voices; ++v)
            keyboard_out(k, m, v, 2)[i] += k->bend_current;
        if (k->bend_countdown > 0)
        {
            --k->bend_countdown;
            // The last step lands on the target itself, so rounding doesn't build up and a return
            // to centre reaches exactly 0, as the early return needs.
            k->bend_current =
                k->bend_countdown == 0 ? k->bend_target : k->bend_current + k->bend_step;
        }
    }
    // The bend was added in place. Had the voices stayed steady, the next block would add it again
    // to the same samples.
    for (int v = 0; v < voices; ++v)
        k->voices[v].steady = 0;
}

// Copy set c (1..3) of every primary voice replays it from the delay rings, detuned.
static void keyboard_unison(t_keyboard_engine *k, t_module *m, int n, float detune)
{
    const int e = k->group_count;
    const int sets = k->unison_mode == 2 ? 3 : 1;
    static const float detune_factor[3] = {1.0f, -1.0f, 2.0f};
    for (int j = 0; j < e; ++j)
    {
        float *ring[3];
        for (int r = 0; r < 3; ++r)
            ring[r] = k->rings[r] + (size_t)j * KEYBOARD_RING;
        for (int r = 0; r < 3; ++r)
        {
            const float *in = keyboard_out(k, m, j, r + 1);
            for (int i = 0; i < n; ++i)
                ring[r][(k->ring_write + i) % KEYBOARD_RING] = in[i];
        }
        // Records what was written, so keyboard_clear_rings knows which parts to zero.
        written_pages_mark_ring(&k->ring_pages, (size_t)j * KEYBOARD_RING, KEYBOARD_RING,
                                (size_t)k->ring_write, (size_t)n);
        for (int c = 0; c < sets; ++c)
        {
            // Copies follow the primaries set by set. With two primaries in fours, primary 1 has
            // copies at voices 3, 5 and 7, detuned by 1, -1 and 2 times the amount.
            const int copy = e * (c + 1) + j;
            if (copy >= k->max_voices)
                break;
            const float shift = detune_factor[c] * detune;
            for (int r = 0; r < 3; ++r)
            {
                float *out = keyboard_out(k, m, copy, r + 1);
                for (int i = 0; i < n; ++i)
                    out[i] =
                        ring[r][(k->ring_read[c] + i) % KEYBOARD_RING] + (r == 1 ? shift : 0.0f);
            }
            k->voices[copy].steady = 0;
            // Copies get no note events of their own, so they are woken along with their primary.
            if (keyboard_awake(k, j))
                keyboard_wake(k, copy);
        }
    }
    // Write and read positions move together after the last voice, which keeps the taps at their
    // distance.
    k->ring_write = (k->ring_write + n) % KEYBOARD_RING;
    for (int &read : k->ring_read)
        read = (read + n) % KEYBOARD_RING;
}

// Covers voices from up to but not including to, and either the gate alone or all three signals.
static void keyboard_zero_voices(t_keyboard_engine *k, t_module *m, int from, int to, int n,
                                 bool gates_only)
{
    for (int v = from; v < to; ++v)
        for (int which = 1; which <= (gates_only ? 1 : 3); ++which)
            memset(keyboard_out(k, m, v, which), 0, sizeof(float) * (size_t)n);
}

// Reads retuning events, whose value bits are a float offset in octaves from equal temperament.
// Note 69 with 0.01 gets pitch 0.76. The entry is replaced, not added to, and a note already
// sounding keeps the pitch it started with.
static void keyboard_tuning_events(t_keyboard_engine *k)
{
    const MidiEventList &list = k->bus->events;
    for (int64_t i = 0; i < list.size(); ++i)
    {
        const t_midi_event &e = list.eventAt(i);
        if (e.status != 0xF0 || e.data1 != 0x80 || e.data2 >= NOTE_COUNT)
            continue; // a note byte beyond the table is no note
        float value;
        memcpy(&value, &e.value, sizeof value);
        if (isfinite(value))
            k->note_pitch[e.data2] = (float)(e.data2 - 60) / 12.0f + value;
    }
}

// Renders n samples. Parameter changes and resets are dealt with before notes are assigned, so
// notes of this block survive a reset made in the same block.
void keyboard_engine_run(t_keyboard_engine *k, t_module *m, int n,
                         const t_midi_channel_state *state, const t_keyboard_block &block)
{
    if (k->clear_idle_gates)
    {
        keyboard_zero_voices(k, m, k->voice_count, k->max_voices,
                             n < KEYBOARD_IDLE_CLEAR ? n : KEYBOARD_IDLE_CLEAR, true);
        k->clear_idle_gates = 0;
    }
    // Without a bus the voices are silent, but time still advances so that the window stays right.
    if (k->bus == nullptr)
    {
        keyboard_zero_voices(k, m, 0, k->voice_count, n, false);
        for (int v = 0; v < k->voice_count; ++v)
            k->voices[v].steady = 0;
        k->sample_offset += n;
        k->reset_request = k->reset_done = 0;
        return;
    }
    keyboard_tuning_events(k);
    const bool arp_on = k->arp.active.value.value > 0;
    k->event_count = 0;
    if (k->voice_mode.value.value != k->voice_mode_seen)
    {
        keyboard_select_allocator(k);
        k->voice_mode_seen = k->voice_mode.value.value;
    }
    const bool damper = state != nullptr && state->damper != 0;
    const bool pedal = damper && k->do_hold_pedal.value.value > 0;
    // Gives the hold tracker a valid pointer when there is no channel state.
    static const t_note_event no_notes[1] = {};
    note_hold_process(&k->hold, pedal, state != nullptr ? state->notes : no_notes,
                      state != nullptr ? state->note_count : 0, &k->event_index, k->sample_offset,
                      n, false, !k->restrike_new_voice, k->restrike_smoothing != 0);
    // Notes begun directly and notes from the arpeggiator aren't tracked together, so switching
    // between them starts from silence.
    if (arp_on != (k->arp_was_active != 0))
    {
        k->arp_was_active = arp_on ? 1 : 0;
        arp_reset(&k->arp);
        memset(k->mono_velocity, 0, sizeof k->mono_velocity);
        k->reset_request = 1;
    }
    if (k->unisson_mode.value.value != k->unison_mode)
    {
        k->unison_mode = k->unisson_mode.value.value;
        keyboard_zero_voices(k, m, 0, k->max_voices, n, true);
        // This comes before the allocator is chosen because it may lower the unison mode and sets
        // the voice count, and the selection reads both.
        keyboard_apply_polyphony(k, m);
        keyboard_select_allocator(k);
        if (k->unison_mode == 0)
            keyboard_clear_rings(k);
        k->reset_request = 1;
    }
    // Cleared ahead of the reset and the note assignment, which set the flags that
    // keyboard_voice_outputs reads.
    memset(k->touched, 0, sizeof k->touched);
    const t_note_event *notes = k->hold.out_events;
    int note_count = k->hold.out_count;
    int window = k->sample_offset;
    if (arp_on)
    {
        int index = 0;
        // The arpeggiator gets the pedal as played, while the hold tracker above gets it subject
        // to do_hold_pedal.
        arp_step(&k->arp, k->hold.out_events, &index, k->hold.out_count,
                 m->num_inputs >= 1 ? module_input(m, 1) : nullptr, k->sample_offset, n, damper);
        notes = k->arp.out_events;
        note_count = k->arp.out_count;
        // The arpeggiator's times start at this block, unlike those from the bus, which run on
        // from the last setup.
        window = 0;
    }
    const bool all_off = state != nullptr && state->all_notes_off != 0 && !k->reset_done;
    if (all_off || k->mono_poly.value.value != k->mono_poly_seen || k->reset_request)
        keyboard_full_reset(k);
    for (int i = 0; i < note_count; ++i)
    {
        const t_note_event &e = notes[i];
        // Takes notes of this block alone: with an offset of 64 and 64 samples, times 64 to 127.
        if (e.time < window || e.time >= window + n)
            continue;
        if (k->mono_poly.value.value != 0)
            keyboard_assign_poly(k, e);
        else
            keyboard_assign_mono(k, e);
    }
    if (k->send_voice_events)
        keyboard_send_voice_events(k, m, window);
    const int e = k->group_count;
    if (block.offset != k->tuning_offset_current)
    {
        // Moves held voices by the difference. This precedes the rendering, so notes started
        // below, which use the new offset, aren't shifted twice.
        const float shift = block.offset - k->tuning_offset_current;
        for (int v = 0; v < e; ++v)
        {
            k->voices[v].pitch += shift;
            k->voices[v].steady = 0;
        }
        k->tuning_offset_current = block.offset;
    }
    if (k->unisson_delay.value.value != k->unison_delay_used)
    {
        k->unison_delay_used = k->unisson_delay.value.value;
        keyboard_set_taps(k);
    }
    // Renders the primaries; unison fills the copies further down from these outputs.
    for (int v = 0; v < e; ++v)
        keyboard_voice_outputs(k, m, v, n, window, block.offset, pedal);
    keyboard_bend(k, m, n, block.bend, e);
    if (k->unison_mode > 0)
        keyboard_unison(k, m, n, block.unison_detune);
    if (keyboard_reports(m))
    {
        const int shown = arp_shown_step(&k->arp, arp_on);
        if (shown != k->arp.current_step.value.value)
        {
            k->arp.current_step.updateValue((float)shown);
            m->listener->writeQueryResult(m, ARP_CURRENT_STEP_PARAM);
        }
    }
    k->sample_offset += n;
    k->reset_request = k->reset_done = 0;
    k->mono_poly_seen = k->mono_poly.value.value;
}

// The cast requires that m is the start of a t_keyboard_record.
static t_keyboard_engine *keyboard_of(t_module *m)
{
    return &((t_keyboard_record *)m)->engine;
}

static int keyboard_accepts_message(t_module *m, int kind, ...)
{
    return keyboard_engine_accepts_message(keyboard_of(m), kind);
}

static int keyboard_handle_message(t_module *m, int kind, ...)
{
    va_list args;
    va_start(args, kind);
    const int answer = keyboard_engine_handle_message(keyboard_of(m), kind, args);
    va_end(args);
    return answer;
}

static int keyboard_get_midi_channel(t_module *m)
{
    return keyboard_of(m)->midi_channel + 1;
}

static int keyboard_set_midi_channel(t_module *m, int channel)
{
    return keyboard_engine_set_midi_channel(keyboard_of(m), channel);
}

static void keyboard_reset(t_module *m)
{
    keyboard_engine_reset(keyboard_of(m));
}

static void keyboard_parameter_changed(t_module *m, int id, intptr_t how)
{
    keyboard_engine_parameter_changed(keyboard_of(m), m, id, how);
}

static int keyboard_load_state(t_module *m, std::istream &in)
{
    // Loading comes first because the conversion works from the tuning and detune values it brings
    // in.
    const int result = module_load_state_default(m, in);
    if (m->version > 1 && m->loaded_version <= 1)
        keyboard_engine_convert_old_tuning(keyboard_of(m), m);
    return result;
}

void keyboard_install_callbacks(t_module *m, bool midi_wire)
{
    m->accepts_message = keyboard_accepts_message;
    m->handle_message = keyboard_handle_message;
    m->reset = keyboard_reset;
    m->load_state = keyboard_load_state;
    m->parameter_changed = keyboard_parameter_changed;
    // In wire mode the channel is fixed, so the channel callbacks stay as module_init left them.
    if (!midi_wire)
    {
        m->get_midi_channel = keyboard_get_midi_channel;
        m->set_midi_channel = keyboard_set_midi_channel;
    }
}

static void keyboard_tick(t_module *) {}

// Builds the module around the engine, with a second input for MIDI events in wire mode. On
// failure the module has already been freed, so the caller must not use m afterwards.
bool keyboard_record_init(t_module *m, void (*destroy)(t_module *), const t_keyboard_text *text,
                          bool midi_wire, int outputs_per_voice, const char *type_name, int version)
{
    module_init(m, midi_wire ? 2 : 1, outputs_per_voice * text->voices);
    // Set before the engine is built, so it is in place if a failure leads to module_free.
    m->destroy = destroy;
    if (!keyboard_engine_init(keyboard_of(m), m, text, midi_wire, outputs_per_voice))
    {
        module_free(m);
        return false;
    }
    if (midi_wire)
        module_set_input_event_port(m, 2);
    keyboard_install_callbacks(m, midi_wire);
    m->tick = keyboard_tick;
    module_set_names(m, type_name, text->name);
    module_set_version(m, version);
    // Starts equal to the current version, so the tuning conversion runs after a load just when
    // the loaded version has become 1 or lower.
    m->loaded_version = version;
    return true;
}
