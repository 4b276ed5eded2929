// Stereo reverberator: four feedback delay lines, each with a Schroeder allpass at its head and a
// DC blocker and a damping low-pass in its loop, fed back through a Householder reflection and a
// rotation of the lines; a stereo pre-delay adds two early taps per channel. Dry and wet mix by an
// angle (constant power) with 0.1 s ramps; switching off fades the wet signal out first.
//   inputs: 1 left, 2 right; outputs: 1 left, 2 right
#include "modular/module_members.h"
#include "modular/module_parameters.h"
#include "modular/signals.h"
#include "modular/state_pairs.h"
#include "modular/state_text.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/dsp/prime_length.h"
#include "modules/dsp/smooth_var.h"
#include "modules/dsp/zeroed_block.h"
#include "modules/effects/creators.h"
#include "parameters/ModulatableParameter.h"
#include "parameters/Parameter_T.h"
#include "parameters/parameter_math.h"
#include "platform/text_scan.h"

#include <istream>
#include <limits.h>
#include <math.h>
#include <ostream>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// Each modulator id is its parameter's id plus 2743 (2745 for decay, 2), which lets
// reverberator_parameter_changed get back to the parameter by a subtraction. Diffusion, 5, has no
// modulator, hence the gap at 2748.
enum
{
    SIZE_PARAM = 1,
    DECAY_PARAM = 2,
    LOW_FREQ_CUTOFF_PARAM = 3,
    CUTOFF_PARAM = 4,
    DIFFUSION_PARAM = 5,
    MIX_PARAM = 6,
    ON_PARAM = 7,
    SIZE_RATIO_PARAM = 11,
    DECAY_MODULATOR = 2745,
    LOW_FREQ_CUTOFF_MODULATOR = 2746,
    CUTOFF_MODULATOR = 2747,
    MIX_MODULATOR = 2749
};

// A power of two, so that positions wrap with a mask. The rings aren't cut to the delay lengths: a
// delay is the distance between a write and a read position.
#define REVERB_LINE_SIZE   65536
#define REVERB_MASK        65535
#define REVERB_LINES       4
// Two floats per frame: 32,767 frames take 65,534 floats, which still fit in one ring.
#define REVERB_MAX_FRAMES  32767 // the interleaved pre-delay holds this many stereo frames
#define REVERB_MIN_RATIO   0.25f
#define REVERB_MAX_RATIO   2.0f
#define REVERB_HALF_PI     1.5707964f
#define REVERB_DAMPING_MIN 0.05f
#define REVERB_DAMPING_MAX 0.5f

typedef Parameter_T<ExponentialDriver, ParameterFloatValue> t_reverb_exponential;
typedef Parameter_T<LinearDriver, ParameterFloatValue> t_reverb_linear;

// Bounds of the delays in seconds: the line lengths are scaled by the size ratio, the allpass
// lengths are not.
static const float reverb_line_seconds[REVERB_LINES] = {0.058480725f, 0.06952381f, 0.08269841f,
                                                        0.09834467f};
static const float reverb_allpass_seconds[REVERB_LINES] = {0.0058276644f, 0.0076643988f,
                                                           0.01430839f, 0.020022675f};

typedef struct t_reverberator
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    float *pre_delay;    // stereo frames: left at even, right at odd indices; starts the memory
    int32_t pre_delay_a; // frames, prime
    int32_t pre_delay_b; // frames, prime, longer than A
    int32_t pre_write;   // left sample of the frame being written
    int32_t early_read_a;
    int32_t early_read_b;
    float *lines[REVERB_LINES];           // REVERB_LINE_SIZE floats each, after the pre-delay
    int32_t line_length[REVERB_LINES];    // samples, prime
    int32_t allpass_length[REVERB_LINES]; // samples, prime
    // Runs line_length samples ahead of output_read, which makes that distance the line's delay.
    int32_t line_write[REVERB_LINES];
    // Runs allpass_length samples behind line_write.
    int32_t allpass_read[REVERB_LINES];
    int32_t output_read; // common to the four lines
    float decay_gain[REVERB_LINES];
    float damping_input[REVERB_LINES];    // c
    float damping_feedback[REVERB_LINES]; // d
    float dc_state[REVERB_LINES];
    float previous_output[REVERB_LINES];
    // Feedback factor of the high-pass in each loop, just below 1.
    float dc_coefficient;
    float damping_state[REVERB_LINES];
    // Gains for the input and the reverb; each moves from current to target in steps, one per
    // sample.
    t_smooth_var dry;
    t_smooth_var wet;
    uint8_t fading_out;                                // the wet signal fades out before the bypass
    ModulatableParameter<t_reverb_exponential> decay;  // seconds
    ModulatableParameter<t_reverb_exponential> cutoff; // ratio
    ModulatableParameter<t_reverb_exponential> low_freq_cutoff; // Hz
    t_reverb_linear diffusion;                                  // -0.01 to -0.63
    t_reverb_linear size;                                       // 0 to 1, in quarters
    ModulatableParameter<t_reverb_linear> mix;                  // radians
    float size_ratio;                                           // 0.25 to 2.0
    t_zeroed_block memory; // the pre-delay, then the lines; marks what blocks rendered into
    uint8_t bypass;        // 1 = off, the inputs are copied
} t_reverberator;

