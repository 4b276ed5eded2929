// The product voice's envelope: attack, decay, a sustain that falls over `sustain_time`, release,
// with linear or exponential segments, legato, free run and four loop modes. Input 1 the gate
// (high from 0.1), input 2 a modulation value centred on 0.5 that scales the peak and the attack
// time in octaves; output 1 the level. Parameters are objects, so the engine's default message,
// report and state callbacks serve them.
#include "modular/module_members.h"
#include "modular/module_parameters.h"
#include "modular/setup_messages.h"
#include "modular/signals.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/synthesis/creators.h"
#include "parameters/Parameter_T.h"
#include "parameters/parameter_math.h"
#include "platform/text_scan.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

enum
{
    ATTACK_PARAM = 1,
    DECAY_PARAM = 2,
    SUSTAIN_PARAM = 3,
    RELEASE_PARAM = 4,
    LIN_EXP_PARAM = 5,
    SUSTAIN_TIME_PARAM = 6,
    AMP_MOD_PARAM = 7,
    ATTACK_MOD_PARAM = 8,
    LEGATO_PARAM = 15,
    FREE_RUN_PARAM = 16,
    LOOP_PARAM = 17,
    ON_OFF_PARAM = 65535
};

enum
{
    STAGE_IDLE = 0,
    STAGE_ATTACK = 1,
    STAGE_DECAY = 2,
    STAGE_SUSTAIN = 3,
    STAGE_RELEASE = 4,
    STAGE_FADE = 5,         // 1 ms towards 0 before a retriggered attack
    STAGE_FREE_ATTACK = 6,  // the gate fell during the attack, or a free-running loop restarted
    STAGE_FREE_DECAY = 7,   // the gate fell during the decay
    STAGE_HELD_RELEASE = 8, // release while the gate is still held
    STAGE_RISE_TO_PEAK = 9  // loop mode 3: back to the peak after the gate fell
};

typedef Parameter_T<ExponentialDriver, ParameterFloatValue> t_time_parameter;
typedef Parameter_T<LinearDriver, ParameterFloatValue> t_linear_parameter;
typedef Parameter_T<LinearDriver, ParameterIntValue> t_switch_parameter;

typedef struct t_linear_curve
{
    float value, target, increment;
    int32_t remaining; // steps left; 0 holds the value
} t_linear_curve;

typedef struct t_exponential_curve
{
    float value, target;
    float asymptote;   // the step heads 3.14 % beyond the target, so it passes it after n steps
    float complement;  // coefficient - 1
    float coefficient; // rate of approach per step
    int32_t remaining;
} t_exponential_curve;

typedef struct t_pm_vadsr
{
    t_module module;               // engine header; first, so the engine frees the whole block
    float sample_rate;             // Hz, from the creation text, then set_sample_rate
    t_time_parameter attack;       // id 1, 0.005 to 15 s
    t_time_parameter decay;        // id 2
    t_linear_parameter sustain;    // id 3, fraction of the peak
    t_time_parameter release;      // id 4
    t_linear_parameter amp_mod;    // id 7, octaves of peak per unit of input 2
    t_linear_parameter attack_mod; // id 8, octaves of attack time per unit of input 2
    t_time_parameter sustain_time; // id 6, 0.1 to 1000 s
    t_switch_parameter lin_exp;    // id 5, 0 linear, 1 exponential
    t_switch_parameter legato;     // id 15
    t_switch_parameter free_run;   // id 16
    t_switch_parameter loop;       // id 17, 0 to 3
    t_switch_parameter on_off;     // id 65535
    int32_t stage;
    t_linear_curve linear;
    t_exponential_curve exponential;
    float amplitude;         // peak level of the last modulation
    float effective_attack;  // seconds, from the last modulation
    float gate_memory;       // legato's decaying gate
    int32_t cleared_length;  // output samples already zero while off
    uint8_t segment_started; // a segment started, or the curves were cleared, in the last block
    uint8_t silent;          // off, and the last output block was all zero
    uint8_t pass_gate;       // while off the gate goes to the output
} t_pm_vadsr;

