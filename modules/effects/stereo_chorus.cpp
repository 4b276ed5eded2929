// Cross-feedback stereo chorus: a line per channel with its own and cross feedback, the delays
// scaled by 1 + modulation x input 3 (the right one by 1 - it when inverted), each line mixed with
// its dry input. Plain fields on MIDI-scale messages and its own state text.
//   inputs 1 and 2: left and right audio; input 3: modulation; outputs 1 and 2: left and right
#include "modular/QelGuiQueueWriter.h"
#include "modular/signals.h"
#include "modular/state_pairs.h"
#include "modules/dsp/tap_tracker.h"
#include "modules/effects/creators.h"
#include "modules/effects/cube_midi_scale.h"
#include "platform/text_scan.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

// Message ids. LEFT_MS and RIGHT_MS are for queries and reports: they show the delays in
// milliseconds, and setting them does nothing.
enum
{
    LEFT_DELAY = 1,
    RIGHT_DELAY = 2,
    LEFT_FEEDBACK = 3,
    RIGHT_FEEDBACK = 4,
    CROSS_FEEDBACK = 5,
    MODULATION = 6,
    MIX = 7,
    LEFT_MS = 8,
    RIGHT_MS = 9,
    INVERTER = 10
};

typedef struct t_stereo_chorus
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    float left[TAP_LINE_SIZE];
    float right[TAP_LINE_SIZE];
    float delay_l, delay_r;     // seconds
    // Kept in step with the seconds above: 0.01 s at 48000 Hz is 479.5. The audio loop uses these;
    // the seconds serve the state text and the millisecond queries.
    float samples_l, samples_r; // delay x rate - 0.5
    int32_t write;              // line index of the next input sample
    // Own feedback for each line, and one cross amount shared by both directions.
    float feedback_l, feedback_r, feedback_c;
    float modulation; // depth of input 3's effect on the delays
    float mix;        // 0 dry to 1 wet ("depth" in the state text)
    int32_t invert;   // nonzero: the right delay moves against the left
    t_tap_tracker tap_l, tap_r;
} t_stereo_chorus;

static void stereo_chorus_report(t_module *m, int id)
{
    if (m->saved != 0 && m->listener != nullptr)
        m->listener->writeQueryResult(m, id);
}

static void stereo_chorus_process(t_module *m, int n)
{
    t_stereo_chorus *x = (t_stereo_chorus *)m;
    const float *in_l = module_input(m, 1);
    const float *in_r = module_input(m, 2);
    const float *modulation = module_input(m, 3);
    float *out_l = module_output(m, 1);
    float *out_r = module_output(m, 2);
    const t_three_point_weights *rows = three_point_weights();
    // The base delays are read once, as messages do not change them within a block; the modulation
    // then scales them for each sample.
    const double samples_l = x->samples_l, samples_r = x->samples_r;
    for (int i = 0; i < n; ++i)
    {
        const float l = in_l[i], r = in_r[i];
        float mod = modulation[i];
        if (!(mod - mod == 0.0f))
            mod = 0.0f; // no number or infinite: none
        // With depth 0.5 and an input of 0.2 the swing is 0.1: the left delay becomes 1.1 times
        // its base, and the right 1.1 or, inverted, 0.9 times.
        const double swing = (double)x->modulation * (double)mod;
        // The dry input goes in before the taps read, so the cell at the write index never holds a
        // sample from the line's previous round while they do.
        x->left[x->write] = l;
        x->right[x->write] = r;
        // The tracker is not given the write index, so it has to be stepped once for every sample
        // written to stay aligned with it.
        const float y_l =
            tap_tracker_step(&x->tap_l, x->left, rows, tap_tracker_hold(samples_l * (1.0 + swing)));
        const float y_r = tap_tracker_step(
            &x->tap_r, x->right, rows,
            tap_tracker_hold(samples_r * (x->invert != 0 ? 1.0 - swing : 1.0 + swing)));
        // The dry part comes from the local copies of the input, so feedback reaches the output
        // through the taps alone.
        out_l[i] = l * (1.0f - x->mix) + y_l * x->mix;
        out_r[i] = r * (1.0f - x->mix) + y_r * x->mix;
        // Added after both taps are read, because each line needs both outputs for its cross
        // feedback. The cell ends up as input + own feedback x own tap + cross feedback x other
        // tap, and is heard again one delay later.
        x->left[x->write] += x->feedback_l * y_l + x->feedback_c * y_r;
        x->right[x->write] += x->feedback_c * y_l + x->feedback_r * y_r;
        // Advancing comes last: the input and its feedback must land in the same cell.
        x->write = (x->write + 1) & TAP_LINE_MASK;
    }
}

