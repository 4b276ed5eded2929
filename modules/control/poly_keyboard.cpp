// The poly keyboard that graph scripts create by name: the keyboard engine with four outputs per
// voice (gate 4v+1, pitch 4v+2, velocity 4v+3 and an event port 4v+4 that carries the voice's
// notes), master and mixer fine tuning, a modulatable fine tuning and unison detune, and a
// selectable pitch-bend source. "poly_keyboard_with_midi_input" reads MIDI from input 2 instead
// of the graph's bus; both store the type name "poly_keyboard".
#include "modular/module.h"
#include "modular/module_members.h"
#include "modular/module_parameters.h"
#include "modular/signals.h"
#include "modules/control/creators.h"
#include "modules/control/keyboard_engine.h"
#include "parameters/DirectParameter.h"
#include "parameters/ModulatableParameter.h"
#include "platform/DenormalGuard.h"

#include <math.h>
#include <stdlib.h>

// Distance between the outputs of neighbouring voices: voice 0 has ports 1 to 4, voice 1 has 5 to
// 8. The port layout and the event port loop in the constructor both rest on it.
#define POLY_KEYBOARD_OUTPUTS_PER_VOICE 4
// Half the largest finite float, so that even maximum minus minimum stays finite.
#define POLY_KEYBOARD_UNBOUNDED         1.7e38f

enum
{
    MIXER_TUNING_FINE = 146,
    MASTER_TUNING_FINE = 147,
    MASTER_TUNING_REF = 148,
    PITCH_WHEEL_MIDI_SOURCE = 30,
    PITCH_WHEEL_MIDI_SOURCE_DIRECTION = 31,
    PITCH_BEND_ACTIVE = 32
};

typedef ModulatableParameter<t_keyboard_linear> t_modulatable_fine;
typedef ModulatableParameter<t_keyboard_exponential> t_modulatable_detune;

typedef struct t_poly_keyboard
{
    t_module module; // engine header; first, so the engine frees the whole block
    t_keyboard_engine engine;
    t_modulatable_fine tuning_fine;
    t_keyboard_linear mixer_tuning_fine, master_tuning_fine, master_tuning_ref;
    t_modulatable_detune unisson_detune;
    DirectParameter pitch_bend_active, pitch_wheel_midi_source, pitch_wheel_midi_source_direction;
} t_poly_keyboard;

// A 7-bit source shaped into the 14-bit bend range.
static int poly_keyboard_shaped(int g, int direction)
{
    // Bipolar around 64. The lower half is divided by 63, so 0 gives 0, 32 gives 4161 and 63
    // already reaches the centre 8192. Above 64 each step adds about 130, so 96 gives 12353.
    if (direction == 2)
        return g == 64  ? 8192
               : g < 64 ? 8192 * g / 63
                        : (int)(8192.0f + (float)(g - 64) * 130.03175f);
    // Upward only: 0 rests at the centre, 64 gives 12319 and 127 gives 16383.
    if (direction == 0)
        return (int)(8192.0f + (float)g / 127.0f * 8191.0f);
    // Downward only: 0 rests at the centre, 64 gives 4063 and 127 gives 0.
    if (direction == 1)
        return (int)(8192.0f - (float)g / 127.0f * 8192.0f);
    // Other directions, among them the clamp limits -1 and 3 of the caller, mean no bend.
    return 8192;
}

static int poly_keyboard_bend_input(const t_poly_keyboard *x, const t_midi_channel_state *state)
{
    // 8192 is the centre, no bend. The switch must be exactly 1; a value such as 0.5 counts as
    // off.
    if (state == nullptr || x->pitch_bend_active.value != 1.0f)
        return 8192;
    const float source = x->pitch_wheel_midi_source.value;
    // The parameter accepts values up to 1.7e38, which an int cannot hold, so the clamp has to
    // come before the cast. Values outside the range end at -1 or 3, and NaN at -1, which the
    // shaping treats as no bend.
    const int direction =
        (int)fminf(fmaxf(x->pitch_wheel_midi_source_direction.value, -1.0f), 3.0f);
    // The wheel already has the full bend resolution, so it passes unshaped and the direction has
    // no effect on it.
    if (source == 1.0f)
        return state->pitch;
    if (source == 2.0f)
        return poly_keyboard_shaped(state->after_touch, direction);
    // Controllers 0..127 only: a larger number is no source, not a read past the table.
    if (source >= 3.0f && source < 131.0f)
        return poly_keyboard_shaped(state->controllers[(int)source - 3], direction);
    return 8192;
}

