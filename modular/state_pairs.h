// Name-value lines of the callback modules that write their own module state: reading a block's
// pairs up to its closing brace, writing one padded line, and the report after a load.
#pragma once

#include <iosfwd>

struct t_module;

#define STATE_TOKEN_SIZE 128 // a name or value token holds at most 127 characters

// The next name and value of the block; false once the closing brace is consumed or the text
// ends (a name without its value sets nothing, and a brace in its place ends the block).
bool state_read_pair(std::istream &in, char *name, char *value);
// Reads the block's pairs up to and including its closing brace, keeping nothing.
void state_skip_pairs(std::istream &in);

// Applies one pair to the module; answers whether the name is one of its type's. The context is
// the caller's, handed through.
typedef bool (*t_state_pair_apply)(t_module *m, const char *name, const char *value, void *context);
// Reads the block's pairs up to and including its closing brace, each through apply; whether
// any of the names was known.
bool state_apply_pairs(std::istream &in, t_module *m, t_state_pair_apply apply, void *context);
// After a load: a module that was saved and has a listener reports the ids' values to it, in
// the order given.
void state_report_loaded(t_module *m, const int *ids, int count);

// "<indent><field><value>\n": the field is the name with its padding; floats in general notation
// with six significant digits, in the "C" locale.
void state_write_int(std::ostream &out, const char *indent, const char *field, int value);
void state_write_float(std::ostream &out, const char *indent, const char *field, float value);

// The value token as an integer or a float; false, leaving the target, when it is not a (finite)
// number.
bool state_value_int(const char *value, int *out);
bool state_value_float(const char *value, float *out);