static int stereo_chorus_set_parameter(t_module *m, t_message *message)
{
    t_stereo_chorus *x = (t_stereo_chorus *)m;
    float v = 0.0f;
    if (message->kind == MESSAGE_MIDI_INT)
        v = (float)message->value.i;
    else if (message->kind == MESSAGE_MIDI_FLOAT)
        v = message->value.f;
    if (!isfinite(v))
        return 0;
    switch (message->id)
    {
        case LEFT_DELAY:
            // The message is turned into samples first and the seconds are derived from them;
            // adding 0.5 undoes the offset, so 479.5 at 48000 Hz is 0.01 s. The report follows
            // because the millisecond value has changed.
            x->samples_l = cube_delay_samples(v);
            x->delay_l = (x->samples_l + 0.5f) / x->sample_rate;
            stereo_chorus_report(m, LEFT_MS);
            break;
        case RIGHT_DELAY:
            x->samples_r = cube_delay_samples(v);
            x->delay_r = (x->samples_r + 0.5f) / x->sample_rate;
            stereo_chorus_report(m, RIGHT_MS);
            break;
        case LEFT_FEEDBACK:
            // One step is 1/128, so 64 gives 0.5 and 127 gives about 0.992, just short of full
            // feedback.
            x->feedback_l = v * 0.0078125f;
            break;
        case RIGHT_FEEDBACK:
            x->feedback_r = v * 0.0078125f;
            break;
        case CROSS_FEEDBACK:
            x->feedback_c = v * 0.0078125f;
            break;
        case MODULATION:
            x->modulation = cube_depth(v);
            break;
        case MIX:
            // Divided by 127 rather than 128, so that the top MIDI value is fully wet.
            x->mix = v / 127.0f;
            break;
        case INVERTER:
            x->invert = v != 0.0f ? 1 : 0;
            break;
        default:
            break;
    }
    return 0;
}

static int stereo_chorus_get_parameter(t_module *m, int id, t_message *out)
{
    const t_stereo_chorus *x = (const t_stereo_chorus *)m;
    out->kind = MESSAGE_MIDI_INT;
    out->module = m->index;
    out->id = id;
    out->value.i = 0;
    switch (id)
    {
        case LEFT_DELAY:
            // Read back from the samples rather than the seconds, as the samples are what the
            // message set.
            out->value.i = cube_delay_midi(x->samples_l);
            return 0;
        case RIGHT_DELAY:
            out->value.i = cube_delay_midi(x->samples_r);
            return 0;
        case LEFT_FEEDBACK:
            // The factor 128 undoes the 1/128 step used when setting.
            out->value.i = scaled_midi(x->feedback_l, 128.0f, 0.5f);
            return 0;
        case RIGHT_FEEDBACK:
            out->value.i = scaled_midi(x->feedback_r, 128.0f, 0.5f);
            return 0;
        case CROSS_FEEDBACK:
            out->value.i = scaled_midi(x->feedback_c, 128.0f, 0.5f);
            return 0;
        case MODULATION:
            out->value.i = cube_depth_midi(x->modulation);
            return 0;
        case MIX:
            out->value.i = scaled_midi(x->mix, 127.0f, 0.5f);
            return 0;
        case LEFT_MS:
            // Seconds times 1000 for milliseconds, without the 0.5 passed for the MIDI values
            // above.
            out->value.i = scaled_midi(x->delay_l, 1000.0f, 0.0f);
            return 0;
        case RIGHT_MS:
            out->value.i = scaled_midi(x->delay_r, 1000.0f, 0.0f);
            return 0;
        case INVERTER:
            out->value.i = x->invert;
            return 0;
        default:
            return 1;
    }
}

static int stereo_chorus_save_state(t_module *m, std::ostream &out, const char *indent)
{
    const t_stereo_chorus *x = (const t_stereo_chorus *)m;
    state_write_float(out, indent, " delay_l          ", x->delay_l);
    state_write_float(out, indent, " delay_r          ", x->delay_r);
    // The four sample_ entries are written out, but stereo_chorus_load_state does not read them
    // back: it works the sample delays out from the seconds.
    state_write_float(out, indent, " sample_fdelay_l  ", x->samples_l);
    state_write_float(out, indent, " sample_fdelay_r  ", x->samples_r);
    state_write_int(out, indent, " sample_idelay_l  ", x->tap_l.whole);
    state_write_int(out, indent, " sample_idelay_r  ", x->tap_r.whole);
    state_write_float(out, indent, " feedback_l       ", x->feedback_l);
    state_write_float(out, indent, " feedback_r       ", x->feedback_r);
    state_write_float(out, indent, " feedback_c       ", x->feedback_c);
    state_write_float(out, indent, " modulation       ", x->modulation);
    state_write_float(out, indent, " depth            ", x->mix);
    state_write_int(out, indent, " inv              ", x->invert);
    return 0;
}

