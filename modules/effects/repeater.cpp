// Repeater, for the oscilloscope: records both inputs into two 32,767-float rings and, once armed
// and triggered (signal 1 or 2 crossing the level, or the arming itself), replays a window placed
// against the trigger in a loop, each pass starting with one sample of 2.0 on both outputs.
// Recording stops 10 ms before the trigger position comes round again.
//   inputs 1 and 2: the signals; outputs 1 and 2: the signals or their replay
#include "modular/QelGuiQueueWriter.h"
#include "modular/module_members.h"
#include "modular/module_parameters.h"
#include "modular/signals.h"
#include "modules/dsp/zeroed_block.h"
#include "modules/effects/creators.h"
#include "modules/effects/qel_creation_text.h"
#include "parameters/Parameter_T.h"
#include "parameters/parameter_math.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#define REPEATER_SIZE    32767 // positions run modulo this, not 32,768
// One above the last of the ids 1 to 7 given to parameters in create_repeater, so a report of the
// repeating state can't be taken for a parameter's.
#define REPEATING_REPORT 8

typedef Parameter_T<LinearDriver, ParameterIntValue> t_int_parameter;
typedef Parameter_T<ExponentialDriver, ParameterFloatValue> t_exp_parameter;
typedef Parameter_T<LinearDriver, ParameterFloatValue> t_linear_parameter;

typedef struct t_repeater
{
    t_module module; // engine header; first, so the engine frees the whole block
    t_int_parameter on_off, arm, source;
    t_exp_parameter level;
    t_int_parameter level_inv, slope;
    t_exp_parameter length; // seconds
    t_linear_parameter offset;
    float sample_rate;
    // A source that differs from this one at the start of a block ends the replay.
    int32_t last_source;
    uint8_t repeating;
    t_zeroed_block recordings; // recording1, then recording2; nothing clears them
    float *recording1;         // REPEATER_SIZE floats each
    float *recording2;
    // Ring positions from 0 to REPEATER_SIZE - 1; trigger is where write stood at the last firing.
    int32_t write, read, trigger;
    // The watched signal's last sample, for the edge test.
    float previous;
} t_repeater;

static int32_t repeater_wrap(int64_t p)
{
    // The remainder takes the sign of p, so a negative position needs one ring added: 100 - 480 =
    // -380 becomes 32,387.
    const int64_t r = p % REPEATER_SIZE;
    return (int32_t)(r < 0 ? r + REPEATER_SIZE : r);
}

static void repeater_post(t_module *m, int id, int value)
{
    if (m->saved != 0 && m->listener != nullptr)
        m->listener->writeInt(m, id, value);
}