static void poly_keyboard_process(t_module *m, int n)
{
    DenormalGuard guard;
    t_poly_keyboard *x = (t_poly_keyboard *)m;
    t_keyboard_engine *k = &x->engine;
    // Comes before the bend is read because it supplies the channel state, which may be null.
    // Bend, offset and detune are then worked out once and handed over for the whole block.
    const t_midi_channel_state *state = keyboard_engine_begin(k, m, n);
    t_keyboard_block block;
    block.bend = poly_keyboard_bend_input(x, state);
    // A sum in octaves: one octave and 7 semitones make 1.5833. The master reference is
    // subtracted, so it cancels an equal master fine tuning. The modulator is added on top of the
    // parameter's own value, and the sum is not clamped here.
    block.offset = (float)k->octave_detune.value.value +
                   (float)k->semitone_detune.value.value / 12.0f + x->tuning_fine.value.value +
                   x->tuning_fine.autoModulator.getValue() + x->master_tuning_fine.value.value -
                   x->master_tuning_ref.value.value + x->mixer_tuning_fine.value.value;
    const float m_detune = x->unisson_detune.autoModulator.getValue();
    // Exponential modulation: 0 adds nothing, 0.5 adds about 0.005 because the root of 39601 is
    // 199 and 198 / 39600 is 0.005, and 1 adds 1.
    float detune =
        x->unisson_detune.value.value + (powf(39601.010569977f, m_detune) - 1.0f) / 39600.0f;
    // The sum can leave the parameter's range, for example 0.005 + 1, so it is brought back to the
    // same limits that the constructor gives it.
    block.unison_detune = fminf(fmaxf(detune, 0.001f), 1.0f);
    keyboard_engine_run(k, m, n, state, block);
}


// Ends the members' lifetimes but leaves the memory block alone. The engine goes first, while the
// tuning_fine it points to still exists. The list must match the one given to construct_members.
static void poly_keyboard_destroy(t_module *m)
{
    t_poly_keyboard *x = (t_poly_keyboard *)m;
    keyboard_engine_destroy(&x->engine);
    destroy_members(&x->tuning_fine, &x->mixer_tuning_fine, &x->master_tuning_fine,
                    &x->master_tuning_ref, &x->unisson_detune, &x->pitch_bend_active,
                    &x->pitch_wheel_midi_source, &x->pitch_wheel_midi_source_direction);
}


// The common start value 1 means something different for each user: bend switched on, the pitch
// wheel as source, and the downward direction, which matters only once another source is chosen.
static void poly_keyboard_direct(DirectParameter *p, int id, const char *name)
{
    p->index = id;
    p->name = name;
    p->value = 1.0f;
    p->minimum = -POLY_KEYBOARD_UNBOUNDED;
    p->maximum = POLY_KEYBOARD_UNBOUNDED;
}

static void poly_keyboard_register(t_poly_keyboard *x)
{
    t_keyboard_engine *k = &x->engine;
    t_module *m = &x->module;
    const int hidden = PARAM_NOT_LOADED | PARAM_NOT_SAVED;
    for (int d = 0; d < 5; ++d)
        module_add_parameter(m, &k->digits[d], hidden | PARAM_NOT_SETTABLE);
    // These two carry only the not-saved flag, whereas the digits above are also barred from
    // loading and setting.
    module_add_parameter(m, &k->tuning_int, PARAM_NOT_SAVED);
    module_add_parameter(m, &k->tuning_dec, PARAM_NOT_SAVED);
    Parameter *const plain[] = {&k->tuning_type,
                                &k->tuning_note_ref,
                                &x->tuning_fine,
                                &x->mixer_tuning_fine,
                                &x->master_tuning_fine,
                                &x->master_tuning_ref,
                                &k->octave_detune,
                                &k->semitone_detune,
                                &k->stretch,
                                &k->error,
                                &k->velocity_curve,
                                &k->mono_poly,
                                &k->voice_mode,
                                &k->unisson_mode,
                                &x->unisson_detune,
                                &k->unisson_delay};
    for (Parameter *p : plain)
        module_add_parameter(m, p, 0);
    module_add_parameter(m, &k->alt_unison_on, hidden);
    module_add_parameter(m, &k->alt_unison_mode, hidden);
    module_add_parameter(m, &k->do_hold_pedal, 0);
    module_add_parameter(m, &k->polyphony, hidden);
    module_add_parameter(m, &k->bend_range, hidden);
    module_add_parameter(m, &x->pitch_wheel_midi_source, 0);
    module_add_parameter(m, &x->pitch_bend_active, 0);
    module_add_parameter(m, &x->pitch_wheel_midi_source_direction, 0);
}

