/*
 * Converts message values into the float settings of a keyboard, back into whole numbers for
 * queries, and into the pitch and velocity of a note. An incoming value passes
 * classic_key_message_value and then classic_key_settings_set; classic_key_settings_reported
 * inverts those formulas, so the scale constants must change in pairs. State lines hold the floats
 * themselves, not message values. The has_velocity flag set at initialisation decides whether the
 * curve can be set, reported, saved or loaded.
 */
#include "modules/control/classic_keyboard_settings.h"

#include "modular/QelGuiQueueWriter.h"
#include "modular/state_pairs.h"
#include "modules/dsp/rand15.h"
#include "parameters/parameter_math.h"

#include <math.h>
#include <string.h>

void classic_key_settings_init(t_classic_key_settings *s, bool velocity)
{
    // The stretch and curve defaults both correspond to message value 64.
    s->stretch = 1.0f;
    s->error = 0.0f;
    s->velocity_curve = 1.0f;
    s->has_velocity = velocity ? 1 : 0;
}

bool classic_key_message_value(const t_message *message, float *v)
{
    float value = 0.0f;
    // The output is untouched on failure, so a caller must not use it after false.
    if (message == nullptr || !message_midi_value(message, &value) || !isfinite(value))
        return false;
    *v = value;
    return true;
}

bool classic_key_settings_set(t_classic_key_settings *s, int id, float v)
{
    switch (id)
    {
        case CLASSIC_KEY_STRETCH:
            // The factor is 1/3200: value 100 gives 1 + 36 / 3200 = 1.01125.
            s->stretch = 1.0f + (v - 64.0f) * 0.0003125f;
            return true;
        case CLASSIC_KEY_ERROR:
            s->error = v * 0.02f / 127.0f;
            return true;
        case CLASSIC_KEY_VELOCITY_CURVE:
            if (!s->has_velocity)
                return false;
            s->velocity_curve = (v - 64.0f) * 0.015625f + 1.0f;
            return true;
        default:
            return false;
    }
}

bool classic_key_settings_reported(const t_classic_key_settings *s, int id, int *value)
{
    switch (id)
    {
        // The extra half makes truncation round to nearest: 1.01125 gives about 100.5, hence 100,
        // even if float error puts it slightly below.
        case CLASSIC_KEY_STRETCH:
            *value = parameter_math::truncToInt((s->stretch - 1.0f) * 3200.0f + 64.5f);
            return true;
        case CLASSIC_KEY_ERROR:
            *value = parameter_math::truncToInt(6350.0f * s->error + 0.5f);
            return true;
        case CLASSIC_KEY_VELOCITY_CURVE:
            if (!s->has_velocity)
                return false;
            *value = parameter_math::truncToInt(64.0f * s->velocity_curve + 0.5f);
            return true;
        default:
            return false;
    }
}

void classic_key_reply(const t_module *m, int id, int value, t_message *reply)
{
    reply->kind = MESSAGE_MIDI_INT;
    reply->id = id;
    reply->module = m->index;
    reply->value.i = value;
}

int classic_key_settings_query(const t_module *m, const t_classic_key_settings *s, int id,
                               t_message *reply)
{
    int value = 0;
    if (reply == nullptr || !classic_key_settings_reported(s, id, &value))
        return 1;
    classic_key_reply(m, id, value, reply);
    return 0;
}

void classic_key_settings_save(const t_classic_key_settings *s, std::ostream &out,
                               const char *indent)
{
    state_write_float(out, indent, " stretch           ", s->stretch);
    state_write_float(out, indent, " error             ", s->error);
    if (s->has_velocity)
        state_write_float(out, indent, " velocity_curve    ", s->velocity_curve);
}

void classic_key_report(t_module *m, int id)
{
    if (m->saved != 0 && m->listener != nullptr)
        m->listener->writeQueryResult(m, id);
}

void classic_key_settings_load(t_classic_key_settings *s, t_module *m, std::istream &in)
{
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    while (state_read_pair(in, name, value))
    {
        // A velocity_curve line in a type without the curve is consumed but changes nothing.
        float *setting = strcmp(name, "stretch") == 0 ? &s->stretch
                         : strcmp(name, "error") == 0 ? &s->error
                         : strcmp(name, "velocity_curve") == 0 && s->has_velocity
                             ? &s->velocity_curve
                             : nullptr;
        if (setting != nullptr)
            state_value_float(value, setting);
    }
    // Sent after the loop, so settings the block did not mention are reported too, with their
    // current values.
    classic_key_report(m, CLASSIC_KEY_STRETCH);
    classic_key_report(m, CLASSIC_KEY_ERROR);
    if (s->has_velocity)
        classic_key_report(m, CLASSIC_KEY_VELOCITY_CURVE);
}

float classic_key_pitch(const t_classic_key_settings *s, int note)
{
    // Note 60 gives 0 V at any stretch, and note 72 gives 1 V at stretch 1. A random number is
    // drawn even when the error is 0.
    return (float)(note - 60) * s->stretch / 12.0f + (float)rand15() * s->error * (1.0f / 32768.0f);
}

float classic_key_velocity(float curve, int velocity)
{
    // Velocity 64 gives 0.5 with curve 1 and 0.25 with curve 2; curve 0 gives 1 for every
    // velocity. Dividing by 128 keeps 127 just below 1 at curve 1.
    return powf((float)velocity / 128.0f, curve);
}