// NaN-safe: a NaN takes the lower end.
static inline float reverb_clamp(float v, float lo, float hi)
{
    return v > hi ? hi : (v >= lo ? v : lo);
}

static inline int32_t reverb_wrap(int32_t index)
{
    // The unsigned cast makes the mask well defined for negative indices too: -1 becomes 65,535.
    return (int32_t)((uint32_t)index & REVERB_MASK);
}

// Sets the gain per pass so that a line falls by 60 dB in t times size_ratio^1.5 seconds. With
// ratio 1, a decay of 1 s and a line of 2,800 samples at 48 kHz, the gain is 10^(-0.175), about
// 0.67. Longer lines get a smaller gain, so the four fade at the same pace. It needs line_length
// and size_ratio to be set, and the damping must be updated after it.
static void reverb_update_gains(t_reverberator *x)
{
    // Modulation works in octaves, a value of 1 doubling the decay, and the clamp keeps the result
    // within the parameter's own range.
    const float t = reverb_clamp(
        x->decay.getValue() * fast_exp2(x->decay.autoModulator.ramp.current), 0.4f, 4.2f);
    const double u = 1.0 / (pow((double)x->size_ratio, 1.5) * (double)x->sample_rate * (double)t);
    for (int k = 0; k < REVERB_LINES; ++k)
        x->decay_gain[k] = (float)pow(10.0, -3.0 * (double)x->line_length[k] * u);
}

static void reverb_update_dc_blocker(t_reverberator *x)
{
    const float f = reverb_clamp(x->low_freq_cutoff.getValue() *
                                     fast_exp2(x->low_freq_cutoff.autoModulator.ramp.current),
                                 20.0f, 500.0f);
    // For 50 Hz at 48 kHz this is 1 / (1 + 310 / 48000), about 0.9936. A higher cutoff gives a
    // smaller factor and thins the bass of the tail sooner.
    x->dc_coefficient = 1.0f / (f * 6.2f / x->sample_rate + 1.0f);
}

// Below 44.1 kHz the rate factor can push q under -1, where the damping turns into a treble lift
// that makes the loop grow without bound; q is held at -1 there (a flat loop gain g).
static void reverb_update_damping(t_reverberator *x)
{
    // The modulator is negated, so a positive value lowers d and darkens the tail, in line with
    // the inverted control value.
    const float d =
        reverb_clamp(x->cutoff.getValue() * fast_exp2(-x->cutoff.autoModulator.ramp.current),
                     REVERB_DAMPING_MIN, REVERB_DAMPING_MAX);
    const float e = (1.0f - d) / d;
    for (int k = 0; k < REVERB_LINES; ++k)
    {
        // The low-pass passes low frequencies with the gain g and, at 44.1 kHz, the very highest
        // with g^(1/d). For g = 0.67 and d = 0.25, e is 3, big_e about 0.30 and q about -0.46; the
        // filter becomes l = 0.31 h + 0.54 l, whose gain for a steady signal is 0.31 / 0.46, again
        // 0.67.
        const float g = x->decay_gain[k];
        const float big_e = powf(g, e);
        float q = ((1.0f - big_e) / (1.0f + big_e) - 1.0f) * (44100.0f / x->sample_rate);
        if (q < -1.0f)
            q = -1.0f;
        x->damping_input[k] = -(g * q);
        x->damping_feedback[k] = -(q + 1.0f);
    }
}

