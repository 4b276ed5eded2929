// Mono-in, stereo-out chorus: two or four voices on one line of input 1, swept by input 2, spread
// between the outputs and mixed with 0.7 x the dry input at equal power.
//   input 1: audio; input 2: modulation, nominally -1 to 1; outputs 1 and 2: left and right
#include "modular/module_members.h"
#include "modular/module_parameters.h"
#include "modular/signals.h"
#include "modules/dsp/zeroed_block.h"
#include "modules/effects/creators.h"
#include "modules/effects/qel_chorus_voices.h"
#include "modules/effects/qel_creation_text.h"
#include "parameters/Parameter_T.h"

#include <stdlib.h>
#include <string.h>

// Writes the input to a ring line, reads two or four modulated voices from it and cross-mixes them
// into the two outputs. The voices object holds the state shared by the whole loop: the write
// position, the voice count, the spread gains a and b, and the dry and wet gains. Each block first
// hands it the current parameter values; each sample then counts, writes, reads the voices, mixes
// and advances, in that order. The voices are never fed back into the line.
typedef Parameter_T<ExponentialDriver, ParameterFloatValue> t_exponential_parameter;
typedef Parameter_T<LinearDriver, ParameterIntValue> t_int_parameter;
typedef Parameter_T<LinearDriver, ParameterFloatValue> t_linear_parameter;

typedef struct t_qel_stereo_chorus
{
    t_module module;               // engine header; first, so the engine frees the whole block
    t_exponential_parameter delay; // milliseconds
    t_int_parameter two_four;
    t_linear_parameter depth;
    t_linear_parameter spread;
    t_linear_parameter mix;
    t_qel_chorus_voices voices;
    t_zeroed_block lines; // the line; marks what the process wrote
    float *line;          // TAP_LINE_SIZE floats
} t_qel_stereo_chorus;

// Hands over the parameter values at the start of each block, changed or not, then runs the sample
// loop.
static void qel_stereo_chorus_process(t_module *m, int n)
{
    t_qel_stereo_chorus *x = (t_qel_stereo_chorus *)m;
    t_qel_chorus_voices *v = &x->voices;
    qel_chorus_voices_reread(v, x->delay.getValue(), x->two_four.getMidiValue(),
                             x->depth.getValue(), x->spread.getValue(), x->mix.getValue());
    const float *in = module_input(m, 1);
    const float *modulation = module_input(m, 2);
    float *left = module_output(m, 1);
    float *right = module_output(m, 2);
    // Uses the write position before the loop moves it, so the marked range starts at the first
    // slot filled here.
    written_pages_mark_ring(&x->lines.written, 0, TAP_LINE_SIZE, (size_t)x->voices.write,
                            (size_t)n);
    for (int i = 0; i < n; ++i)
    {
        qel_chorus_voices_count(v, m);
        const float dry = in[i], mod = modulation[i];
        // Written before the voices read, so that the line already holds the current sample.
        x->line[v->write] = dry;
        // Even-numbered voices gather in own and odd-numbered ones in other; these are the two
        // sides that the spread gains weigh.
        float own = qel_chorus_voice(v, 0, x->line, mod);
        float other = qel_chorus_voice(v, 1, x->line, mod);
        float scale = 0.5f;
        if (v->voice_count == QEL_CHORUS_VOICES)
        {
            own += qel_chorus_voice(v, 2, x->line, mod);
            other += qel_chorus_voice(v, 3, x->line, mod);
            // Four voices double both sums, and the smaller factor holds the rise to 1.6 times:
            // with voices at 1, own goes from 1 x 0.5 = 0.5 to 2 x 0.4 = 0.8.
            scale = 0.4f;
        }
        // The same dry part goes to both outputs, so it stays in the centre whatever the spread.
        const float through = 0.7f * dry * v->dry;
        // The right output swaps a and b. With equal gains both outputs are the same; with b at 0
        // each side hears only its own voices.
        left[i] = (v->a * own + v->b * other) * scale * v->wet + through;
        right[i] = (v->b * own + v->a * other) * scale * v->wet + through;
        // Only after the last voice has read, since all of them use the same write position.
        qel_chorus_voices_advance(v);
    }
}

// Clears the audio in the line and the voices' running state together; the parameters keep their
// values.
static void qel_stereo_chorus_reset(t_module *m)
{
    t_qel_stereo_chorus *x = (t_qel_stereo_chorus *)m;
    zeroed_block_clear(&x->lines);
    qel_chorus_voices_clear(&x->voices);
}

// The id is dropped, as the next block passes on all five values anyway; how goes through
// unchanged, for the voices to interpret.
static void qel_stereo_chorus_parameter_changed(t_module *m, int, intptr_t how)
{
    qel_chorus_voices_mark(&((t_qel_stereo_chorus *)m)->voices, how);
}

// Destroys the same five members that create constructed, then frees the line. The module block is
// left to the engine.
static void qel_stereo_chorus_destroy(t_module *m)
{
    t_qel_stereo_chorus *x = (t_qel_stereo_chorus *)m;
    destroy_members(&x->delay, &x->two_four, &x->depth, &x->spread, &x->mix);
    zeroed_block_free(&x->lines);
}

t_module *create_qel_stereo_chorus(const char *text)
{
    float sample_rate = 0.0f;
    char name[64];
    if (!qel_read_creation_text(text, &sample_rate, name))
        return nullptr;
    t_qel_stereo_chorus *x = (t_qel_stereo_chorus *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    float **const line[] = {&x->line};
    // Comes before any constructor has run, so freeing the block is enough on failure.
    if (!zeroed_block_init_lines(&x->lines, TAP_LINE_SIZE, line, 1))
    {
        free(x);
        return nullptr;
    }
    // The parameters live in calloc memory and need constructing before init and before destroy
    // may run on them.
    construct_members(&x->delay, &x->two_four, &x->depth, &x->spread, &x->mix);
    module_init(&x->module, 2, 2);
    x->module.destroy = qel_stereo_chorus_destroy;
    x->module.process = qel_stereo_chorus_process;
    x->module.reset = qel_stereo_chorus_reset;
    x->module.parameter_changed = qel_stereo_chorus_parameter_changed;
    module_set_names(&x->module, "qel_stereo_chorus", name);
    x->delay.init(1, 7.0f, 30.0f, 10.0f, "delay", 1);
    x->two_four.init(2, 0.0f, 1.0f, 0.0f, "two_four", 1);
    x->depth.init(3, 0.0f, 1.0f, 0.0f, "depth", 1);
    x->spread.init(4, 0.0f, 1.0f, 0.0f, "spread", 1);
    x->mix.init(5, 0.0f, 1.0f, 0.0f, "mix", 1);
    // Sets the registration order, here the same as the ids 1 to 5.
    Parameter *const order[] = {&x->delay, &x->two_four, &x->depth, &x->spread, &x->mix};
    for (Parameter *p : order)
        module_add_parameter(&x->module, p, 0);
    qel_chorus_voices_init(&x->voices, sample_rate, 10);
    return &x->module;
}