// Segment length in whole samples. A time shorter than one sample, negative or no number, makes
// the level jump at once instead of counting down from a garbage or negative count.
static int32_t pm_vadsr_steps(float x)
{
    const int steps = parameter_math::truncToInt(x);
    return steps > 0 ? steps : 0;
}

static void pm_vadsr_clear_linear(t_linear_curve &c)
{
    c.value = c.target = 0.0f;
    c.remaining = 0;
}

static void pm_vadsr_clear_exponential(t_exponential_curve &c)
{
    c.value = c.target = c.asymptote = 0.0f;
    c.remaining = 0;
}

// The two curve kinds share the stage logic below; each knows how to start, fade, step and
// clear.
struct LinearSegments
{
    t_linear_curve &c;

    float value() const { return c.value; }
    bool running() const { return c.remaining != 0; }
    void snap() {} // a linear segment lands on its target by itself
    void clear() { pm_vadsr_clear_linear(c); }
    void step()
    {
        if (c.remaining != 0)
        {
            --c.remaining;
            c.value += c.increment;
        }
    }
    void start(float sample_rate, float seconds, float end)
    {
        const int32_t n = pm_vadsr_steps(sample_rate * seconds);
        c.remaining = n;
        c.target = end;
        if (n != 0)
            c.increment = (end - c.value) / (float)n;
        else
            c.value = end;
    }
    void fade(float sample_rate) { start(sample_rate, 0.001f, 0.0f); }
};

struct ExponentialSegments
{
    t_exponential_curve &c;

    float value() const { return c.value; }
    bool running() const { return c.remaining != 0; }
    void snap() { c.value = c.target; }
    void clear() { pm_vadsr_clear_exponential(c); }
    void step()
    {
        if (c.remaining != 0)
        {
            --c.remaining;
            c.value = c.asymptote * c.coefficient - c.complement * c.value;
        }
    }
    void start(float sample_rate, float seconds, float end)
    {
        const float x = sample_rate * seconds;
        aim(pm_vadsr_steps(x), end, 3.4906588f / x);
    }
    // 3.4906588 over the 1 ms in samples.
    void fade(float sample_rate)
    {
        aim(pm_vadsr_steps(0.001f * sample_rate), 0.0f, 3490.6587f / sample_rate);
    }
    void aim(int32_t n, float end, float coefficient)
    {
        c.remaining = n;
        c.target = end;
        if (n != 0)
        {
            c.coefficient = coefficient;
            c.complement = coefficient - 1.0f;
            c.asymptote = (end - c.value) * 1.0313935f + c.value;
        }
        else
            c.value = end;
    }
};

static void pm_vadsr_modulate(t_pm_vadsr *x, float m)
{
    x->amplitude = fast_exp2((m - 0.5f) * x->amp_mod.value.value);
    x->effective_attack = x->attack.value.value / fast_exp2((m - 0.5f) * x->attack_mod.value.value);
}

static void pm_vadsr_clear_curves(t_pm_vadsr *x)
{
    pm_vadsr_clear_linear(x->linear);
    pm_vadsr_clear_exponential(x->exponential);
    x->segment_started = 1;
}

// One sample's gate through legato's memory: a held gate that falls is still seen high for 44
// samples, so shorter gaps do not end the note.
static float pm_vadsr_legato_gate(float gate, float *memory)
{
    const float a = gate + *memory;
    if (a > 1.0f)
    {
        *memory = 0.95f;
        return 1.0f;
    }
    // Written so that a gate that is no number clears the memory instead of staying in it.
    *memory = 0.95f * a >= 0.1f ? 0.95f * a : 0.0f;
    return a;
}

