// The in-tune keyboard's settings: parameter messages on the MIDI scale, queries, state lines.
#include "modular/state_pairs.h"
#include "modules/control/classic_keyboard_settings.h"
#include "modules/control/itpolyvkey.h"
#include "parameters/parameter_math.h"

#include <math.h>
#include <string.h>

#define ITPOLYVKEY_STEPS 120.0f // MIDI-scale steps over which a scaled setting spans its range

// Each scaled setting lists low, span and initial value. The value is linear, not in decibels: a
// low of 0 and a span of 73.9794 dB run from 1 to about 5000 ms. The initial zeros of the tuning
// error and vibrato delay lie below their scales, where no message reaches. The switches are not
// set and stay off in a zeroed record.
void itpolyvkey_init_settings(t_itpolyvkey *x)
{
    x->tuning_depth = 1.0f;
    x->tuning_error = {-20.0f, 66.0206f, 0.0f};
    x->tuning_time = {0.0f, 73.9794f, 1000.0f};
    x->vibrato_depth = {-73.6248f, 73.6248f, 1.0f / 120.0f};
    x->vibrato_speed = {0.0f, 26.0206f, 2.0f};
    x->vibrato_error = {-60.0f, 60.0f, 1.0f};
    x->vibrato_delay = {0.0f, 73.9794f, 0.0f};
    x->velocity_curve = 1.0f;
}

// Null marks an id that is not on a decibel scale; setting, querying, saving and loading all
// choose their branch by it.
static t_scaled *itpolyvkey_scaled(t_itpolyvkey *x, int id)
{
    switch (id)
    {
        case TUNING_TIME_PARAM:
            return &x->tuning_time;
        case TUNING_ERROR_PARAM:
            return &x->tuning_error;
        case VIBRATO_DEPTH_PARAM:
            return &x->vibrato_depth;
        case VIBRATO_SPEED_PARAM:
            return &x->vibrato_speed;
        case VIBRATO_ERROR_PARAM:
            return &x->vibrato_error;
        case VIBRATO_DELAY_PARAM:
            return &x->vibrato_delay;
        default:
            return nullptr;
    }
}

// The value at m on the setting's scale. Beyond m 127 the values would overflow the sample
// counts made from them and run the vibrato phase to infinity, so m is held to the MIDI scale.
static float itpolyvkey_scaled_value(const t_scaled *s, float m)
{
    m = m < 0.0f ? 0.0f : m > 127.0f ? 127.0f : m;
    // For the tuning time, m 0 gives 1 ms, 60 about 71 ms, 120 about 5000 ms and 127 about 8200
    // ms.
    return powf(10.0f, (s->low + m * s->span / ITPOLYVKEY_STEPS) / 20.0f);
}

static int itpolyvkey_scaled_reported(const t_scaled *s)
{
    // Zero has no logarithm, and the tuning error and vibrato delay start at zero, so it is
    // reported as 0.
    if (!(s->value > 0.0f))
        return 0;
    return parameter_math::truncToInt((20.0f * log10f(s->value) - s->low) * 127.0f / s->span +
                                      0.5f);
}

static int itpolyvkey_set_parameter(t_module *m, t_message *message)
{
    t_itpolyvkey *x = (t_itpolyvkey *)m;
    float v = 0.0f;
    if (!classic_key_message_value(message, &v))
        return 0;
    if (t_scaled *s = itpolyvkey_scaled(x, message->id))
    {
        // Vibrato depth and speed are read while rendering and act on sounding voices. Tuning
        // time, tuning error, vibrato error and vibrato delay are read when a note starts, so held
        // notes keep what they began with.
        s->value = itpolyvkey_scaled_value(s, v);
        return 0;
    }
    switch (message->id)
    {
        case TUNING_DEPTH_PARAM:
            x->tuning_depth = v / 127.0f;
            // The depth is used only when a retune is applied, so one is requested for the next
            // block; otherwise a held chord would stay where it is.
            x->retune_pending = 1;
            break;
        case TUNING_ON_OFF_PARAM:
            x->tuning_on = v > 0.0f ? 1 : 0;
            x->retune_pending = 1;
            break;
        case LOWEST_TEMPERED_PARAM:
            // The allocator keeps this switch. No retune is requested, so held voices move only
            // when the next one comes.
            x->allocator->setLowestAnchored(v != 0.0f);
            break;
        case LOWEST_MUTED_PARAM:
            x->lowest_muted = v != 0.0f ? 1 : 0;
            break;
        case VIBRATO_ON_OFF_PARAM:
            x->vibrato_on = v != 0.0f ? 1 : 0;
            break;
        case VELOCITY_CURVE_PARAM:
            // The middle value 64 gives a curve of 1, 0 gives 0 and 127 gives about 1.98.
            x->velocity_curve = (v - 64.0f) * 0.015625f + 1.0f;
            break;
        default:
            break;
    }
    return 0;
}

