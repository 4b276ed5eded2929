// Parameter and state-text plumbing of the classic envelopes. Each type lists its fields once
// (id, state-text key and label, kind, place in the record); these routines set them from MIDI-
// scale messages, answer them, and write and read them as name-value lines.
#pragma once

#include "modular/message.h"
#include "modular/module.h"

#include <iosfwd>
#include <stddef.h>

enum t_envelope_field_kind
{
    ENVELOPE_TIME,      // float seconds: (v / 32)^2, answered trunc(sqrt(t) x 32 + 0.5)
    ENVELOPE_LEVEL,     // float: v / 127, answered trunc(127 x s + 0.5)
    ENVELOPE_GAIN,      // float octaves per unit: v / 16, answered trunc(16 x g + 0.5)
    ENVELOPE_WIDE_GAIN, // float: v / 32, answered trunc(32 x g + 0.5)
    ENVELOPE_MODE       // int32: 1 for v = 0, else 0, answered 1 - mode; loaded as written
};

typedef struct t_envelope_field
{
    int id;
    const char *key;   // the name in the state text
    const char *label; // the key padded with blanks, a blank first
    t_envelope_field_kind kind;
    size_t offset; // in the record
} t_envelope_field;

// v of a kind-1 (integer) or kind-2 (float) message; false for any other kind.
bool envelope_message_value(const t_message *message, float *v);

// A time in seconds as the envelopes keep it: negative or no finite number is 0, an instant
// segment. A level or gain that is no finite number is 0 too.
float envelope_time(float seconds);
float envelope_finite(float value);

// Sets the field with this id from v; an id not listed is ignored.
void envelope_set_field(t_module *m, const t_envelope_field *fields, size_t count, int id, float v);
// Answers the field with this id as a kind-1 message (module index, id, value truncated and held
// to 0..127) and returns 0; an id not listed answers value 0 and returns 1.
int envelope_get_field(t_module *m, const t_envelope_field *fields, size_t count, int id,
                       t_message *out);
// The same answer for a value the caller computed.
int envelope_answer(t_module *m, int id, double value, t_message *out);

// Writes one line per field, then the "linear" line, 1 or 0, under its label.
void envelope_save_fields(t_module *m, std::ostream &out, const char *indent,
                          const t_envelope_field *fields, size_t count, const char *linear_label,
                          bool linear);
// Reads pairs until the block's closing brace or the end of the text: a field's key stores its
// value (a word that is no number reads 0), "linear" sets *linear to 0 or 1, other names are
// skipped. *linear stays -1 when no "linear" was read.
void envelope_load_fields(t_module *m, std::istream &in, const t_envelope_field *fields,
                          size_t count, int *linear);
// writeQueryResult for each id, when the module carries the saved flag.
void envelope_report_loaded(t_module *m, const int *ids, size_t count);
