// The settings of the classic keyboards (keyboard, vkeyboard, polykey, polyvkey): the octave
// stretch, the random pitch error and, for the velocity types, the velocity curve, set by
// parameter messages on the MIDI scale, answered to queries and kept in state lines.
#pragma once

#include "modular/message.h"
#include "modular/module.h"

#include <iosfwd>
#include <stdint.h>

enum
{
    CLASSIC_KEY_STRETCH = 2,
    CLASSIC_KEY_ERROR = 3,
    CLASSIC_KEY_VELOCITY_CURVE = 4
};

typedef struct t_classic_key_settings
{
    float stretch;        // pitch per semitone against 1/12 V [1]
    float error;          // volts of random pitch offset drawn per note [0]
    float velocity_curve; // exponent of the velocity output [1]
    uint8_t has_velocity; // the velocity curve is a setting of the type
} t_classic_key_settings;

void classic_key_settings_init(t_classic_key_settings *s, bool velocity);

// The MIDI-scale value of a kind-1 or kind-2 message; false for other kinds and for a value that
// is no finite number, which would leave every later pitch NaN.
bool classic_key_message_value(const t_message *message, float *v);

// Applies id 2, 3 (and 4) from the MIDI-scale value; false for an id the type does not serve.
bool classic_key_settings_set(t_classic_key_settings *s, int id, float v);
// The reported value of a setting; false for an id the type does not serve.
bool classic_key_settings_reported(const t_classic_key_settings *s, int id, int *value);
// The get_parameter answer: 0 with the reply filled, 1 for an id the type does not serve.
int classic_key_settings_query(const t_module *m, const t_classic_key_settings *s, int id,
                               t_message *reply);
// Fills a query reply: kind 1, the id, the module index and the value.
void classic_key_reply(const t_module *m, int id, int value, t_message *reply);

void classic_key_settings_save(const t_classic_key_settings *s, std::ostream &out,
                               const char *indent);
// Reads the block's pairs up to its closing brace, then has a saved module report its settings.
void classic_key_settings_load(t_classic_key_settings *s, t_module *m, std::istream &in);
// Reports an id through the listener of a module that belongs to a saved graph.
void classic_key_report(t_module *m, int id);

// A new note's pitch in volts: (note - 60) x stretch / 12 plus a random offset below the error.
float classic_key_pitch(const t_classic_key_settings *s, int note);
float classic_key_velocity(float curve, int velocity);
