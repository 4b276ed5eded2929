// What the classic polyphonic keyboards (polykey, polyvkey, itpolyvkey) share: the creation text
// with its channel and voice-count rules, the bus and voice-activation setup messages, the
// channel slots, taking the block's note events to voices, and the pitch-bend stage that adds the
// ramped bend to every voice's pitch output. Voice v's gate is output stride x v + 1 and its pitch
// stride x v + 2.
#pragma once

#include "modular/VoiceAllocator.h"
#include "modular/midi_bus.h"
#include "modules/control/keyboard_text.h"
#include "modules/control/midi_channel_follower.h"

#include <stdint.h>

struct t_wake_link;

#define CLASSIC_POLY_MAX_VOICES  64   // the most any of the types holds
#define CLASSIC_POLY_BLOCK_NOTES 1024 // note events taken per block
#define CLASSIC_POLY_RETRIGGER   16   // samples of gate 0 before a note sounds
#define CLASSIC_POLY_BEND_RAMP   800  // samples over which the bend follows the wheel

typedef struct t_classic_poly
{
    t_midi_channel_module channel; // first: the engine header, bus, channel, event index, time
    int voice_count;
    int stride; // outputs per voice
    float pitch_wheel_range;
    float bend_current, bend_target, bend_step;
    int bend_countdown;
    int bend_ramp;
    t_wake_link *voice_link; // the voices' time savers, from setup message 6
    uint8_t touched[CLASSIC_POLY_MAX_VOICES];
} t_classic_poly;

// False for unreadable text, a bend range that is no finite number or a
// channel outside 0..16; the voice count is clamped to 1..max_voices, the records the type holds.
bool classic_poly_read_text(const char *text, int max_voices, t_keyboard_text *out);
// module_init with 3 outputs per voice, the channel rule, the bend and the callbacks of the
// setup messages and channel slots.
void classic_poly_init(t_classic_poly *x, const t_keyboard_text *text, int stride);

// The next note event of the block and its time, consumed; false once none is left before the
// block end. An event before the block start (the chunk began at a later offset) plays at its
// first sample: dropping it would lose a note or leave one hanging.
bool classic_poly_next_note(t_classic_poly *x, const t_midi_channel_state *state, int n,
                            t_midi_note *note, uint32_t *time);
// A note-on gets a voice from the allocator and wakes its time saver; a note-off releases its
// voice. Answers the voice, marked touched, or -1 (none, or beyond the voice count).
int classic_poly_take_note(t_classic_poly *x, VoiceAllocator *allocator, const t_midi_note &note);

// The start of a block: false without a bus, the voices' outputs zeroed and the time advanced
// (the block is done); otherwise the touched marks cleared and the channel state to read (null
// when the channel has none).
bool classic_poly_begin(t_classic_poly *x, int n, const t_midi_channel_state **state);
// The end of a block: adds the ramped bend to the pitch outputs and advances the time. False when
// the wheel is centred and the bend at rest, so nothing was added; otherwise the caller's steady
// voices must be rewritten.
bool classic_poly_end(t_classic_poly *x, const t_midi_channel_state *state, int n);
void classic_poly_wake_voice(const t_classic_poly *x, int v);
