/*
 * Converts between message values, fields inside a module record and state text, driven by a table
 * that gives each field's id, key, kind and byte offset. Setting and answering look a field up by
 * id and apply a scaling and its inverse chosen by kind, while saving and loading walk the table
 * and keep the stored units. Values that are not finite become 0 on the way in, so the record does
 * not pick up a NaN or an infinity here. The routines keep no state of their own; everything lives
 * in the caller's record.
 */
#include "modules/synthesis/envelope_controls.h"

#include "modular/QelGuiQueueWriter.h"
#include "modular/state_pairs.h"
#include "parameters/parameter_math.h"

#include <limits.h>
#include <math.h>
#include <ostream>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// On false *v is left untouched, so callers must test the result before using it. A NaN in a float
// message passes through.
bool envelope_message_value(const t_message *message, float *v)
{
    if (message->kind == MESSAGE_MIDI_INT)
        *v = (float)message->value.i;
    else if (message->kind == MESSAGE_MIDI_FLOAT)
        *v = message->value.f;
    else
        return false;
    return true;
}

float envelope_time(float seconds)
{
    return isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
}

float envelope_finite(float value)
{
    return isfinite(value) ? value : 0.0f;
}

static const t_envelope_field *envelope_find(const t_envelope_field *fields, size_t count, int id)
{
    for (size_t k = 0; k < count; ++k)
        if (fields[k].id == id)
            return &fields[k];
    return nullptr;
}

// The offset is trusted as it stands: the table must give ENVELOPE_MODE to int32 fields and the
// other kinds to floats, or the wrong type is read.
static float *envelope_float(t_module *m, const t_envelope_field *field)
{
    return (float *)(void *)((char *)m + field->offset);
}

static int32_t *envelope_int(t_module *m, const t_envelope_field *field)
{
    return (int32_t *)(void *)((char *)m + field->offset);
}

void envelope_set_field(t_module *m, const t_envelope_field *fields, size_t count, int id, float v)
{
    const t_envelope_field *field = envelope_find(fields, count, id);
    if (field == nullptr)
        return;
    const float q = v / 32.0f;
    switch (field->kind)
    {
        // v = 64 gives q = 2 and 4 seconds; the answer sqrt(4) x 32 + 0.5 truncates back to 64. A
        // square that overflows becomes 0.
        case ENVELOPE_TIME:
            *envelope_float(m, field) = envelope_time(q * q);
            break;
        case ENVELOPE_LEVEL:
            *envelope_float(m, field) = envelope_finite(v * 0.007874016f);
            break;
        case ENVELOPE_GAIN:
            *envelope_float(m, field) = envelope_finite(v * 0.0625f);
            break;
        case ENVELOPE_WIDE_GAIN:
            *envelope_float(m, field) = envelope_finite(q);
            break;
        // Inverted and reduced to two states: v = 0 stores 1, and v = 5 stores 0, which is later
        // answered as 1.
        case ENVELOPE_MODE:
            *envelope_int(m, field) = v == 0.0f ? 1 : 0;
            break;
    }
}

int envelope_answer(t_module *m, int id, double value, t_message *out)
{
    const int v = parameter_math::truncToInt(value);
    out->kind = MESSAGE_MIDI_INT;
    out->module = m->index;
    out->id = id;
    // Stored values can exceed the message scale: a loaded time of 20 seconds computes 143 and is
    // answered as 127.
    out->value.i = v < 0 ? 0 : (v > 127 ? 127 : v);
    return 0;
}

int envelope_get_field(t_module *m, const t_envelope_field *fields, size_t count, int id,
                       t_message *out)
{
    const t_envelope_field *field = envelope_find(fields, count, id);
    if (field == nullptr)
    {
        // The message is filled in even for an unknown id; only the return value 1 tells it from a
        // real 0.
        envelope_answer(m, id, 0.0, out);
        return 1;
    }
    // Handled before the float read below, because this kind is stored as an integer. A loaded
    // mode of 3 gives -2, which is answered as 0.
    if (field->kind == ENVELOPE_MODE)
        return envelope_answer(m, id, 1.0 - (double)*envelope_int(m, field), out);
    const float value = *envelope_float(m, field);
    switch (field->kind)
    {
        case ENVELOPE_TIME:
            return envelope_answer(m, id, sqrtf(value) * 32.0f + 0.5f, out);
        case ENVELOPE_LEVEL:
            return envelope_answer(m, id, 127.0f * value + 0.5f, out);
        case ENVELOPE_GAIN:
            return envelope_answer(m, id, 16.0f * value + 0.5f, out);
        default:
            return envelope_answer(m, id, 32.0f * value + 0.5f, out);
    }
}

// atoi's reading, held to the int range: the leading integer, 0 for a word that is none.
static int envelope_read_int(const char *word)
{
    const long v = strtol(word, nullptr, 10);
    return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : (int)v);
}

static float envelope_read_float(const char *word)
{
    float v = 0.0f; // stays 0 for a word that is no finite number
    state_value_float(word, &v);
    return v;
}

void envelope_save_fields(t_module *m, std::ostream &out, const char *indent,
                          const t_envelope_field *fields, size_t count, const char *linear_label,
                          bool linear)
{
    for (size_t k = 0; k < count; ++k)
    {
        const t_envelope_field *field = &fields[k];
        if (field->kind == ENVELOPE_MODE)
            state_write_int(out, indent, field->label, *envelope_int(m, field));
        else
            state_write_float(out, indent, field->label, *envelope_float(m, field));
    }
    state_write_int(out, indent, linear_label, linear ? 1 : 0);
}

// Fields whose keys do not occur keep their values, and a repeated key keeps the last one. The
// table scan does not stop at a match, so entries sharing a key are all set.
void envelope_load_fields(t_module *m, std::istream &in, const t_envelope_field *fields,
                          size_t count, int *linear)
{
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    *linear = -1;
    while (state_read_pair(in, name, value))
    {
        if (strcmp(name, "linear") == 0)
        {
            *linear = envelope_read_int(value) != 0 ? 1 : 0;
            continue;
        }
        for (size_t k = 0; k < count; ++k)
        {
            const t_envelope_field *field = &fields[k];
            if (strcmp(name, field->key) != 0)
                continue;
            if (field->kind == ENVELOPE_MODE)
                *envelope_int(m, field) = envelope_read_int(value);
            else if (field->kind == ENVELOPE_TIME)
                *envelope_float(m, field) = envelope_time(envelope_read_float(value));
            else
                *envelope_float(m, field) = envelope_read_float(value);
        }
    }
}

void envelope_report_loaded(t_module *m, const int *ids, size_t count)
{
    if (m->saved == 0 || m->listener == nullptr)
        return;
    for (size_t k = 0; k < count; ++k)
        m->listener->writeQueryResult(m, ids[k]);
}
