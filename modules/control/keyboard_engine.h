// The note-to-voice engine of the polyphonic keyboards: the channel's notes go through the hold
// tracker (the sustain pedal) and, when active, the arpeggiator, then to voices (poly play from
// one of nine allocators, mono play on the highest, lowest or last note), with tuning, a random
// pitch error, the velocity curve, the retrigger gap, pitch bend and unison copies read from
// delay rings. The keyboard records hold it behind their parameters and hand it, per block, what
// differs between them: the bend input, the global pitch offset and the unison detune.
#pragma once

#include "modular/VoiceAllocator.h"
#include "modular/midi_bus.h"
#include "modular/module.h"
#include "modules/control/arpeggiator.h"
#include "modules/control/keyboard_text.h"
#include "modules/control/note_hold.h"
#include "modules/dsp/written_pages.h"
#include "parameters/Parameter_T.h"

#include <stdint.h>

struct t_wake_link;

#define KEYBOARD_MAX_VOICES 64
#define KEYBOARD_MIN_VOICES 2
#define KEYBOARD_RING       131072 // samples of one note group's delay ring
#define KEYBOARD_BEND_RAMP  800
#define KEYBOARD_ALLOCATORS 9
#define KEYBOARD_NO_CHANNEL (-1)

typedef Parameter_T<LinearDriver, ParameterIntValue> t_keyboard_int;
typedef Parameter_T<LinearDriver, ParameterFloatValue> t_keyboard_linear;
typedef Parameter_T<ExponentialDriver, ParameterFloatZeroValue> t_keyboard_exponential;

enum
{
    KEYBOARD_STRETCH = 2,
    KEYBOARD_ERROR = 3,
    KEYBOARD_VELOCITY_CURVE = 4,
    KEYBOARD_MONO_POLY = 5,
    KEYBOARD_VOICE_MODE = 6,
    KEYBOARD_UNISON_MODE = 7,
    KEYBOARD_UNISON_DETUNE = 8,
    KEYBOARD_UNISON_DELAY = 9,
    KEYBOARD_TUNING_INT = 10,
    KEYBOARD_TUNING_DEC = 11,
    KEYBOARD_OCTAVE_DETUNE = 12,
    KEYBOARD_SEMITONE_DETUNE = 13,
    KEYBOARD_DO_HOLD_PEDAL = 14,
    KEYBOARD_TUNING_NOTE_REF = 16,
    KEYBOARD_TUNING_FINE = 17,
    KEYBOARD_TUNING_TYPE = 18,
    KEYBOARD_DIGIT = 20, // 20..24: thousands, hundreds, tens, units, tenths of the reference
    KEYBOARD_BEND_RANGE = 25,
    KEYBOARD_POLYPHONY = 26,
    KEYBOARD_ALT_UNISON_ON = 28,
    KEYBOARD_ALT_UNISON_MODE = 29
};

typedef struct t_pm_voice
{
    int note; // -1 when free
    float gate;
    float pitch;
    float velocity;
    int countdown; // samples of gate 0 still to come
    float previous_gate;
    uint8_t steady;    // the outputs already hold the voice's constant values
    int steady_length; // for that many samples
} t_pm_voice;

typedef struct t_voice_event
{
    int time; // in the window of the block's notes
    int note;
    int velocity;
    int voice;
} t_voice_event;

// What the keyboard record works out for the block.
typedef struct t_keyboard_block
{
    int bend;            // 0..16383, centre 8192
    float offset;        // global pitch offset, octaves
    float unison_detune; // octaves of the first copy
} t_keyboard_block;

