// Mallet: one smooth force pulse per rising edge of input 1 through 0.1, 111 samples later at
// input 2 = 0. Input 2 raises the stiffness (and shortens the delay), input 3 lowers it, input 4
// raises the strength, each by an amount in octaves per unit; output 1 is the force.
// mallet_pd4 is the same module starting at 500 Hz and strength 1, with square-law amounts.
#include "modular/message.h"
#include "modular/wires.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/modal/creators.h"
#include "modules/modal/mallet_family.h"
#include "modules/modal/modal_finite.h"
#include "platform/text_scan.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string>

// Per-strike values (the two gain and pole pairs) are stored beside the parameters they come from,
// so a parameter change is heard only from the next strike on.
typedef struct t_mallet
{
    t_module module;
    float sample_rate;
    float log2_rate;
    float strength;
    float mod1, mod2, mod3; // octaves per unit of inputs 2, 3 and 4
    float gain_1, pole_1;   // the first two stages
    float gain_2, pole_2;   // the last two
    // Set by a TRIG message and held until the next processed block consumes it.
    int trigger_request;
    int gate;
    // 1 between an edge and its delayed strike; countdown has meaning only in that time.
    int waiting;
    int strike_delay; // samples at input 2 = 0
    int countdown;
    float cutoff; // Hz, the stiffness
    float y1, y2, y3, y4;
    uint8_t square_law;
} t_mallet;

enum
{
    STIFFNESS = 1,
    STRENGTH,
    TRIG,
    MOD_1,
    MOD_2,
    MOD_3
};

// Ids reported after a state load. TRIG is left out because it has no readable value. The count
// passed in mallet_load_state must match this list.
static const int mallet_reported[] = {STIFFNESS, STRENGTH, MOD_1, MOD_2, MOD_3};

static void mallet_tick(t_module *) {}

// Samples from the edge to the strike, held inside the int range.
static int mallet_delay(int delay, float x2)
{
    // Input 2 acts here directly, without mod1: at x2 = 1 a delay of 111 becomes 55.5 and is cut
    // to 55 samples.
    const float d = (float)delay / fast_exp2(x2);
    // Infinity and NaN fail the comparison as well, so the cast never sees a value an int can't
    // hold.
    return d < 1.0e9f ? (int)d : 1000000000;
}

// A strike: the coefficients of the modulated stiffness, and the impulse into the first stage.
static float mallet_strike(t_mallet *x, float x2, float x3, float x4)
{
    // Subtracting log2_rate in the exponent divides by the sample rate without a second operation.
    // 500 Hz at 44100 with no modulation gives c = 0.0712.
    const float c = 6.28318548f * x->cutoff * fast_exp2(x->mod1 * x2 - x->mod2 * x3 - x->log2_rate);
    // The impulse and the second stage each carry sqrt(c) / (c + 1), together c / (c + 1)^2. The
    // pulse's samples then add up to strength / c before the boost, so a stiffer strike is shorter
    // while its height stays about the same for small c.
    x->gain_1 = sqrtf(c) / (c + 1.0f);
    x->pole_1 = 1.0f / (c + 1.0f);
    x->pole_2 = 1.0f / (27.0f * c + 1.0f);
    // Gain and pole of the last two stages add up to 1, so they smooth the pulse without changing
    // its sum.
    x->gain_2 = 27.0f * c / (27.0f * c + 1.0f);
    x->waiting = 0;
    return fast_exp2(x->mod3 * x4) * (x->strength * x->gain_1);
}

