// The timing and transport engine every step sequencer runs sample by sample: the clock
// (internal or external), start, stop and reset, 60 clock pulses per step, passes through a
// pattern with their deferred changes, the five play modes and "once". A type plugs in its step
// action and its outputs through t_seq_hooks.
#pragma once

#include "modular/module.h"
#include "modules/control/sequencer_patterns.h"

#include <initializer_list>
#include <iosfwd>
#include <stdint.h>

#define SEQ_PULSES_PER_STEP 60

enum
{
    SEQ_PLAY_PAUSE = 1,
    SEQ_STOP = 2,
    SEQ_TEMPO_COARSE = 4,
    SEQ_TEMPO_FINE = 5,
    SEQ_SWING = 6,
    SEQ_PLAY_MODE = 7,
    SEQ_REDRAW = 8,
    SEQ_CLOCK_SOURCE = 10,
    SEQ_ONCE = 14,
    SEQ_LOOP_BUTTON = 112, // + step
    SEQ_PATTERN = 10000
};

typedef struct t_seq_transport
{
    float sample_rate;
    int pass_active;
    int step_started;
    uint8_t clock_level;
    uint8_t previous_clock_level;
    float half_period; // samples per half period of the internal clock
    float clock_phase;
    int pulse; // 0..59 within the step
    int edge_state;
    float tempo; // BPM: coarse + 0.1 x fine, at least 1
    float coarse_tempo;
    float fine_tempo;
    float swing;      // 0..0.5 of a step
    int clock_source; // 0 internal, 1 input 1, other values freeze the clock
    int play_mode;
    int requested_play_mode;
    int pendulum_down;
    int random_order[SEQ_STEPS];
    int redraw_order;
    int order_position;
    int random_counter;
    int once;
    int playing_pattern; // 0..32
    int requested_pattern;
    int edited_pattern; // 0..31
    int step;
    float clock_output;
    float run_output;
    float reset_output;
    uint8_t previous_run_level;
    uint8_t previous_reset_level;
    int state; // 0 stopped, 1 playing; other values freeze the outputs
    uint8_t reset_request;
    uint8_t change_pending;
    int pending_state;
} t_seq_transport;

struct t_seq_song_layer;

typedef struct t_seq_hooks t_seq_hooks;
struct t_seq_hooks
{
    t_seq_transport *(*transport)(t_module *m);
    t_pattern_trailer *(*trailer)(t_module *m, int pattern);
    void (*pulse)(t_module *m);          // the step action at the current pulse
    void (*step_end)(t_module *m);       // after the step's 60th pulse
    void (*reset)(t_module *m);          // the type's gate counters, outputs and reset work
    void (*stopped)(t_module *m);        // gate and value outputs to 0 while stopped
    void (*output)(t_module *m, int i);  // the type's outputs for sample i
    void (*report_pattern)(t_module *m); // the type's pattern messages
    int loop_buttons;                    // answers messages 112..127
    int loop_off_reports_127;            // a loop button switched off also reports message 127
    // The type's pattern lines; a pattern of -1 only consumes the line.
    void (*write_pattern)(std::ostream &out, t_module *m, int pattern);
    void (*read_pattern)(std::istream &in, t_module *m, int pattern);
    // Null for the pattern-mode pass start and end; the song-capable types hand both to their
    // song layer.
    void (*pass_start)(t_module *m, const t_seq_hooks *h);
    void (*pass_end)(t_module *m, const t_seq_hooks *h);
    struct t_seq_song_layer *(*songs)(t_module *m); // null without songs
    int row_requests_play_mode; // a song row's play mode also becomes the requested one
    int pass_rewinds_play_row;  // pattern mode: a pass that goes on rewinds the play row
};

void seq_transport_init(t_seq_transport *t, float sample_rate);
// Recomputes the tempo and the clock's half period from coarse and fine.
void seq_update_tempo(t_seq_transport *t);
// Runs n samples (tick runs one).
void seq_run(t_module *m, const t_seq_hooks *h, int n);
// The pass start and end of pattern mode: the requested pattern and play mode are taken; "once"
// stops the sequencer.
void seq_pattern_pass_start(t_module *m, const t_seq_hooks *h);
void seq_pattern_pass_end(t_module *m, const t_seq_hooks *h);
// The step a pass start sets for the play mode in force, on the playing pattern.
void seq_pass_start_step(t_module *m, const t_seq_hooks *h);
// Stops as message 2 does: a reset and a stop at the next rising clock edge.
void seq_request_stop(t_module *m, t_seq_transport *t);

// The message value: an integer message as it is, a float one as its value; other kinds 0.
float seq_message_value(const t_message *message);
int seq_int(float value); // truncated, saturating
int seq_clamp(int v, int low, int high);
// Leading decimal digits of a word, saturating; anything else reads 0.
int seq_parse_int(const char *text);
// The common messages; false for an id that is not one of them.
bool seq_set_common(t_module *m, const t_seq_hooks *h, int id, float value);
bool seq_get_common(t_module *m, const t_seq_hooks *h, int id, int *value);
void seq_answer(t_module *m, int id, int value, t_message *out);

// Reports through the listener of a saved module only.
void seq_report(t_module *m, int id);
void seq_report_int(t_module *m, int id, int value);
void seq_report_range(t_module *m, int first, int last);
// After loading: messages 1, 10, 4, 5, 6, 7, 10000 and 14, then the pattern messages.
void seq_report_loaded(t_module *m, const t_seq_hooks *h);

void seq_report_ids(t_module *m, std::initializer_list<int> ids);

// The settings block: ten padded lines, then the 32 pattern lines.
void seq_write_settings(std::ostream &out, const char *indent, t_module *m, const t_seq_hooks *h);
// One key of the settings block with its value; reads the pattern lines after "patterns".
// False for a key it does not know.
bool seq_read_setting(t_module *m, const t_seq_hooks *h, const char *key, const char *value,
                      std::istream &in);
// A state text in either form: the positional one when it starts with a digit (read_positional
// reads one whole sequence, false at the block's end), otherwise key-value pairs up to the
// closing brace, offered to the settings reader and then to read_key (may be null).
void seq_read_state(t_module *m, const t_seq_hooks *h, std::istream &in,
                    bool (*read_positional)(std::istream &in, t_module *m),
                    bool (*read_key)(t_module *m, const t_seq_hooks *h, const char *key,
                                     const char *value, std::istream &in));
// Part texts of kind 10000: the playing pattern's line. Reading into the spare pattern consumes
// the line and keeps the spare silent.
void seq_write_pattern_part(std::ostream &out, t_module *m, const t_seq_hooks *h);
void seq_read_pattern_part(std::istream &in, t_module *m, const t_seq_hooks *h);

// Positional form: the next number word, false at the closing brace or the text's end.
bool seq_next_int(std::istream &in, int *value);
bool seq_next_float(std::istream &in, float *value);
// True when the block's next character is a digit (the positional form).
bool seq_positional(std::istream &in);
// Reads the positional header: state, clock source, coarse and fine tempo, swing, play mode,
// playing and edited pattern, then, where given, the pitch display with a word that is ignored
// and the playing song, then "once".
bool seq_read_positional_header(std::istream &in, t_seq_transport *t, int *pitch_display = nullptr,
                                int *song = nullptr);
bool seq_read_positional_trailer(std::istream &in, t_pattern_trailer *p);
// Skips what is left of the block up to and including its closing brace.
void seq_skip_block(std::istream &in);
