// In-tune polyphonic velocity keyboard: as polyvkey (voice v: gate 3v+1, pitch 3v+2, velocity
// 3v+3), with held chords retuned towards just intonation by the just-intonation allocator (each
// voice gliding to its new pitch over the tuning time, a new note starting off by a random error),
// an optional muted lowest note and a per-note vibrato with its own random speed, depth and delay.
// The record, shared by its block processing and its settings.
#pragma once

#include "modular/ITVoiceAllocator.h"
#include "modules/control/classic_poly_keyboard.h"

#include <stdint.h>

#define ITPOLYVKEY_VOICES  64
#define ITPOLYVKEY_RETUNES (1 + CLASSIC_POLY_BLOCK_NOTES) // one at the block start, one per note
#define ITPOLYVKEY_ENTRIES (ITPOLYVKEY_RETUNES + CLASSIC_POLY_BLOCK_NOTES)
#define ITPOLYVKEY_GLIDE   1000 // samples of a voice's glide before its first note

enum
{
    TUNING_DEPTH_PARAM = 10,
    TUNING_TIME_PARAM = 11,
    TUNING_ERROR_PARAM = 12,
    TUNING_ON_OFF_PARAM = 13,
    LOWEST_TEMPERED_PARAM = 20,
    LOWEST_MUTED_PARAM = 21,
    VIBRATO_ON_OFF_PARAM = 30,
    VIBRATO_DEPTH_PARAM = 31,
    VIBRATO_SPEED_PARAM = 32,
    VIBRATO_ERROR_PARAM = 33,
    VIBRATO_DELAY_PARAM = 34,
    VELOCITY_CURVE_PARAM = 40
};

// A setting on a decibel scale: m 0..120 of the MIDI scale spans low .. low + span dB.
typedef struct t_scaled
{
    float low;  // dB
    float span; // dB
    float value;
} t_scaled;

typedef struct t_it_voice
{
    int note; // -1: none yet
    float gate;
    float pitch; // volts, gliding
    float glide_target, glide_step;
    int glide_countdown;
    int glide_length; // samples
    float velocity;
    int retrigger; // samples of gate 0 still to come
    float vibrato_depth_factor, vibrato_speed_factor;
    float vibrato_phase; // 0..1
    int vibrato_delay;   // samples before the vibrato starts
    int start_sample;    // sample of the block at which the note started, -1 for none
    uint8_t steady;      // the buffers still hold the voice's constant values
    int steady_length;   // for that many samples
    float steady_gate;   // the gate written then
} t_it_voice;

// A note event, or a retune record carrying one offset per voice.
typedef struct t_it_entry
{
    uint8_t retune;
    uint32_t time;
    int voice;
    int note;
    int velocity; // 0: note-off
    int offsets;  // the retune record's row of offsets
} t_it_entry;

typedef struct t_itpolyvkey
{
    t_classic_poly poly; // first: the engine header and what the classic keyboards share
    t_it_voice voices[ITPOLYVKEY_VOICES];
    uint8_t tuning_on;
    float tuning_depth;
    t_scaled tuning_error; // cents
    t_scaled tuning_time;  // ms
    uint8_t lowest_muted;
    uint8_t vibrato_on;
    t_scaled vibrato_depth; // volts
    t_scaled vibrato_speed; // Hz
    t_scaled vibrato_error;
    t_scaled vibrato_delay; // ms
    float velocity_curve;
    uint8_t retune_pending; // the tuning depth or switch changed
    ITVoiceAllocator *allocator;
    int entry_count, retune_count;
    t_it_entry entries[ITPOLYVKEY_ENTRIES];
    float retunes[ITPOLYVKEY_RETUNES][ITPOLYVKEY_VOICES];
} t_itpolyvkey;

// Installs set_parameter, get_parameter, save_state and load_state.
void itpolyvkey_bind_settings(t_module *m);
// The settings' initial values.
void itpolyvkey_init_settings(t_itpolyvkey *x);