// The stage logic, shared by both curves. Starting a segment does not step it on that sample;
// a done segment of the exponential curve snaps to its target before the next action. The
// curve is copied in for the block, so its value stays in registers, out of reach of the
// output stores.
template <typename Segments, typename Curve>
static void pm_vadsr_run(t_pm_vadsr *x, Curve &stored, int n)
{
    Curve block_curve = stored;
    Segments curve{block_curve};
    const float *gate_in = module_input(&x->module, 1);
    const float *modulation = module_input(&x->module, 2);
    float *out = module_output(&x->module, 1);
    const float rate = x->sample_rate;
    x->segment_started = 0;
    const bool free_run = x->free_run.value.value != 0;
    const int loop = x->loop.value.value;
    const bool legato = x->legato.value.value != 0;
    int stage = x->stage;
    if (!free_run && loop == 0)
        stage = stage == STAGE_FREE_ATTACK ? STAGE_ATTACK
                                           : (stage == STAGE_FREE_DECAY ? STAGE_DECAY : stage);
    float memory = x->gate_memory;
    float m = 0.0f; // the modulation sample
    // Each starts a segment and answers the stage it belongs to.
    const auto segment = [&](float seconds, float end, int next)
    {
        curve.start(rate, seconds, end);
        x->segment_started = 1;
        return next;
    };
    const auto attack = [&](int next) { return segment(x->effective_attack, x->amplitude, next); };
    const auto modulated_attack = [&](int next)
    {
        pm_vadsr_modulate(x, m);
        return attack(next);
    };
    const auto decay = [&](int next)
    { return segment(x->decay.value.value, x->sustain.value.value * x->amplitude, next); };
    const auto release = [&](int next) { return segment(x->release.value.value, 0.0f, next); };
    // A new gate: without legato a level still up fades out over 1 ms before the attack.
    const auto retrigger = [&]()
    {
        pm_vadsr_modulate(x, m);
        if (legato || !(curve.value() > 0.0001f))
            return attack(STAGE_ATTACK);
        curve.fade(rate);
        x->segment_started = 1;
        return (int)STAGE_FADE;
    };
    // The gate fell during the attack or the decay.
    const auto gate_fell = [&](int free_stage)
    {
        if (free_run)
            return free_stage;
        return loop == 3 ? attack(STAGE_RISE_TO_PEAK) : release(STAGE_RELEASE);
    };
    // The decay ended with the gate held: a new attack, a release or the sustain.
    const auto decay_done = [&]()
    {
        if (loop == 1)
            return modulated_attack(STAGE_ATTACK);
        if (loop == 2 || (loop == 0 && free_run))
            return release(STAGE_HELD_RELEASE);
        return segment(x->sustain_time.value.value, 0.0f, STAGE_SUSTAIN);
    };
    // A done segment of a stage that a new gate retriggers, the gate still low.
    const auto free_segment_done = [&]()
    {
        switch (stage)
        {
            case STAGE_RELEASE:
                if (free_run && (loop == 2 || loop == 3))
                    return attack(loop == 2 ? STAGE_FREE_ATTACK : STAGE_RISE_TO_PEAK);
                pm_vadsr_clear_curves(x);
                curve.clear(); // the block's copy of the curve too
                return (int)STAGE_IDLE;
            case STAGE_FREE_ATTACK:
                return decay(STAGE_FREE_DECAY);
            case STAGE_FREE_DECAY:
                return free_run && loop == 1 ? modulated_attack(STAGE_FREE_ATTACK)
                                             : release(STAGE_RELEASE);
            default: // STAGE_RISE_TO_PEAK
                return release(STAGE_RELEASE);
        }
    };
    for (int i = 0; i < n; ++i)
    {
        // A held gate without legato in the attack, decay or sustain only steps the running
        // segment: those samples run here, and the first that does anything else goes on below.
        if (!legato && stage >= STAGE_ATTACK && stage <= STAGE_SUSTAIN)
        {
            const bool sustain = stage == STAGE_SUSTAIN; // 0.1 itself is high from the sustain on
            while (i < n && (sustain ? !(gate_in[i] < 0.1f) : gate_in[i] > 0.1f) && curve.running())
            {
                memory = gate_in[i];
                curve.step();
                out[i] = curve.value();
                ++i;
            }
            if (i == n)
                break;
        }
        const float gate = legato ? pm_vadsr_legato_gate(gate_in[i], &memory) : gate_in[i];
        if (!legato)
            memory = gate;
        // Up to the decay 0.1 is low; from the sustain on it is high.
        const bool high = stage <= STAGE_DECAY ? gate > 0.1f : !(gate < 0.1f);
        m = modulation[i];
        switch (stage)
        {
            case STAGE_IDLE:
                if (high)
                    stage = modulated_attack(STAGE_ATTACK);
                break;
            case STAGE_ATTACK:
            case STAGE_DECAY:
                if (!high)
                    stage = gate_fell(stage == STAGE_ATTACK ? STAGE_FREE_ATTACK : STAGE_FREE_DECAY);
                else if (curve.running())
                    curve.step();
                else
                {
                    curve.snap();
                    stage = stage == STAGE_ATTACK ? decay(STAGE_DECAY) : decay_done();
                }
                break;
            case STAGE_SUSTAIN:
                if (!high)
                    stage = loop == 3 ? attack(STAGE_RISE_TO_PEAK) : release(STAGE_RELEASE);
                else if (curve.running())
                    curve.step();
                else
                    curve.snap(); // the level is held
                break;
            case STAGE_FADE:
                if (curve.running())
                    curve.step();
                else
                {
                    curve.snap();
                    stage = attack(STAGE_ATTACK);
                }
                break;
            case STAGE_HELD_RELEASE:
                if (!high)
                    stage = STAGE_RELEASE; // the release goes on there
                else if (curve.running())
                    curve.step();
                else
                {
                    curve.snap();
                    if (loop == 2)
                        stage = modulated_attack(STAGE_ATTACK);
                }
                break;
            case STAGE_RELEASE:
            case STAGE_FREE_ATTACK:
            case STAGE_FREE_DECAY:
            case STAGE_RISE_TO_PEAK:
                if (high)
                    stage = retrigger();
                else if (curve.running())
                    curve.step();
                else
                {
                    curve.snap();
                    stage = free_segment_done();
                }
                break;
        }
        out[i] = curve.value();
    }
    x->gate_memory = memory;
    x->stage = stage;
    stored = block_curve;
}