static t_module *poly_keyboard_construct(const char *text, bool midi_wire)
{
    t_keyboard_text parsed;
    if (!keyboard_read_text(text, &parsed))
        return nullptr;
    t_poly_keyboard *x = (t_poly_keyboard *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    // calloc runs no constructors, so these objects must be constructed before the init calls
    // below use them, and before the record receives the destroy function that destroys them.
    construct_members(&x->tuning_fine, &x->mixer_tuning_fine, &x->master_tuning_fine,
                      &x->master_tuning_ref, &x->unisson_detune, &x->pitch_bend_active,
                      &x->pitch_wheel_midi_source, &x->pitch_wheel_midi_source_direction);
    t_module *m = &x->module;
    if (!keyboard_record_init(m, poly_keyboard_destroy, &parsed, midi_wire,
                              POLY_KEYBOARD_OUTPUTS_PER_VOICE, "poly_keyboard", 2))
        return nullptr;
    t_keyboard_engine *k = &x->engine;
    // With 3 voices the event ports are 4, 8 and 12.
    for (int v = 0; v < parsed.voices; ++v)
        module_set_output_event_port(m, POLY_KEYBOARD_OUTPUTS_PER_VOICE * v + 4);
    k->send_voice_events = 1;
    m->process = poly_keyboard_process;
    // The engine reaches this parameter through a pointer into the same block, so the block must
    // not be moved or copied.
    k->tuning_fine = &x->tuning_fine;
    keyboard_engine_init_parameters(k, parsed.bend_range, "pitch_bend_range");
    // The limits are 1/24 octave, half a semitone either way. The three tunings below share them.
    x->tuning_fine.init(KEYBOARD_TUNING_FINE, -0.041666668f, 0.041666668f, 0.0f, "tuning_fine", 0);
    x->mixer_tuning_fine.init(MIXER_TUNING_FINE, -0.041666668f, 0.041666668f, 0.0f,
                              "mixer_tuning_fine", 0);
    x->master_tuning_fine.init(MASTER_TUNING_FINE, -0.041666668f, 0.041666668f, 0.0f,
                               "master_tuning_fine", 0);
    x->master_tuning_ref.init(MASTER_TUNING_REF, -0.041666668f, 0.041666668f, 0.0f,
                              "master_tuning_ref", 0);
    x->unisson_detune.init(KEYBOARD_UNISON_DETUNE, 0.001f, 1.0f, 0.005f, "unisson_detune", 0);
    poly_keyboard_direct(&x->pitch_bend_active, PITCH_BEND_ACTIVE, "pitch_bend_active");
    poly_keyboard_direct(&x->pitch_wheel_midi_source, PITCH_WHEEL_MIDI_SOURCE,
                         "pitch_wheel_midi_source");
    poly_keyboard_direct(&x->pitch_wheel_midi_source_direction, PITCH_WHEEL_MIDI_SOURCE_DIRECTION,
                         "pitch_wheel_midi_source_direction");
    arp_create_parameters(&k->arp, m, parsed.sample_rate, true);
    // Comes after the init calls, so that the parameters are registered with their ids, names and
    // ranges in place.
    poly_keyboard_register(x);
    return m;
}

t_module *create_poly_keyboard(const char *text)
{
    return poly_keyboard_construct(text, false);
}

t_module *create_poly_keyboard_with_midi_input(const char *text)
{
    return poly_keyboard_construct(text, true);
}
