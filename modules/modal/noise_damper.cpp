// Noise damper: low-pass noise under a force envelope struck at key press (share 1 - balance of
// the strength) and at key release (share balance). Input 1 is the key gate, input 2 a hold gate
// that blocks the press strike and defers the release strike, input 3 the stiffness modulation in
// octaves read at key press; the sustain pedal of the module's MIDI channel holds both strikes.
#include "modular/message.h"
#include "modular/wires.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/dsp/rand15.h"
#include "modules/modal/creators.h"
#include "modules/modal/mallet_family.h"
#include "modules/modal/modal_finite.h"
#include "modules/modal/modal_midi_link.h"
#include "parameters/Parameter_T.h"

#include <math.h>
#include <new>
#include <stdarg.h>
#include <stdint.h>
#include <stdlib.h>

// Two pairs of one-pole stages run side by side, one turning each strike into a force pulse and
// one smoothing random draws, and the output is their product. The key and hold inputs are
// compared with their levels at the previous sample, and a strike can happen only where one of
// them changes. A key press sets the coefficients of both pairs, and its release strike uses them
// too. Messages change the stored cutoff, strength or balance without touching coefficients.
// Saving and loading share one key table, and the MIDI link supplies the pedal state at the start
// of a block.
typedef Parameter_T<LinearDriver, ParameterFloatValue> BalanceParameter;

typedef struct t_noise_damper
{
    t_module module;
    float sample_rate;
    float strength; // of both strikes together
    float gain, pole;
    float noise_gain, noise_pole;
    uint8_t key_down;  // input 1 above 0.1 at the previous sample
    uint8_t hold_down; // input 2 likewise
    uint8_t armed;     // input 1 has been up since the last release strike
    float cutoff;      // Hz, the stiffness
    float force_1, force;
    float noise_1, noise_2;
    t_modal_midi_link midi;
    BalanceParameter balance; // id 3, kept out of the parameter list
} t_noise_damper;

enum
{
    STIFFNESS = 1,
    STRENGTH,
    BALANCE
};

static const int noise_damper_reported[] = {STIFFNESS, BALANCE, STRENGTH};

static void noise_damper_tick(t_module *) {}

static void noise_damper_process(t_module *m, int n)
{
    t_noise_damper *x = (t_noise_damper *)m;
    const float *key = module_input(m, 1);
    const float *hold = module_input(m, 2);
    const float *stiffness = module_input(m, 3);
    float *out = module_output(m, 1);
    // Pedal and balance are read once, so a change of either takes effect at the next block.
    const bool pedal_up = !modal_midi_link_pedal_down(&x->midi);
    const float bal = x->balance.getValue();
    for (int i = 0; i < n; ++i)
    {
        const uint8_t k = key[i] > 0.1f ? 1 : 0, h = hold[i] > 0.1f ? 1 : 0;
        // Set by any sample with the key down and cleared by the release strike, so each press
        // earns at most one release strike.
        if (k == 1)
            x->armed = 1;
        float u = 1e-22f; // keeps the stages out of denormal numbers
        if (k != x->key_down || h != x->hold_down)
        {
            const bool press = x->key_down == 0 && k == 1;
            if (press)
            {
                const float b = 6.28318548f * x->cutoff * fast_exp2(modal_finite(stiffness[i])) /
                                x->sample_rate;
                // The root makes the two gains multiply to b / (1 + b)^2, which keeps the pulse's
                // peak near strength / e, about 0.37 of it, for small b whatever the stiffness.
                x->gain = sqrtf(b) / (b + 1.0f);
                x->pole = 1.0f / (b + 1.0f);
                // A corner 19 times as high as the force's, with gain + pole = 1 so a constant
                // passes unchanged. Cutoff 100 Hz at 44100 Hz without modulation gives b =
                // 0.01425, gain 0.213 and pole 0.787.
                x->noise_gain = 19.0f * b / (1.0f + 19.0f * b);
                x->noise_pole = 1.0f / (1.0f + 19.0f * b);
            }
            // A key let go under hold leaves armed set, and the fall of the hold input then
            // strikes. Letting the pedal go changes neither k nor h, so it starts no strike by
            // itself. The press branch below tests the hold level of the previous sample, so key
            // and hold rising together still strike.
            if (k == 0 && h == 0 && x->armed == 1 && pedal_up)
            {
                // With balance 0.25 and strength 0.8 the release gets 0.2 x gain and the press 0.6
                // x gain.
                u = bal * x->strength * x->gain;
                x->armed = 0;
            }
            else if (x->hold_down == 0 && press && pedal_up)
                u = (1.0f - bal) * x->strength * x->gain;
        }
        x->force_1 = u + x->pole * x->force_1;
        x->force = x->gain * x->force_1 + x->pole * x->force;
        const float r = (float)rand15();
        x->noise_1 = x->noise_gain * (r * 3.05175781e-05f) + x->noise_pole * x->noise_1;
        x->noise_2 = x->noise_gain * x->noise_1 + x->noise_pole * x->noise_2;
        out[i] = x->noise_2 * x->force;
        x->key_down = k;
        x->hold_down = h;
    }
}