// Lays out all delays for the current rate and size ratio, and silences the reverb. It must run
// after every change of size_ratio, and it cuts off a tail that is still sounding.
static void reverb_prepare_delays(t_reverberator *x)
{
    zeroed_block_clear(&x->memory);
    const float scaled_rate = x->sample_rate * x->size_ratio;
    // Distinct prime lengths share no common factor, which keeps the echoes of different delays
    // from piling up on the same samples.
    x->pre_delay_a = prime_length_below(scaled_rate * 0.030090703f, REVERB_MAX_FRAMES);
    x->pre_delay_b = prime_length_below(scaled_rate * 0.0423356f, REVERB_MAX_FRAMES);
    // Tap B reads from 0 and tap A from 2 * (B - A), so they trail the write position by B and A
    // frames. The factor 2 turns frames into floats and keeps these positions even.
    x->pre_write = reverb_wrap(2 * x->pre_delay_b);
    x->early_read_a = reverb_wrap(2 * (x->pre_delay_b - x->pre_delay_a));
    x->early_read_b = 0;
    x->output_read = 0;
    for (int k = 0; k < REVERB_LINES; ++k)
    {
        x->line_length[k] = prime_length_below(scaled_rate * reverb_line_seconds[k], REVERB_MASK);
        x->allpass_length[k] =
            prime_length_below(x->sample_rate * reverb_allpass_seconds[k], REVERB_MASK);
        x->line_write[k] = reverb_wrap(x->line_length[k]);
        // Places the allpass read between the output and the write position, which is why a line
        // has to be longer than its allpass.
        x->allpass_read[k] = reverb_wrap(x->line_length[k] - x->allpass_length[k]);
    }
    // The order matters: the gains use the new line lengths, and the damping uses the new gains.
    reverb_update_gains(x);
    reverb_update_dc_blocker(x);
    reverb_update_damping(x);
    for (int k = 0; k < REVERB_LINES; ++k)
        x->dc_state[k] = x->previous_output[k] = x->damping_state[k] = 0.0f;
}

// A size ratio from anywhere is held to what the lines are laid out for: a larger one would start
// the writes past the lines, a smaller one would put an allpass beyond its line's length.
static void reverb_set_size_ratio(t_reverberator *x, float s)
{
    // Only stores the ratio; the caller has to run reverb_prepare_delays before the next block. A
    // NaN becomes 0.25.
    x->size_ratio = reverb_clamp(s, REVERB_MIN_RATIO, REVERB_MAX_RATIO);
}

// Here the modulator is added to the angle, not applied as a factor. An angle of 0 is fully dry,
// and pi/2 fully wet; in the middle dry is 0.71 and wet 0.18, as the wet side carries a factor of
// 0.25 to level the sum of the lines.
static void reverb_ramp_to_mix(t_reverberator *x)
{
    const float theta =
        reverb_clamp(x->mix.getValue() + x->mix.autoModulator.ramp.current, 0.0f, REVERB_HALF_PI);
    x->dry.rampTo(cosf(theta));
    x->wet.rampTo(0.25f * sinf(theta));
}

static int32_t reverb_ramp_length(const t_reverberator *x)
{
    // 4,800 samples at 48 kHz.
    return parameter_math::truncToInt(0.1f * x->sample_rate);
}