static void repeater_process(t_module *m, int n)
{
    t_repeater *x = (t_repeater *)m;
    const float *in1 = module_input(m, 1);
    const float *in2 = module_input(m, 2);
    float *out1 = module_output(m, 1);
    float *out2 = module_output(m, 2);
    if (x->on_off.getMidiValue() == 0)
    {
        for (int i = 0; i < n; ++i)
        {
            // Both inputs are read before either output is written, so the copy holds even where
            // an output shares an input's buffer.
            const float a = in1[i], b = in2[i];
            out1[i] = a;
            out2[i] = b;
        }
        return;
    }
    const uint8_t was_repeating = x->repeating;
    bool armed = x->arm.getMidiValue() != 0;
    const bool was_armed = armed;
    const int source = x->source.getMidiValue();
    const bool rising = x->slope.getMidiValue() != 0;
    // The level parameter spans 0.001 to 1, so a threshold below zero comes from level_inv: 0.5
    // turns into -0.5.
    const float level =
        x->level_inv.getMidiValue() == 1 ? -x->level.getValue() : x->level.getValue();
    const int offset = parameter_math::truncToInt(x->offset.getValue() * x->sample_rate);
    const int length = parameter_math::truncToInt(x->length.getValue() * x->sample_rate);
    const int margin = parameter_math::truncToInt(0.01f * x->sample_rate);
    if (source != x->last_source)
    {
        x->repeating = 0;
        x->last_source = source;
        x->previous = 0.0f;
    }
    // Arming ends a running replay, so that the next trigger can start a fresh one.
    if (armed)
        x->repeating = 0;
    // The window is worked out again for each block, because offset and length may have moved; a
    // read position left outside goes back to the start. With start 32,000 and length 2,400 the
    // end wraps to 1,633, and outside then means between 1,633 and 32,000.
    int32_t start = repeater_wrap((int64_t)x->trigger + offset);
    int32_t end = repeater_wrap((int64_t)start + length);
    if (start < end ? x->read >= end : (x->read > end && x->read < start))
        x->read = start;
    int32_t stop;
    // Source 0 has no signal to wait for: arming is itself the trigger.
    if (source == 0 && armed)
    {
        x->repeating = 1;
        armed = false;
        x->read = start;
        x->trigger = x->write;
        stop = repeater_wrap((int64_t)x->write - margin);
    }
    else
        stop = repeater_wrap((int64_t)x->trigger - margin);
    const int32_t block_trigger = x->trigger;
    for (int i = 0; i < n; ++i)
    {
        const float a = in1[i], b = in2[i];
        bool replay = false, fire = false;
        // The ring is full up to the margin: nothing more is recorded, and the loop plays on from
        // what is there.
        if (x->repeating != 0 && x->write == stop)
            replay = true;
        else
        {
            x->recording1[x->write] = a;
            x->recording2[x->write] = b;
            if (source == 0 || x->repeating != 0)
            {
                if (x->repeating != 0)
                    replay = true;
                else
                    x->previous = 0.0f;
            }
            else
            {
                // Source 1 watches input 2, and source 2 watches input 1.
                const float s = source == 1 ? b : a;
                // A crossing needs two samples: with a rising slope and level 0.5, 0.4 followed by
                // 0.6 fires, while 0.6 followed by 0.7 doesn't.
                fire = armed && (rising ? x->previous <= level && s > level
                                        : x->previous >= level && s < level);
                x->previous = s;
            }
        }
        if (fire)
        {
            x->repeating = 1;
            armed = false;
            x->read = start = repeater_wrap((int64_t)block_trigger + offset);
            end = repeater_wrap((int64_t)start + length);
            stop = repeater_wrap((int64_t)x->write - margin);
            x->trigger = x->write;
            out1[i] = out2[i] = 2.0f;
            // The marker has taken the place of the window's first sample, so reading goes on from
            // the second.
            x->read = repeater_wrap((int64_t)x->read + 1);
            if (x->read == end)
                x->read = start;
        }
        else if (replay)
        {
            if (x->read == start)
                out1[i] = out2[i] = 2.0f;
            else
            {
                out1[i] = x->recording1[x->read];
                out2[i] = x->recording2[x->read];
            }
            x->read = repeater_wrap((int64_t)x->read + 1);
            if (x->read == end)
                x->read = start;
            x->previous = 0.0f;
        }
        else
        {
            out1[i] = a;
            out2[i] = b;
        }
        // At stop the write position stays put, which protects the last 10 ms before the trigger,
        // 480 samples at 48 kHz, until a new trigger moves stop.
        if (x->write != stop)
            x->write = repeater_wrap((int64_t)x->write + 1);
    }
    // The parameter must drop back to 0 once the trigger has fired: left at 1, it would cancel the
    // replay at the start of the next block. The listener is told, so that its display can follow.
    if (was_armed && !armed && x->arm.getMidiValue() != 0)
    {
        x->arm.updateMidiValue(0);
        repeater_post(m, 1, 0);
    }
    // Compares the states before and after the block, so a replay that is stopped and started
    // again within one block goes unreported.
    if (x->repeating != was_repeating)
        repeater_post(m, REPEATING_REPORT, x->repeating);
}

static void repeater_destroy(t_module *m)
{
    // The parameters were constructed inside raw memory, so they are destroyed by hand; x itself
    // is left to the engine.
    t_repeater *x = (t_repeater *)m;
    destroy_members(&x->on_off, &x->arm, &x->source, &x->level, &x->level_inv, &x->slope,
                    &x->length, &x->offset);
    zeroed_block_free(&x->recordings);
}

t_module *create_repeater(const char *text)
{
    float rate = 0.0f;
    char name[64];
    if (!qel_read_creation_text(text, &rate, name))
        return nullptr;
    // Zeroed memory gives the starting state: all positions 0, not repeating.
    t_repeater *x = (t_repeater *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    float **const recordings[] = {&x->recording1, &x->recording2};
    // Comes before the parameters are constructed, so a failure has only x to free.
    if (!zeroed_block_init_lines(&x->recordings, REPEATER_SIZE, recordings, 2))
    {
        free(x);
        return nullptr;
    }
    construct_members(&x->on_off, &x->arm, &x->source, &x->level, &x->level_inv, &x->slope,
                      &x->length, &x->offset);
    module_init(&x->module, 2, 2);
    x->module.destroy = repeater_destroy;
    x->module.process = repeater_process;
    module_set_names(&x->module, "repeater", name);
    x->sample_rate = rate;
    x->on_off.init(65535, 0.0f, 1.0f, 1.0f, "on_off", 0);
    x->arm.init(1, 0.0f, 1.0f, 0.0f, "arm", 0);
    x->source.init(2, 0.0f, 2.0f, 2.0f, "source", 0);
    x->level.init(3, 0.001f, 1.0f, 0.5f, "level", 0);
    x->level_inv.init(4, 0.0f, 1.0f, 0.0f, "level_inv", 0);
    x->slope.init(5, 0.0f, 1.0f, 1.0f, "slope", 0);
    x->length.init(6, 0.001f, 0.1f, 0.05f, "length", 0);
    x->offset.init(7, -0.01f, 0.01f, 0.0f, "offset", 0);
    Parameter *const order[] = {&x->on_off,    &x->arm,   &x->source, &x->level,
                                &x->level_inv, &x->slope, &x->length, &x->offset};
    for (Parameter *p : order)
        module_add_parameter(&x->module, p, 0);
    // Seeded from the parameter, so the first block doesn't see a change of source.
    x->last_source = x->source.getMidiValue();
    return &x->module;
}