static int itpolyvkey_get_parameter(t_module *m, int id, t_message *reply)
{
    t_itpolyvkey *x = (t_itpolyvkey *)m;
    int value = 0;
    // An answer of 1 means no reply was filled in, for a null reply as for an unknown id; 0 means
    // it was.
    if (reply == nullptr)
        return 1;
    if (const t_scaled *s = itpolyvkey_scaled(x, id))
        value = itpolyvkey_scaled_reported(s);
    else if (id == TUNING_DEPTH_PARAM)
        value = parameter_math::truncToInt(127.0f * x->tuning_depth);
    else if (id == TUNING_ON_OFF_PARAM)
        value = x->tuning_on;
    else if (id == LOWEST_TEMPERED_PARAM)
        value = x->allocator->isLowestAnchored() ? 1 : 0;
    else if (id == LOWEST_MUTED_PARAM)
        value = x->lowest_muted;
    else if (id == VIBRATO_ON_OFF_PARAM)
        value = x->vibrato_on;
    else if (id == VELOCITY_CURVE_PARAM)
        value = parameter_math::truncToInt(64.0f * x->velocity_curve + 0.5f);
    else
        return 1;
    classic_key_reply(m, id, value, reply);
    return 0;
}

// The state lines in their order: a switch (a byte of the record, or the allocator's anchoring
// for id 20) or a float.
static const struct
{
    // The leading blank and the padding are part of the written line; the loader strips them
    // before comparing names.
    const char *field;
    int id;
} itpolyvkey_lines[] = {
    {" lowest_tempered   ", LOWEST_TEMPERED_PARAM}, {" lowest_muted      ", LOWEST_MUTED_PARAM},
    {" tuning_depth      ", TUNING_DEPTH_PARAM},    {" tuning_time       ", TUNING_TIME_PARAM},
    {" tuning_error      ", TUNING_ERROR_PARAM},    {" tuning_on_off     ", TUNING_ON_OFF_PARAM},
    {" vibrato_on_off    ", VIBRATO_ON_OFF_PARAM},  {" vibrato_depth     ", VIBRATO_DEPTH_PARAM},
    {" vibrato_speed     ", VIBRATO_SPEED_PARAM},   {" vibrato_error     ", VIBRATO_ERROR_PARAM},
    {" vibrato_delay     ", VIBRATO_DELAY_PARAM},   {" velocity_curve    ", VELOCITY_CURVE_PARAM},
};

static uint8_t *itpolyvkey_switch(t_itpolyvkey *x, int id)
{
    // The lowest-tempered id also gets null here, as the allocator holds that switch, so callers
    // test for that id first.
    return id == LOWEST_MUTED_PARAM     ? &x->lowest_muted
           : id == TUNING_ON_OFF_PARAM  ? &x->tuning_on
           : id == VIBRATO_ON_OFF_PARAM ? &x->vibrato_on
                                        : nullptr;
}