// Renders n frames. The stepping flag says that a gain ramp is under way; it is dropped inside the
// loop once both ramps are done, which also ends a fade to off.
static void reverb_render(t_reverberator *x, const float *in_left, const float *in_right,
                          float *out_left, float *out_right, int n, bool stepping)
{
    const float diffusion =
        reverb_clamp(x->diffusion.getValue(), -0.63f, -0.01f); // |X| stays below 1
    // The largest size is the extreme case: 0.63 * sqrt(2) is about 0.89. At 1 or more the allpass
    // would no longer be stable.
    const float xd = diffusion * sqrtf(x->size_ratio);
    float dry = x->dry.current, wet = x->wet.current;
    float *pre = x->pre_delay;
    int32_t w = x->pre_write, ra = x->early_read_a, rb = x->early_read_b, out = x->output_read;
    float l[REVERB_LINES], h[REVERB_LINES], prev[REVERB_LINES];
    for (int k = 0; k < REVERB_LINES; ++k)
    {
        l[k] = x->damping_state[k];
        h[k] = x->dc_state[k];
        prev[k] = x->previous_output[k];
    }
    const float dc = x->dc_coefficient;
    // The rings go round in 1.4 s at 48 kHz: all of the memory is written as the reverb plays
    // (a fade to off writes a tenth of a second).
    if (x->bypass == 0)
        zeroed_block_bring_in(&x->memory);
    // The marks tell the memory which pages have been written. Each write in the loop has to be
    // covered here, or old sound could survive the next clear. The pre-delay advances two floats
    // per frame, hence 2 * n.
    written_pages_mark_ring(&x->memory.written, 0, REVERB_LINE_SIZE, (size_t)w, 2 * (size_t)n);
    for (int k = 0; k < REVERB_LINES; ++k)
    {
        // The pre-delay takes the first ring of the memory, so line k starts at ring k + 1.
        const size_t base = (size_t)(k + 1) * REVERB_LINE_SIZE;
        written_pages_mark_ring(&x->memory.written, base, REVERB_LINE_SIZE,
                                (size_t)x->line_write[k], (size_t)n);
        // The allpass writes its result back at its read position, so this range counts as written
        // too.
        written_pages_mark_ring(&x->memory.written, base, REVERB_LINE_SIZE,
                                (size_t)x->allpass_read[k], (size_t)n);
    }
    for (int i = 0; i < n; ++i)
    {
        if (stepping)
        {
            // The two ramps normally run together; the second branch finishes a wet ramp that
            // outlasts the dry one.
            if (x->dry.remaining > 0)
            {
                x->dry.step();
                x->wet.step();
            }
            else if (x->wet.remaining > 0)
                x->wet.step();
            else
            {
                stepping = false;
                x->fading_out = 0;
            }
            dry = x->dry.current;
            wet = x->wet.current;
        }
        // Inputs are taken before the outputs are written, so the two may share a buffer.
        const float xl = in_left[i], xr = in_right[i];
        pre[w] = xl;
        pre[w + 1] = xr;
        const float al = pre[ra], ar = pre[ra + 1], bl = pre[rb], br = pre[rb + 1];
        const float s = xl + xr;
        // Half the sum of the four lines, subtracted from each below, is the Householder
        // reflection. It mixes the lines without changing their total energy, so only the decay
        // gains decide how long the tail lasts.
        const float mid = (l[0] + l[1] + l[2] + l[3]) * 0.5f;
        float z[REVERB_LINES], u[REVERB_LINES];
        for (int k = 0; k < REVERB_LINES; ++k)
            z[k] = x->lines[k][x->allpass_read[k]];
        // Each line is fed from its neighbour (1 into 0, 2 into 1, 3 into 2, 0 into 3), from the
        // mono sum and from one early tap, the right taps with their sign reversed. The 1e-22
        // keeps the lines out of the slow denormal range once the input falls silent.
        u[0] = 1e-22f + l[1] + s + al + xd * z[0] - mid;
        u[1] = 1e-22f + l[2] + s + xd * z[1] - mid - ar;
        u[2] = 1e-22f + l[3] + s + bl + xd * z[2] - mid;
        u[3] = 1e-22f + l[0] + s + xd * z[3] - mid - br;
        for (int k = 0; k < REVERB_LINES; ++k)
        {
            float *line = x->lines[k];
            // The allpass works in place: u enters the line, and the older sample z is replaced by
            // z - xd * u, so what reaches the output end has already been diffused. z was read
            // beforehand, because this write destroys it.
            line[x->line_write[k]] = u[k];
            line[x->allpass_read[k]] = z[k] - xd * u[k];
            const float y = line[out];
            // The DC blocker passes on changes of y and lets a constant level die away, which
            // stops an offset from circulating in the loop.
            h[k] = (h[k] + y - prev[k]) * dc;
            prev[k] = y;
            // The filtered sample is both heard in this frame's output and fed back in the next
            // frame.
            l[k] = x->damping_input[k] * h[k] - x->damping_feedback[k] * l[k];
            x->line_write[k] = reverb_wrap(x->line_write[k] + 1);
            x->allpass_read[k] = reverb_wrap(x->allpass_read[k] + 1);
        }
        // Left takes tap A in full and a fifth of tap B, right the other way round. The lines
        // enter the two sides with different signs, which makes the tail sound wide.
        out_left[i] = xl * dry + (0.2f * bl + al + l[0] + l[2] - l[1] - l[3]) * 0.88f * wet;
        out_right[i] = xr * dry + (0.2f * ar + br + l[0] + l[1] - l[2] - l[3]) * wet;
        out = reverb_wrap(out + 1);
        // Steps by a whole frame. The position stays even and the ring size is even, so w + 1
        // can't run past the end.
        w = reverb_wrap(w + 2);
        ra = reverb_wrap(ra + 2);
        rb = reverb_wrap(rb + 2);
    }
    for (int k = 0; k < REVERB_LINES; ++k)
    {
        x->damping_state[k] = l[k];
        x->dc_state[k] = h[k];
        x->previous_output[k] = prev[k];
    }
    x->pre_write = w;
    x->early_read_a = ra;
    x->early_read_b = rb;
    x->output_read = out;
}