static void pm_vadsr_run_linear(t_pm_vadsr *x, int n)
{
    pm_vadsr_run<LinearSegments>(x, x->linear, n);
}

static void pm_vadsr_run_exponential(t_pm_vadsr *x, int n)
{
    pm_vadsr_run<ExponentialSegments>(x, x->exponential, n);
}

static void pm_vadsr_process(t_module *m, int n)
{
    t_pm_vadsr *x = (t_pm_vadsr *)m;
    if (x->on_off.value.value > 0)
    {
        x->silent = 0;
        if (x->lin_exp.value.value != 0)
            pm_vadsr_run_exponential(x, n);
        else
            pm_vadsr_run_linear(x, n);
        x->cleared_length = 0;
        return;
    }
    float *out = module_output(m, 1);
    if (x->pass_gate != 0)
    {
        const float *gate = module_input(m, 1);
        x->silent = 1;
        for (int i = 0; i < n; ++i)
        {
            out[i] = gate[i];
            if (gate[i] != 0.0f)
                x->silent = 0;
        }
        x->cleared_length = 0;
    }
    else
    {
        if (x->cleared_length < n)
        {
            memset(out, 0, (size_t)n * sizeof(float));
            x->cleared_length = n; // a shorter block finds its zeros already there
        }
        x->silent = 1;
    }
    pm_vadsr_clear_curves(x);
}

static void pm_vadsr_reset(t_module *m)
{
    t_pm_vadsr *x = (t_pm_vadsr *)m;
    x->stage = STAGE_RELEASE;
    pm_vadsr_clear_curves(x);
    x->gate_memory = 0.0f;
    x->amplitude = 1.0f;
}

// Kind 12 asks whether the envelope has finished: idle with nothing started in the last block,
// or switched off with a silent last block.
static int pm_vadsr_accepts_message(t_module *m, int kind, ...)
{
    if (kind != SETUP_CAN_STOP_VOICE)
        return 0;
    const t_pm_vadsr *x = (const t_pm_vadsr *)m;
    if (x->stage == STAGE_IDLE && x->segment_started == 0)
        return 1;
    return x->silent;
}

static void pm_vadsr_set_sample_rate(t_module *m, int rate)
{
    ((t_pm_vadsr *)m)->sample_rate = (float)rate;
}

static void pm_vadsr_destroy(t_module *m)
{
    t_pm_vadsr *x = (t_pm_vadsr *)m;
    destroy_members(&x->attack, &x->decay, &x->sustain, &x->release, &x->amp_mod, &x->attack_mod,
                    &x->sustain_time, &x->lin_exp, &x->legato, &x->free_run, &x->loop, &x->on_off);
}