static int noise_damper_set_parameter(t_module *m, t_message *message)
{
    t_noise_damper *x = (t_noise_damper *)m;
    float v = 0.0f;
    if (!mallet_message_value(message, &v))
        return 0;
    float value = 0.0f, *field = nullptr;
    switch (message->id)
    {
        case STIFFNESS:
            field = &x->cutoff;
            // 4 x 2^(v / 13) Hz, an octave per 13 steps: 0 gives 4 Hz and 65 gives 128 Hz. The
            // running pulse keeps its coefficients until the next press.
            value = (float)(0.25 * exp(((double)v / 13.0 + 4.0) * 0.69314718246459961));
            break;
        case STRENGTH:
            field = &x->strength;
            // The exponent is a level in decibels: 0 gives -30 dB, 64 gives -12 dB or about 0.25.
            value = powf(10.0f, (0.28125f * v - 30.0f) * 0.05f);
            break;
        case BALANCE:
            // Truncated toward zero, held inside the int range first.
            x->balance.setMidiValue((int)fmaxf(-1.0e9f, fminf(1.0e9f, v)));
            break;
        default:
            break;
    }
    if (field != nullptr && isfinite(value)) // far beyond the MIDI scale: ignored
        *field = value;
    return 0;
}

static int noise_damper_get_parameter(t_module *m, int id, t_message *out)
{
    const t_noise_damper *x = (const t_noise_damper *)m;
    out->kind = MESSAGE_MIDI_INT;
    out->id = id;
    out->module = m->index;
    out->value.i = 0;
    switch (id)
    {
        case STIFFNESS:
            // The inverse of the setter: 128 Hz gives (log2(512) - 4) x 13 = 65.
            out->value.i = mallet_report_value((log2(4.0 * (double)x->cutoff) - 4.0) * 13.0);
            return 0;
        case STRENGTH:
            out->value.i =
                mallet_report_value((20.0 * log10((double)x->strength) + 30.0) * 3.55555558 + 0.5);
            return 0;
        case BALANCE:
            out->value.i = mallet_report_value(x->balance.getMidiValue());
            return 0;
        default:
            return 1;
    }
}

static int noise_damper_keys(t_module *m, t_mallet_key keys[MALLET_MAX_KEYS])
{
    t_noise_damper *x = (t_noise_damper *)m;
    // Each row points to a live float or to a parameter, never both, and the return value must
    // equal the number of rows filled.
    keys[0] = {"cutoff", &x->cutoff, nullptr, true};
    keys[1] = {"strength", &x->strength, nullptr, false};
    keys[2] = {"balance", nullptr, &x->balance, false};
    return 3;
}

static int noise_damper_save_state(t_module *m, std::ostream &out, const char *indent)
{
    return mallet_family_save_state(m, out, indent, noise_damper_keys);
}

static int noise_damper_load_state(t_module *m, std::istream &in)
{
    return mallet_family_load_state(m, in, noise_damper_keys, noise_damper_reported, 3, false);
}

static void noise_damper_set_sample_rate(t_module *m, int rate)
{
    t_noise_damper *x = (t_noise_damper *)m;
    if (rate <= 0)
        return; // the filters divide by it
    x->sample_rate = (float)rate;
    mallet_rate_pair(x->cutoff, x->sample_rate, &x->gain, &x->pole);
}

static int noise_damper_handle_message(t_module *m, int kind, ...)
{
    va_list args;
    va_start(args, kind);
    // The list is started and ended here because va_end must run in the function that called
    // va_start; args is not read again after this call.
    const int taken = modal_midi_link_take(&((t_noise_damper *)m)->midi, kind, args);
    va_end(args);
    return taken;
}

static int noise_damper_accepts_message(t_module *m, int kind, ...)
{
    return modal_midi_link_accepts(&((t_noise_damper *)m)->midi, kind);
}

// Forgets the MIDI bus too: the graph hands it over again at the start of the next chunk.
static void noise_damper_reset(t_module *m)
{
    t_noise_damper *x = (t_noise_damper *)m;
    x->force_1 = x->force = 0.0f;
    // A key held through the reset counts as a fresh press at the next sample.
    x->key_down = x->hold_down = x->armed = 0;
    x->noise_1 = x->noise_2 = 0.0f;
    x->midi.midi_channel = 16;
    x->midi.midi_bus = nullptr;
    mallet_rate_pair(x->cutoff, x->sample_rate, &x->gain, &x->pole);
    const float a = 6.28318548f * x->cutoff / x->sample_rate;
    x->noise_gain = 22.0f * a / (1.0f + 22.0f * a);
    x->noise_pole = 1.0f / (1.0f + 22.0f * a);
}

static void noise_damper_destroy(t_module *m)
{
    ((t_noise_damper *)m)->balance.~BalanceParameter();
}

t_module *create_noise_damper(const char *text)
{
    t_mallet_creation c;
    if (!mallet_scan_creation(text, &c) || !(c.cutoff > 0.0f) || !isfinite(c.cutoff) ||
        !isfinite(c.strength))
        return nullptr;
    t_noise_damper *x = (t_noise_damper *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    // calloc runs no constructor, so balance is built in place; noise_damper_destroy ends it by
    // hand.
    new (&x->balance) BalanceParameter();
    t_module *m = &x->module;
    module_init(m, 4, 1);
    x->sample_rate = c.sample_rate;
    x->cutoff = c.cutoff;
    x->strength = c.strength;
    m->tick = noise_damper_tick;
    m->process = noise_damper_process;
    m->set_parameter = noise_damper_set_parameter;
    m->get_parameter = noise_damper_get_parameter;
    m->save_state = noise_damper_save_state;
    m->load_state = noise_damper_load_state;
    m->set_sample_rate = noise_damper_set_sample_rate;
    m->accepts_message = noise_damper_accepts_message;
    m->handle_message = noise_damper_handle_message;
    m->reset = noise_damper_reset;
    m->destroy = noise_damper_destroy;
    module_set_names(m, "noise_damper", c.name);
    x->balance.init(BALANCE, 0.0f, 1.0f, 0.0f, "balance", 0);
    noise_damper_reset(m);
    return m;
}