// Does nothing: the audio work is all in reverberator_process.
static void reverberator_tick(t_module *) {}

static void reverberator_process(t_module *m, int n)
{
    t_reverberator *x = (t_reverberator *)m;
    const float *in_left = module_input(m, 1), *in_right = module_input(m, 2);
    float *out_left = module_output(m, 1), *out_right = module_output(m, 2);
    // Switching off sets bypass at once, but rendering goes on while fading_out is set and a gain
    // is still moving. Once the ramp ends, dry is 1 and wet 0, so changing over to the plain copy
    // makes no jump.
    const bool ramping = x->dry.current != x->dry.target || x->wet.current != x->wet.target;
    if (!ramping)
        x->fading_out = 0;
    // A ramp without a fade, such as a mix change while the reverb is off, doesn't start the
    // rendering.
    if (x->bypass != 0 && (!ramping || x->fading_out == 0))
    {
        for (int i = 0; i < n; ++i)
        {
            out_left[i] = in_left[i];
            out_right[i] = in_right[i];
        }
        return;
    }
    reverb_render(x, in_left, in_right, out_left, out_right, n, ramping);
}

// Quarters of the size: a new quarter picks its ratio and lays the lines out again.
static void reverb_switch_size(t_reverberator *x, float v)
{
    const float old_size = x->size.getValue();
    // Puts the value in the middle of a quarter: positions 0, 1, 2 and 3 become MIDI 16, 48, 80
    // and 112. Position 1 gives 48/127, about 0.378, which lies in the second quarter and selects
    // ratio 1.0.
    x->size.updateMidiValue(parameter_math::truncToInt(v * 32.0f + 16.0f));
    const float new_size = x->size.getValue();
    static const float ratios[4] = {0.65f, 1.0f, 1.5f, 2.0f};
    for (int k = 0; k < 4; ++k)
    {
        const float lo = 0.25f * (float)k, hi = lo + 0.25f;
        const bool now_in = new_size >= lo && new_size <= hi;
        const bool was_in = old_size >= lo && old_size <= hi;
        // Staying within the same quarter changes nothing, so a repeated message doesn't cut off
        // the tail.
        if (now_in && !was_in)
        {
            x->size_ratio = ratios[k];
            reverb_prepare_delays(x);
            return;
        }
    }
}

static void reverb_switch_on(t_reverberator *x, bool on)
{
    if (x->bypass != 0 && on)
    {
        // Clears what was left from before the bypass, then starts from the dry signal alone and
        // ramps to the mix, so that switching on doesn't click.
        reverb_prepare_delays(x);
        const int32_t length = reverb_ramp_length(x);
        x->dry.settle(1.0f, length);
        x->wet.settle(0.0f, length);
        reverb_ramp_to_mix(x);
    }
    else if (x->bypass == 0 && !on)
    {
        // The ramp ends at dry 1 and wet 0, which equals the bypass copy.
        x->dry.rampTo(1.0f);
        x->wet.rampTo(0.0f);
        x->fading_out = 1;
    }
    x->bypass = on ? 0 : 1;
}

static void reverb_recompute(t_reverberator *x, int id)
{
    switch (id)
    {
        case DECAY_PARAM:
            // The damping is derived from the decay gains, so a new decay has to refresh both.
            reverb_update_gains(x);
            reverb_update_damping(x);
            break;
        case LOW_FREQ_CUTOFF_PARAM:
            reverb_update_dc_blocker(x);
            break;
        case CUTOFF_PARAM:
            reverb_update_damping(x);
            break;
        case MIX_PARAM:
            reverb_ramp_to_mix(x);
            break;
        default:
            break;
    }
}