static int itpolyvkey_save_state(t_module *m, std::ostream &out, const char *indent)
{
    t_itpolyvkey *x = (t_itpolyvkey *)m;
    for (const auto &line : itpolyvkey_lines)
    {
        const uint8_t *flag = itpolyvkey_switch(x, line.id);
        const t_scaled *s = itpolyvkey_scaled(x, line.id);
        // Settings are written as their linear values, not as MIDI steps, so a saved value need
        // not fall on a step. The last branch takes the two plain floats, tuning depth and
        // velocity curve.
        if (line.id == LOWEST_TEMPERED_PARAM)
            state_write_int(out, indent, line.field, x->allocator->isLowestAnchored() ? 1 : 0);
        else if (flag != nullptr)
            state_write_int(out, indent, line.field, *flag);
        else
            state_write_float(out, indent, line.field,
                              s != nullptr                    ? s->value
                              : line.id == TUNING_DEPTH_PARAM ? x->tuning_depth
                                                              : x->velocity_curve);
    }
    return 0;
}

// One loaded line; a scaled setting is held to what messages reach, 0 included.
static void itpolyvkey_load_line(t_itpolyvkey *x, int id, const char *value)
{
    int on = 0;
    float f = 0.0f;
    if (id == LOWEST_TEMPERED_PARAM || itpolyvkey_switch(x, id) != nullptr)
    {
        // A value that cannot be read leaves the setting as it was.
        if (!state_value_int(value, &on))
            return;
        if (id == LOWEST_TEMPERED_PARAM)
            x->allocator->setLowestAnchored(on != 0);
        else
            *itpolyvkey_switch(x, id) = on != 0 ? 1 : 0;
    }
    else if (!state_value_float(value, &f))
        return;
    else if (t_scaled *s = itpolyvkey_scaled(x, id))
    {
        // The top is the value at m 127, about 8200 ms for the tuning time, which bounds the
        // sample counts made from it. Zero has to pass because it is an initial value that a saved
        // state can contain.
        const float top = itpolyvkey_scaled_value(s, 127.0f);
        s->value = f < 0.0f ? 0.0f : f > top ? top : f;
    }
    else if (id == TUNING_DEPTH_PARAM)
        x->tuning_depth = f;
    else
        x->velocity_curve = f;
    // Loading bypasses the parameter messages, so it has to request the retune itself.
    if (id == TUNING_DEPTH_PARAM || id == TUNING_ON_OFF_PARAM)
        x->retune_pending = 1;
}

static int itpolyvkey_load_state(t_module *m, std::istream &in)
{
    t_itpolyvkey *x = (t_itpolyvkey *)m;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    // Lines may come in any order. Unknown names are skipped, a repeated name takes its last
    // readable value, and a setting without a line keeps its current one.
    while (state_read_pair(in, name, value))
        for (const auto &line : itpolyvkey_lines)
        {
            const char *field = line.field + 1; // the name without its blanks
            const size_t length = strcspn(field, " ");
            // Comparing the lengths as well stops a name that merely begins like a field from
            // matching it.
            if (strlen(name) == length && strncmp(name, field, length) == 0)
                itpolyvkey_load_line(x, line.id, value);
        }
    // Runs after the last line is read, so the reports carry final values, and covers settings the
    // text did not mention.
    for (int id :
         {TUNING_DEPTH_PARAM, TUNING_TIME_PARAM, TUNING_ERROR_PARAM, TUNING_ON_OFF_PARAM,
          LOWEST_TEMPERED_PARAM, LOWEST_MUTED_PARAM, VIBRATO_ON_OFF_PARAM, VIBRATO_DEPTH_PARAM,
          VIBRATO_SPEED_PARAM, VIBRATO_ERROR_PARAM, VIBRATO_DELAY_PARAM, VELOCITY_CURVE_PARAM})
        classic_key_report(m, id);
    return 0;
}

// The callbacks cast the module back to t_itpolyvkey and call its allocator, so the module has to
// head such a record and the allocator has to exist before any of them runs.
void itpolyvkey_bind_settings(t_module *m)
{
    m->set_parameter = itpolyvkey_set_parameter;
    m->get_parameter = itpolyvkey_get_parameter;
    m->save_state = itpolyvkey_save_state;
    m->load_state = itpolyvkey_load_state;
}