static void mallet_process(t_module *m, int n)
{
    t_mallet *x = (t_mallet *)m;
    const bool request = x->trigger_request != 0;
    // Opening the gate lets a request strike even while the trigger input is still high; sample 0
    // then reads 1 and counts as an edge.
    if (request)
        x->gate = 0;
    const float *trig = module_input(m, 1);
    const float *up = module_input(m, 2);
    const float *down = module_input(m, 3);
    const float *boost = module_input(m, 4);
    float *out = module_output(m, 1);
    float y1 = x->y1, y2 = x->y2, y3 = x->y3, y4 = x->y4;
    float gain_1 = x->gain_1, pole_1 = x->pole_1, gain_2 = x->gain_2, pole_2 = x->pole_2;
    for (int i = 0; i < n; ++i)
    {
        const float t = mallet_trigger_sample(trig, i, request);
        const float x2 = modal_finite(up[i]);
        bool edge = false, strike = false;
        // An open gate must see the input fall below 0.1 before another edge counts, so a held
        // trigger strikes once.
        if (x->gate == 1)
        {
            if (t < 0.1f)
                x->gate = 0;
        }
        else
            edge = t > 0.1f;
        if (edge)
        {
            const int d = mallet_delay(x->strike_delay, x2);
            // With d = 111 the countdown starts at 110 and is tested from the next sample on, so
            // it reaches 0 exactly 111 samples after the edge. A new edge while waiting restarts
            // it, and the earlier strike is dropped.
            x->countdown = d - 1;
            x->gate = 1;
            strike = d <= 0;
            if (!strike)
                x->waiting = 1;
        }
        else if (x->waiting == 1)
            strike = x->countdown-- <= 0;
        float u = 1e-22f; // keeps the stages out of denormal numbers
        if (strike)
        {
            // Stiffness and strength use the inputs at the strike, whereas the delay was fixed by
            // input 2 at the edge.
            u = mallet_strike(x, x2, modal_finite(down[i]), modal_finite(boost[i]));
            gain_1 = x->gain_1;
            pole_1 = x->pole_1;
            gain_2 = x->gain_2;
            pole_2 = x->pole_2;
        }
        // Each stage takes the previous stage's output of the same sample, so the order matters.
        // The states are not cleared at a strike, so a new pulse adds to the tail of the last one.
        y1 = u + pole_1 * y1;
        y2 = gain_1 * y1 + pole_1 * y2;
        y3 = gain_2 * y2 + pole_2 * y3;
        y4 = gain_2 * y3 + pole_2 * y4;
        out[i] = y4;
    }
    // Only the states are written back; mallet_strike has already stored the coefficients in the
    // record.
    x->y1 = y1;
    x->y2 = y2;
    x->y3 = y3;
    x->y4 = y4;
    x->trigger_request = 0;
}

static float mallet_amount_of(const t_mallet *x, float v)
{
    if (x->square_law == 0)
        return mallet_amount(v);
    // The curve gives 4 at 127 but 1.016 at 64, so 64 is pinned to exactly 1.
    return v == 64.0f ? 1.0f : 0.000248000491f * v * v;
}

// Values that would not be finite (a message far beyond the MIDI scale) are ignored.
static void mallet_store(float *field, float v)
{
    if (isfinite(v))
        *field = v;
}

static int mallet_set_parameter(t_module *m, t_message *message)
{
    t_mallet *x = (t_mallet *)m;
    float v = 0.0f;
    if (!mallet_message_value(message, &v))
        return 0;
    switch (message->id)
    {
        case STIFFNESS:
            // Value 0 gives 10 Hz and 75 about 502 Hz; the report inverts this with a logarithm
            // and rounds.
            mallet_store(&x->cutoff, 10.0f * fast_exp2(0.0753426254f * v));
            break;
        case STRENGTH:
            // This is (v + 2) / 128: 126 gives strength 1, and 0 still leaves 1/64.
            mallet_store(&x->strength, 0.0078125f * v + 0.015625f);
            break;
        case TRIG:
            if (v != 0.0f)
                x->trigger_request = 1;
            break;
        case MOD_1:
            mallet_store(&x->mod1, mallet_amount_of(x, v));
            break;
        case MOD_2:
            mallet_store(&x->mod2, mallet_amount_of(x, v));
            break;
        case MOD_3:
            mallet_store(&x->mod3, mallet_amount_of(x, v));
            break;
        default:
            break;
    }
    return 0;
}

static int mallet_amount_reading(const t_mallet *x, float amount)
{
    if (x->square_law == 0)
        return mallet_amount_report(amount);
    // 63.5 times the root of 1 would be truncated to 63, so the pinned amount is mapped back to 64
    // by hand.
    if (amount == 1.0f)
        return 64;
    return mallet_report_value(63.5 * sqrt((double)amount));
}

static int mallet_get_parameter(t_module *m, int id, t_message *out)
{
    const t_mallet *x = (const t_mallet *)m;
    out->kind = MESSAGE_MIDI_INT;
    out->id = id;
    out->module = m->index;
    out->value.i = 0;
    switch (id)
    {
        case STIFFNESS:
            out->value.i = mallet_report_value(logf(0.1f * x->cutoff) * 19.1484566f + 0.5f);
            return 0;
        case STRENGTH:
            out->value.i =
                mallet_report_value(floor(((double)x->strength - 0.015625) * 128.0 + 0.5));
            return 0;
        case MOD_1:
            out->value.i = mallet_amount_reading(x, x->mod1);
            return 0;
        case MOD_2:
            out->value.i = mallet_amount_reading(x, x->mod2);
            return 0;
        case MOD_3:
            out->value.i = mallet_amount_reading(x, x->mod3);
            return 0;
        default:
            return 1;
    }
}