static int reverberator_set_parameter(t_module *m, t_message *message)
{
    t_reverberator *x = (t_reverberator *)m;
    const int id = message->id;
    // Handles ids 1 to 7 and 11, and passes the rest to the engine's default.
    if (id <= 0 || id > SIZE_RATIO_PARAM || (id > ON_PARAM && id < SIZE_RATIO_PARAM))
        return module_set_parameter_default(m, message);
    // A message of another kind counts as 0.
    float v = 0.0f;
    if (message->kind == MESSAGE_MIDI_INT)
        v = (float)message->value.i;
    else if (message->kind == MESSAGE_MIDI_FLOAT || message->kind == MESSAGE_VALUE)
        v = message->value.f;
    const int c = parameter_math::truncToInt(v);
    switch (id)
    {
        case SIZE_PARAM:
            reverb_switch_size(x, v);
            break;
        case DECAY_PARAM:
            x->decay.updateMidiValue(c);
            break;
        case LOW_FREQ_CUTOFF_PARAM:
            x->low_freq_cutoff.updateMidiValue(c);
            break;
        case CUTOFF_PARAM: // inverted: a higher control value darkens
            // A control value of 100 is stored as 27. The test guards the subtraction, since 127 -
            // c would overflow an int for values close to INT_MIN.
            x->cutoff.updateMidiValue(c > INT_MIN + 127 ? 127 - c : INT_MAX);
            break;
        case DIFFUSION_PARAM:
            x->diffusion.updateMidiValue(c);
            break;
        case MIX_PARAM:
            x->mix.updateMidiValue(c);
            break;
        case ON_PARAM:
            reverb_switch_on(x, c != 0);
            break;
        case SIZE_RATIO_PARAM:
            // Spreads 0 to 127 over 0.25 to 2.0: 127 * 0.01378 is 1.75.
            reverb_set_size_ratio(x, v * 0.0137795275f + 0.25f);
            reverb_prepare_delays(x);
            break;
        default:
            break;
    }
    // Comes after the switch, because it reads the value just stored. Size, diffusion, on and size
    // ratio need nothing more here.
    reverb_recompute(x, id);
    return 0;
}

// The auto-modulators' changes: the same work as their parameters' messages.
static void reverberator_parameter_changed(t_module *m, int id, intptr_t)
{
    switch (id)
    {
        case DECAY_MODULATOR:
        case LOW_FREQ_CUTOFF_MODULATOR:
        case CUTOFF_MODULATOR:
        case MIX_MODULATOR:
            reverb_recompute((t_reverberator *)m,
                             id - ModulatableParameterInterface::autoModulatorIndexOffset);
            break;
        default:
            break;
    }
}

static int reverb_held_midi(int v)
{
    return v < 0 ? 0 : (v > 127 ? 127 : v);
}

static int reverberator_get_parameter(t_module *m, int id, t_message *out)
{
    t_reverberator *x = (t_reverberator *)m;
    int v = 0;
    switch (id)
    {
        case SIZE_PARAM:
        {
            const float size = x->size.getValue();
            // Answers the quarter, 0 to 3, which is the form that SIZE_PARAM messages take, not a
            // MIDI value.
            v = size < 0.25f ? 0 : (size < 0.5f ? 1 : (size < 0.75f ? 2 : 3));
            break;
        }
        case DECAY_PARAM:
            v = reverb_held_midi(x->decay.getMidiValue());
            break;
        case LOW_FREQ_CUTOFF_PARAM:
            v = reverb_held_midi(x->low_freq_cutoff.getMidiValue());
            break;
        case CUTOFF_PARAM:
            // Undoes the inversion. The inner clamp comes first, so that subtracting a stored
            // extreme can't overflow.
            v = reverb_held_midi(127 - reverb_held_midi(x->cutoff.getMidiValue()));
            break;
        case DIFFUSION_PARAM:
            v = reverb_held_midi(x->diffusion.getMidiValue());
            break;
        case MIX_PARAM:
            v = reverb_held_midi(x->mix.getMidiValue());
            break;
        case ON_PARAM:
            v = x->bypass == 0 ? 1 : 0;
            break;
        case SIZE_RATIO_PARAM:
            // The inverse of the scaling in reverberator_set_parameter, 127 / 1.75, with the
            // fraction dropped: ratio 1.0 reads as 54.
            v = reverb_held_midi(parameter_math::truncToInt((x->size_ratio - 0.25f) * 72.571434f));
            break;
        default:
            // An unknown id leaves the message untouched.
            return 1;
    }
    out->kind = MESSAGE_MIDI_INT;
    out->id = id;
    out->module = m->index;
    out->value.i = v;
    return 0;
}

