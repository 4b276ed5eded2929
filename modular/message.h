// The engine's message record: parameter changes into modules, answers of value queries, and the
// values modules report to their graph's listener. Copied whole wherever it travels.
#pragma once

#include <stdint.h>

struct t_module;

enum
{
    MESSAGE_NONE = 0,       // queue readers skip it
    MESSAGE_MIDI_INT = 1,   // value.i, MIDI scale 0 to 127
    MESSAGE_MIDI_FLOAT = 2, // value.f, MIDI scale
    MESSAGE_TEXT = 3,       // value.p: a malloc'ed zero-terminated copy, owned by the receiver
    MESSAGE_BYTES = 4,      // value.p: a heap std::string; owns.flag set: the receiver deletes it
    MESSAGE_ASYNC = 6,      // value.p: callback of a class-based module; owns.module: its record
    MESSAGE_VALUE = 7       // value.f, plain value in the parameter's own units
};

typedef union t_message_value
{
    int32_t i;
    float f;
    void *p;
} t_message_value;

typedef union t_message_owns
{
    uint8_t flag;     // kind 4: non-zero when the receiver must delete the byte string
    t_module *module; // kind 6: the requesting record
    uint64_t raw;
} t_message_owns;

typedef struct t_message
{
    int32_t kind;
    int32_t id;     // parameter id within the module (0 for kind 6)
    int32_t module; // index of the addressed or reporting module
    t_message_value value;
    t_message_owns owns;
} t_message;

static_assert(sizeof(t_message_value) == 8 && sizeof(t_message_owns) == 8,
              "value and owns are 8-byte fields");

// The MIDI-scale value of a kind-1 or kind-2 message; false, leaving *v, for any other kind.
inline bool message_midi_value(const t_message *message, float *v)
{
    if (message->kind == MESSAGE_MIDI_INT)
        *v = (float)message->value.i;
    else if (message->kind == MESSAGE_MIDI_FLOAT)
        *v = message->value.f;
    else
        return false;
    return true;
}