static int stereo_chorus_load_state(t_module *m, std::istream &in)
{
    t_stereo_chorus *x = (t_stereo_chorus *)m;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    while (state_read_pair(in, name, value))
    {
        // Seconds do not depend on the rate, so a text saved at one rate loads at another: 0.01 s
        // is 479.5 samples at 48000 Hz and 440.5 at 44100. If the number cannot be read, the
        // sample delay keeps its value.
        if (strcmp(name, "delay_l") == 0 && state_value_float(value, &x->delay_l))
            x->samples_l = x->delay_l * x->sample_rate - 0.5f;
        else if (strcmp(name, "delay_r") == 0 && state_value_float(value, &x->delay_r))
            x->samples_r = x->delay_r * x->sample_rate - 0.5f;
        else if (strcmp(name, "feedback_l") == 0)
            state_value_float(value, &x->feedback_l);
        else if (strcmp(name, "feedback_r") == 0)
            state_value_float(value, &x->feedback_r);
        else if (strcmp(name, "feedback_c") == 0)
            state_value_float(value, &x->feedback_c);
        else if (strcmp(name, "modulation") == 0)
            state_value_float(value, &x->modulation);
        else if (strcmp(name, "depth") == 0)
            state_value_float(value, &x->mix);
        else if (strcmp(name, "inv") == 0)
            state_value_int(value, &x->invert);
    }
    // Reported after the whole text is read, so the order of its entries does not matter.
    for (int id : {LEFT_DELAY, RIGHT_DELAY, LEFT_FEEDBACK, CROSS_FEEDBACK, RIGHT_FEEDBACK,
                   MODULATION, MIX, LEFT_MS, RIGHT_MS, INVERTER})
        stereo_chorus_report(m, id);
    return 0;
}

static void stereo_chorus_set_sample_rate(t_module *m, int rate)
{
    if (rate > 0)
        ((t_stereo_chorus *)m)->sample_rate = (float)rate;
}

t_module *create_stereo_chorus(const char *text)
{
    float rate = 0.0f, delay = 0.0f, feedback = 0.0f, modulation = 0.0f, mix = 0.0f;
    int buffer_size = 0;
    char name[64];
    // Seven fields are required: rate, buffer size, delay in seconds, feedback, modulation, mix
    // and name. The values are used as they are, not on the MIDI scale of the messages, so a mix
    // of 0.5 is half wet. The width 63 leaves room for the terminator in name.
    if (text == nullptr ||
        text_scan(text, "%f %d %f %f %f %f %63s", &rate, &buffer_size, &delay, &feedback,
                  &modulation, &mix, name) != 7 ||
        !(rate > 0.0f) || !isfinite(rate) || !isfinite(delay) || !isfinite(feedback) ||
        !isfinite(modulation) || !isfinite(mix))
        return nullptr;
    // Zeroed memory leaves both lines silent, the cross feedback at 0 and the right delay not
    // inverted; the text has no field for these.
    t_stereo_chorus *x = (t_stereo_chorus *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, 3, 2);
    x->module.process = stereo_chorus_process;
    x->module.set_parameter = stereo_chorus_set_parameter;
    x->module.get_parameter = stereo_chorus_get_parameter;
    x->module.save_state = stereo_chorus_save_state;
    x->module.load_state = stereo_chorus_load_state;
    x->module.set_sample_rate = stereo_chorus_set_sample_rate;
    module_set_names(&x->module, "stereo_chorus", name);
    x->sample_rate = rate;
    x->delay_l = x->delay_r = delay;
    // One value from the text starts both channels; messages can set them apart later.
    x->feedback_l = x->feedback_r = feedback;
    x->modulation = modulation;
    x->mix = mix;
    const float s = delay * rate - 0.5f;
    x->samples_l = x->samples_r = s;
    const double held = tap_tracker_hold(s);
    // Starts the write index as many whole samples ahead of cell 0 as the held delay has: a held
    // delay of 479.5 gives 479. The mask brings a longer one back into the line.
    x->write = (int32_t)((unsigned)(int)floor(held) & TAP_LINE_MASK);
    // Placed after the write index is known, since each tracker takes its starting position from
    // it. Both channels start with the same delay.
    tap_tracker_place(&x->tap_l, held, x->write);
    tap_tracker_place(&x->tap_r, held, x->write);
    return &x->module;
}