// The creation text is "rate buffer attack decay sustain release [pass-through] name". The
// catalogue's default arguments leave the pass-through flag out; the name then follows the
// release. Numbers that are not finite give no module.
static bool pm_vadsr_read_text(const char *text, float numbers[5], int *pass_through, char *name)
{
    int buffer_size = 0;
    char first[64], second[64];
    const int fields = text_scan(text, "%f %d %f %f %f %f %63s %63s", &numbers[0], &buffer_size,
                                 &numbers[1], &numbers[2], &numbers[3], &numbers[4], first, second);
    if (fields < 7)
        return false;
    for (int i = 0; i < 5; ++i)
        if (!isfinite(numbers[i]))
            return false;
    if (fields == 7)
    {
        *pass_through = 0;
        strcpy(name, first);
        return true;
    }
    char rest = 0;
    if (text_scan(first, "%d%c", pass_through, &rest) != 1)
        return false; // the word after the release is neither a flag nor the name
    strcpy(name, second);
    return true;
}

t_module *create_pm_vadsr(const char *text)
{
    float numbers[5] = {}; // rate, attack, decay, sustain, release
    int pass_through = 0;
    char name[64];
    if (text == nullptr || !pm_vadsr_read_text(text, numbers, &pass_through, name))
        return nullptr;
    t_pm_vadsr *x = (t_pm_vadsr *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    construct_members(&x->attack, &x->decay, &x->sustain, &x->release, &x->amp_mod, &x->attack_mod,
                      &x->sustain_time, &x->lin_exp, &x->legato, &x->free_run, &x->loop,
                      &x->on_off);
    module_init(&x->module, 2, 1);
    x->module.destroy = pm_vadsr_destroy;
    x->sample_rate = numbers[0];
    x->module.tick = nullptr;
    x->module.process = pm_vadsr_process;
    x->module.accepts_message = pm_vadsr_accepts_message;
    x->module.set_sample_rate = pm_vadsr_set_sample_rate;
    x->module.reset = pm_vadsr_reset;
    module_set_names(&x->module, "pm_vadsr", name);
    x->stage = STAGE_RELEASE;
    x->amplitude = 1.0f;
    x->segment_started = 1;
    x->pass_gate = pass_through > 0 ? 1 : 0;
    x->attack.init(ATTACK_PARAM, 0.005f, 15.0f, numbers[1], "attack", 14);
    x->decay.init(DECAY_PARAM, 0.005f, 15.0f, numbers[2], "decay", 14);
    x->sustain.init(SUSTAIN_PARAM, 0.0f, 1.0f, numbers[3], "sustain", 1);
    x->release.init(RELEASE_PARAM, 0.005f, 15.0f, numbers[4], "release", 14);
    x->lin_exp.init(LIN_EXP_PARAM, 0.0f, 1.0f, 1.0f, "lin_exp", 0);
    x->sustain_time.init(SUSTAIN_TIME_PARAM, 0.1f, 1000.0f, 1000.0f, "sustain_time", 14);
    x->amp_mod.init(AMP_MOD_PARAM, 0.0f, 8.0f, 0.0f, "amp_mod", 0);
    x->attack_mod.init(ATTACK_MOD_PARAM, 0.0f, 8.0f, 0.0f, "attack_mod", 0);
    x->legato.init(LEGATO_PARAM, 0.0f, 1.0f, 0.0f, "legato", 0);
    x->free_run.init(FREE_RUN_PARAM, 0.0f, 1.0f, 0.0f, "free_run", 0);
    x->loop.init(LOOP_PARAM, 0.0f, 3.0f, 0.0f, "loop", 0);
    x->on_off.init(ON_OFF_PARAM, 0.0f, 1.0f, 1.0f, "on_off", 9);
    x->effective_attack = x->attack.value.value;
    Parameter *const order[] = {&x->attack,       &x->decay,    &x->sustain,    &x->release,
                                &x->sustain_time, &x->amp_mod,  &x->attack_mod, &x->lin_exp,
                                &x->legato,       &x->free_run, &x->loop,       &x->on_off};
    for (Parameter *p : order)
        module_add_parameter(&x->module, p, 0);
    return &x->module;
}
