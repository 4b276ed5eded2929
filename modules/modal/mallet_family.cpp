/*
 * Holds the parsing, value curves and state lines shared by a family of modules. Each module
 * supplies a function that lists its keys with pointers to their storage; saving and loading both
 * walk that list, so a key is described once for both directions. Amounts and reports end in one
 * clamp to 0..127.
 */
#include "modules/modal/mallet_family.h"

#include "modular/QelGuiQueueWriter.h"
#include "modular/message.h"
#include "modular/module.h"
#include "modular/state_pairs.h"
#include "parameters/Parameter.h"
#include "platform/text_scan.h"

#include <math.h>
#include <ostream>
#include <string.h>

bool mallet_scan_creation(const char *text, t_mallet_creation *out)
{
    int buffer_size = 0;
    return text != nullptr &&
           text_scan(text, "%f %d %f %f %63s", &out->sample_rate, &buffer_size, &out->cutoff,
                     &out->strength, out->name) == 5 &&
           out->sample_rate > 0.0f && isfinite(out->sample_rate);
}

bool mallet_message_value(const t_message *message, float *x)
{
    if (message->kind == MESSAGE_MIDI_INT)
        *x = (float)message->value.i;
    else if (message->kind == MESSAGE_MIDI_FLOAT)
        *x = message->value.f;
    else
        *x = 0.0f;
    // Kinds other than the two numeric ones pass as a valid 0.
    return isfinite(*x);
}

float mallet_amount(float x)
{
    return (float)((exp(0.02166084939 * (double)x) - 1.0) * 0.3333333333);
}

int mallet_amount_report(float m)
{
    return mallet_report_value(log(3.0000000003 * (double)m + 1.0) * 46.166241313771494);
}

int mallet_report_value(double v)
{
    if (!(v > 0.0))
        return 0;
    // Truncation is the only rounding here, so callers wanting the nearest integer add 0.5 first.
    return v >= 127.0 ? 127 : (int)v;
}

int mallet_family_save_state(t_module *m, std::ostream &out, const char *indent, t_mallet_keys keys)
{
    t_mallet_key lines[MALLET_MAX_KEYS];
    const int count = keys(m, lines);
    for (int k = 0; k < count; ++k)
    {
        // A key with a parameter uses it and ignores its field pointer, in loading as well.
        const float v =
            lines[k].parameter != nullptr ? lines[k].parameter->getValue() : *lines[k].field;
        out << indent << text_format(" %-13s%g", lines[k].key, (double)v) << '\n';
    }
    return 0;
}

int mallet_family_load_state(t_module *m, std::istream &in, t_mallet_keys keys, const int *ids,
                             int count, bool only_when_saved)
{
    t_mallet_key lines[MALLET_MAX_KEYS];
    const int line_count = keys(m, lines);
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    while (state_read_pair(in, name, value))
    {
        float v = 0.0f;
        if (!state_value_float(value, &v))
            continue;
        for (int k = 0; k < line_count; ++k)
        {
            if (strcmp(name, lines[k].key) != 0 || (lines[k].positive && !(v > 0.0f)))
                continue;
            if (lines[k].parameter != nullptr)
                lines[k].parameter->setValue(v);
            else
                *lines[k].field = v;
        }
    }
    // Reports wait until the whole block is read, so the listener gets final values.
    if (m->listener != nullptr && !(only_when_saved && m->saved == 0))
        for (int k = 0; k < count; ++k)
            m->listener->writeQueryResult(m, ids[k]);
    return 0;
}

void mallet_rate_pair(float cutoff, float rate, float *gain, float *pole)
{
    // Gain and pole add up to 1, so a constant input passes unchanged: 500 Hz at 44100 gives
    // 0.0665 and 0.9335.
    const float a = 6.28318548f * cutoff / rate;
    *gain = a / (a + 1.0f);
    *pole = 1.0f / (a + 1.0f);
}