static int reverberator_save_state(t_module *m, std::ostream &out, const char *indent)
{
    t_reverberator *x = (t_reverberator *)m;
    // Writes the set values without modulation, under the names that reverb_load_pair looks for.
    // The size ratio has its own entry because loading a size doesn't select one.
    state_write_float(out, indent, " decay            ", x->decay.getValue());
    state_write_float(out, indent, " cutoff           ", x->cutoff.getValue());
    state_write_float(out, indent, " diffusion        ", x->diffusion.getValue());
    state_write_float(out, indent, " size             ", x->size.getValue());
    state_write_float(out, indent, " size_ratio       ", x->size_ratio);
    state_write_float(out, indent, " low_freq_cutoff  ", x->low_freq_cutoff.getValue());
    state_write_float(out, indent, " mix              ", x->mix.getValue());
    state_write_int(out, indent, " bypass           ", x->bypass);
    return 0;
}

// Applies one state pair; answers whether the name was one of the type's.
static bool reverb_load_pair(t_module *m, const char *name, const char *value, void *context)
{
    t_reverberator *x = (t_reverberator *)m;
    bool *bypass_read = (bool *)context;
    Parameter *const plain[] = {&x->decay, &x->cutoff, &x->low_freq_cutoff, &x->diffusion,
                                &x->size};
    for (Parameter *p : plain)
        if (strcmp(name, p->getName()) == 0)
        {
            // Only stores the value; gains and filters are worked out once, after all pairs, so
            // the pairs may come in any order.
            p->setValueString(value);
            return true;
        }
    if (strcmp(name, "size_ratio") == 0)
    {
        float s = 0.0f;
        // Text that can't be read as a number keeps the present ratio.
        if (state_value_float(value, &s))
            reverb_set_size_ratio(x, s);
    }
    else if (strcmp(name, "mix") == 0)
    {
        x->mix.setValueString(value);
        const int32_t length = reverb_ramp_length(x);
        // Sets both gains at once instead of ramping, so a loaded preset starts at its own mix.
        x->dry.settle(cosf(x->mix.getValue()), length);
        x->wet.settle(0.25f * sinf(x->mix.getValue()), length);
    }
    else if (strcmp(name, "bypass") == 0)
    {
        int i = 0;
        // Only a positive number switches the reverb off; unreadable text leaves it on.
        x->bypass = state_value_int(value, &i) && i > 0 ? 1 : 0;
        *bypass_read = true;
    }
    else
        return false;
    return true;
}

static const int reverberator_reported[] = {DECAY_PARAM, CUTOFF_PARAM,          DIFFUSION_PARAM,
                                            SIZE_PARAM,  LOW_FREQ_CUTOFF_PARAM, MIX_PARAM,
                                            ON_PARAM};

static int reverberator_load_state(t_module *m, std::istream &in)
{
    t_reverberator *x = (t_reverberator *)m;
    bool bypass_read = false;
    if (state_apply_pairs(in, m, reverb_load_pair, &bypass_read))
    {
        // A state without a bypass entry switches the reverb on, whatever it was before.
        if (!bypass_read)
            x->bypass = 0;
        reverb_prepare_delays(x);
    }
    // Sent even if no pairs were applied.
    state_report_loaded(m, reverberator_reported,
                        (int)(sizeof reverberator_reported / sizeof *reverberator_reported));
    return 0;
}

static void reverberator_reset(t_module *m)
{
    t_reverberator *x = (t_reverberator *)m;
    reverb_prepare_delays(x);
    // Jumps to the end of any ramp, so a fade doesn't carry on after the reset.
    x->dry.snapToTarget();
    x->wet.snapToTarget();
}

// A rate below 1 Hz (or none) would make the gains and coefficients infinite or NaN.
static bool reverb_usable_rate(float rate)
{
    return rate >= 1.0f && isfinite(rate);
}