static int mallet_keys(t_module *m, t_mallet_key keys[MALLET_MAX_KEYS])
{
    t_mallet *x = (t_mallet *)m;
    // Only the cutoff must be positive, since a strike takes the square root of a value
    // proportional to it.
    keys[0] = {"cutoff", &x->cutoff, nullptr, true};
    keys[1] = {"strength", &x->strength, nullptr, false};
    keys[2] = {"mod1", &x->mod1, nullptr, false};
    keys[3] = {"mod2", &x->mod2, nullptr, false};
    keys[4] = {"mod3", &x->mod3, nullptr, false};
    return 5;
}

static int mallet_save_state(t_module *m, std::ostream &out, const char *indent)
{
    return mallet_family_save_state(m, out, indent, mallet_keys);
}

static int mallet_load_state(t_module *m, std::istream &in)
{
    return mallet_family_load_state(m, in, mallet_keys, mallet_reported, 5, true);
}

static void mallet_set_sample_rate(t_module *m, int rate)
{
    t_mallet *x = (t_mallet *)m;
    if (rate <= 0)
        return; // the filters divide by it
    x->sample_rate = (float)rate;
    // mallet_strike divides by the rate through this logarithm, so it must change together with
    // sample_rate.
    x->log2_rate = log2f((float)rate);
    mallet_rate_pair(x->cutoff, x->sample_rate, &x->gain_1, &x->pole_1);
}

static void mallet_reset(t_module *m)
{
    t_mallet *x = (t_mallet *)m;
    x->log2_rate = logf(x->sample_rate) * 1.442695f;
    x->y1 = x->y2 = x->y3 = x->y4 = 0.0f;
    x->countdown = 111;
    x->trigger_request = x->gate = x->waiting = 0;
    x->strike_delay = 111;
    // These starting coefficients serve until the first strike replaces all four. With the states
    // at zero, only the tiny bias runs through them.
    mallet_rate_pair(x->cutoff, x->sample_rate, &x->gain_1, &x->pole_1);
    const float a = 6.28318548f * x->cutoff / x->sample_rate;
    x->gain_2 = 7.0f * a / (1.0f + 7.0f * a);
    x->pole_2 = 1.0f / (1.0f + 7.0f * a);
}

t_module *create_mallet(const char *text)
{
    t_mallet_creation c;
    if (!mallet_scan_creation(text, &c) || !(c.cutoff > 0.0f) || !isfinite(c.cutoff) ||
        !isfinite(c.strength))
        return nullptr;
    // Zeroed memory starts all three modulation amounts at 0 and selects the exponential amount
    // curve.
    t_mallet *x = (t_mallet *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    t_module *m = &x->module;
    module_init(m, 4, 1);
    x->sample_rate = c.sample_rate;
    x->cutoff = c.cutoff;
    x->strength = c.strength;
    m->tick = mallet_tick;
    m->process = mallet_process;
    m->set_parameter = mallet_set_parameter;
    m->get_parameter = mallet_get_parameter;
    m->save_state = mallet_save_state;
    m->load_state = mallet_load_state;
    m->set_sample_rate = mallet_set_sample_rate;
    m->reset = mallet_reset;
    module_set_names(m, "mallet", c.name);
    // Reset derives the logarithm and the coefficients from the rate and cutoff, so those fields
    // must be set first.
    mallet_reset(m);
    return m;
}

// Three words: the rate, the buffer size and the name, around a stiffness of 500 Hz and a strength
// of 1. Saved and matched as "mallet".
t_module *create_mallet_pd4(const char *text)
{
    char w1[64], w2[64], w3[64];
    if (text == nullptr || text_scan(text, "%63s %63s %63s", w1, w2, w3) != 3)
        return nullptr;
    // "44100 64 m" becomes "44100 64 500 1 m"; the rate and buffer words are checked when
    // create_mallet parses them.
    const std::string joined = std::string(w1) + " " + w2 + " 500 1 " + w3;
    t_module *m = create_mallet(joined.c_str());
    if (m != nullptr)
        ((t_mallet *)m)->square_law = 1;
    return m;
}