typedef struct t_keyboard_engine
{
    float sample_rate;
    int sample_offset; // block start within the chunk
    int max_voices;
    int voice_count; // active polyphony
    int group_count; // voices handed to the allocator
    uint8_t omni;    // follows the bus's channel or omni state
    int midi_channel;
    uint8_t subscribe_pending; // a channel set before the bus came, to subscribe at hand-over
    int event_index;
    t_midi_bus *bus;
    uint8_t midi_wire; // owns its bus, fed from input 2
    int outputs_per_voice;
    uint8_t send_voice_events; // fourth output of each voice carries its notes
    uint8_t restrike_new_voice, restrike_smoothing, strict_retrigger;
    float restrike_gap;
    t_pm_voice voices[KEYBOARD_MAX_VOICES];
    uint8_t touched[KEYBOARD_MAX_VOICES];

    // parameters both keyboards carry; tuning_fine and unisson_detune belong to the record
    t_keyboard_int tuning_int, tuning_dec, tuning_type, tuning_note_ref;
    t_keyboard_int octave_detune, semitone_detune;
    t_keyboard_linear stretch, error, velocity_curve;
    t_keyboard_int mono_poly, voice_mode, unisson_mode;
    t_keyboard_exponential unisson_delay;
    t_keyboard_int alt_unison_on, alt_unison_mode, do_hold_pedal;
    t_keyboard_int digits[5];
    t_keyboard_linear bend_range;
    t_keyboard_int polyphony;
    t_keyboard_linear *tuning_fine;

    float unison_delay_used;
    int mono_poly_seen, voice_mode_seen, unison_mode;
    float pitch_wheel_range;
    float bend_current, bend_target, bend_step;
    int bend_countdown, bend_ramp;
    t_wake_link *voice_activation;
    float tuning_offset_current;
    uint8_t arp_was_active;
    uint8_t reset_request, reset_done;
    uint8_t clear_idle_gates; // a polyphony change leaves voices to silence in the next block
    VoiceAllocator *allocators[KEYBOARD_ALLOCATORS]; // [voice mode * 3 + unison mode]
    VoiceAllocator *current;
    int mono_note;
    int mono_velocity[NOTE_COUNT];
    int mono_order[NOTE_COUNT];
    int mono_counter;
    float *rings[3];            // gate, pitch, velocity: max_voices x 65,536 floats each
    t_written_pages ring_pages; // what unison wrote into them, the same pages in all three
    int ring_write, ring_read[3];
    t_arpeggiator arp;
    t_note_hold hold;
    float note_pitch[NOTE_COUNT];
    int event_count;
    int dropped; // voice events that found no room
    t_voice_event events[NOTE_EVENTS];
} t_keyboard_engine;

// Reads the creation text; false for text that cannot be read, a rate that is no positive number
// or a bend range that is no finite number; the voice count is clamped to 2..64.
bool keyboard_read_text(const char *text, t_keyboard_text *out);

// Constructs the members in place (the record is calloc'ed), allocates the allocators and the
// delay rings and sets every field from the text; false when memory runs out.
bool keyboard_engine_init(t_keyboard_engine *k, t_module *m, const t_keyboard_text *text,
                          bool midi_wire, int outputs_per_voice);
// Initialises the shared parameters; the record registers them. bend_name names id 25.
void keyboard_engine_init_parameters(t_keyboard_engine *k, float bend_range, const char *bend_name);
void keyboard_engine_destroy(t_keyboard_engine *k);

// Step one of a block: the MIDI-wire member refills its own bus from input 2. Answers the
// channel state the block reads, or null without a bus.
t_midi_channel_state *keyboard_engine_begin(t_keyboard_engine *k, t_module *m, int n);
// The rest of the block.
void keyboard_engine_run(t_keyboard_engine *k, t_module *m, int n,
                         const t_midi_channel_state *state, const t_keyboard_block &block);

void keyboard_engine_parameter_changed(t_keyboard_engine *k, t_module *m, int id, intptr_t how);
// The conversion of a state written before the tuning was relative (loaded version below 2).
void keyboard_engine_convert_old_tuning(t_keyboard_engine *k, t_module *m);
void keyboard_engine_reset(t_keyboard_engine *k);

int keyboard_engine_accepts_message(const t_keyboard_engine *k, int kind);
int keyboard_engine_handle_message(t_keyboard_engine *k, int kind, va_list args);
int keyboard_engine_set_midi_channel(t_keyboard_engine *k, int channel);

// The head of every keyboard record: the engine header, then the engine.
typedef struct t_keyboard_record
{
    t_module module;
    t_keyboard_engine engine;
} t_keyboard_record;

// Installs the callbacks the keyboard records share: setup messages, the MIDI channel slots
// (not for the MIDI-wire member), reset, parameter reactions and state loading with the
// conversion of old tuning data.
void keyboard_install_callbacks(t_module *m, bool midi_wire);

// The common part of building a keyboard record whose own members are constructed: ports
// (input 1 the arpeggiator's sync, input 2 the MIDI wire's events), the engine, the shared
// callbacks, names and version. False, with the record freed, when memory runs out.
bool keyboard_record_init(t_module *m, void (*destroy)(t_module *), const t_keyboard_text *text,
                          bool midi_wire, int outputs_per_voice, const char *type_name,
                          int version);