static void reverberator_set_sample_rate(t_module *m, int rate)
{
    // An unusable rate is ignored. A usable one is only stored: delay lengths and filters take it
    // up at the next reverb_prepare_delays, which a reset runs.
    if (reverb_usable_rate((float)rate))
        ((t_reverberator *)m)->sample_rate = (float)rate;
}

static void reverberator_destroy(t_module *m)
{
    t_reverberator *x = (t_reverberator *)m;
    // Runs the destructors of the members built by construct_members; the struct itself is freed
    // by the engine.
    destroy_members(&x->decay, &x->cutoff, &x->low_freq_cutoff, &x->diffusion, &x->size, &x->mix);
    zeroed_block_free(&x->memory);
}

// Goes through the message handler, so that creation takes the same path as a size change from
// outside.
static void reverb_send_size(t_reverberator *x, int position)
{
    t_message message{};
    message.kind = MESSAGE_MIDI_INT;
    message.id = SIZE_PARAM;
    message.value.i = position;
    reverberator_set_parameter(&x->module, &message);
}

t_module *create_reverberator(const char *text)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    // The text holds the rate, the buffer size and the name. The buffer size is read only to get
    // to the name, and the width of 63 leaves room for the terminator.
    if (text == nullptr || text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3 ||
        !reverb_usable_rate(sample_rate))
        return nullptr;
    t_reverberator *x = (t_reverberator *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    // The memory stays untouched until the reverb renders: a reverb never chosen holds none.
    float **const lines[REVERB_LINES + 1] = {&x->pre_delay, &x->lines[0], &x->lines[1],
                                             &x->lines[2], &x->lines[3]};
    if (!zeroed_block_init_lines(&x->memory, REVERB_LINE_SIZE, lines, REVERB_LINES + 1))
    {
        free(x);
        return nullptr;
    }
    // Follows the last step that can fail, so the failure above has only x to free.
    construct_members(&x->decay, &x->cutoff, &x->low_freq_cutoff, &x->diffusion, &x->size, &x->mix);
    module_init(&x->module, 2, 2);
    x->sample_rate = sample_rate;
    x->module.tick = reverberator_tick;
    x->module.process = reverberator_process;
    x->module.set_parameter = reverberator_set_parameter;
    x->module.save_state = reverberator_save_state;
    x->module.load_state = reverberator_load_state;
    x->module.reset = reverberator_reset;
    x->module.parameter_changed = reverberator_parameter_changed;
    x->module.get_parameter = reverberator_get_parameter;
    x->module.set_sample_rate = reverberator_set_sample_rate;
    x->module.destroy = reverberator_destroy;
    module_set_names(&x->module, "reverberator", name);
    x->size.init(SIZE_PARAM, 0.0f, 1.0f, 0.33f, "size", 0);
    // Must be set before the first reverb_prepare_delays: the zero left by calloc would be a
    // divisor in the decay gains.
    x->size_ratio = 1.0f;
    // The range runs downwards, so a higher control value means stronger diffusion.
    x->diffusion.init(DIFFUSION_PARAM, -0.01f, -0.63f, -0.4f, "diffusion", 0);
    x->decay.init(DECAY_PARAM, 0.4f, 4.2f, 1.0f, "decay", 0);
    x->cutoff.init(CUTOFF_PARAM, REVERB_DAMPING_MIN, REVERB_DAMPING_MAX, 0.25f, "cutoff", 0);
    x->low_freq_cutoff.init(LOW_FREQ_CUTOFF_PARAM, 20.0f, 500.0f, 50.0f, "low_freq_cutoff", 0);
    x->mix.init(MIX_PARAM, 0.0f, REVERB_HALF_PI, 0.7853982f, "mix", 2);
    const int32_t length = reverb_ramp_length(x);
    x->dry.settle(cosf(x->mix.getValue()), length);
    x->wet.settle(0.25f * sinf(x->mix.getValue()), length);
    reverb_prepare_delays(x);
    // Through the first two size positions: the creation ends at MIDI 48 and ratio 1.
    reverb_send_size(x, 0);
    // The size starts at 0.33, already in the second quarter, so this message alone would count as
    // no change; the visit to position 0 makes it select its ratio.
    reverb_send_size(x, 1);
    // Size is left out and stays reachable through the handlers above.
    Parameter *const order[] = {&x->decay, &x->cutoff, &x->low_freq_cutoff, &x->diffusion, &x->mix};
    for (Parameter *p : order)
        module_add_parameter(&x->module, p, 0);
    return &x->module;
}
