// Soundboard: a short stereo body reverberation. Four recirculating lines of prime lengths (one of
// four tables scaled by the room size), each with an all-pass diffuser, a high-pass against
// low-frequency build-up and a damping low-pass; lines 1 and 3 against 2 and 4 set the stereo
// width, a dry/wet angle mixes, and the on/off switch fades over 10 ms.
//   input: 1 signal; outputs: 1 left, 2 right
#include "modular/message.h"
#include "modular/module_members.h"
#include "modular/module_parameters.h"
#include "modular/state_pairs.h"
#include "modular/wires.h"
#include "modules/dsp/prime_length.h"
#include "modules/dsp/smooth_var.h"
#include "modules/dsp/zeroed_block.h"
#include "modules/modal/creators.h"
#include "modules/modal/mallet_family.h"
#include "modules/modal/modal_finite.h"
#include "parameters/Parameter_T.h"
#include "parameters/parameter_math.h"
#include "platform/text_scan.h"

#include <limits.h>
#include <math.h>
#include <ostream>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

enum
{
    SIZE_PARAM = 1,
    DECAY_PARAM = 2,
    LOW_FREQ_CUTOFF_PARAM = 3,
    CUTOFF_PARAM = 4,
    DIFFUSION_PARAM = 5,
    MIX_PARAM = 6,
    ON_PARAM = 7,
    PRESET_PARAM = 8,
    STEREO_PARAM = 9
};

#define SOUNDBOARD_LINES     4
// The size has to stay a power of two and the mask one less, because every position wraps with a
// bitwise and: 32767 + 1 becomes 0. With another size the wrap would skip or repeat parts of the
// line.
#define SOUNDBOARD_LINE_SIZE 32768
#define SOUNDBOARD_MASK      32767
// The two ratio bounds hold a size_ratio read from a state text; they equal the first and last
// entry of the ratios in soundboard_set_size.
#define SOUNDBOARD_MIN_RATIO 0.3f
#define SOUNDBOARD_MAX_RATIO 2.0f
// Beyond this the diffuser's recursion grows without bound (sizes 1.3 and 2 with strong diffusion).
#define SOUNDBOARD_MAX_DIFFUSION 0.99f

typedef Parameter_T<ExponentialDriver, ParameterFloatValue> t_soundboard_exponential;
typedef Parameter_T<LinearDriver, ParameterFloatValue> t_soundboard_linear;
typedef Parameter_T<SquareDriver, ParameterFloatValue> t_soundboard_square;
typedef Parameter_T<LinearDriver, ParameterIntValue> t_soundboard_int;

// Lengths in samples at 44.1 kHz: diffusers 1 to 4, then loops 1 to 4, per preset.
static const int16_t soundboard_tables[4][8] = {{44, 48, 61, 71, 239, 288, 334, 412},
                                                {44, 48, 61, 71, 105, 126, 238, 441},
                                                {44, 48, 61, 71, 55, 81, 107, 152},
                                                {44, 48, 61, 71, 287, 345, 386, 507}};

// The block comes from calloc, which runs no constructors: the parameter members are built by
// construct_members and taken down by destroy_members, so a new parameter has to join both lists.
// The plain fields start at zero, which is consistent for width and last_stereo, since the sine of
// 0 is 0.
typedef struct t_soundboard
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    int32_t stereo_counter;             // samples to the next width step
    t_zeroed_block memory;              // the lines one after another; marks what blocks wrote
    float *lines[SOUNDBOARD_LINES];     // SOUNDBOARD_LINE_SIZE floats each, in the memory
    int32_t main_len[SOUNDBOARD_LINES]; // loop lengths, samples
    int32_t diff_len[SOUNDBOARD_LINES]; // diffuser lengths, samples
    // After a rebuild this stands main_len ahead of read_pos. Both advance by one per sample, so
    // the gap remains the loop length and the four loops can share one read index.
    int32_t write_pos[SOUNDBOARD_LINES];
    int32_t tap_pos[SOUNDBOARD_LINES]; // diff_len behind write_pos
    int32_t read_pos;                  // common to the four loops
    float loop_gain[SOUNDBOARD_LINES]; // 60 dB in `decay` seconds
    float lp_b[SOUNDBOARD_LINES];
    float lp_a[SOUNDBOARD_LINES];
    float lf_state[SOUNDBOARD_LINES];
    float lf_prev[SOUNDBOARD_LINES];
    float lf_coef;
    float lp_state[SOUNDBOARD_LINES];
    t_smooth_var dry;                         // cos(mix)
    t_smooth_var wet;                         // 0.35 sin(mix)
    float width;                              // sin(1.570795 stereo), gliding
    t_soundboard_exponential decay;           // seconds
    t_soundboard_exponential cutoff;          // larger is brighter
    t_soundboard_exponential low_freq_cutoff; // Hz
    t_soundboard_linear diffusion;            // -0.01 to -0.95
    t_soundboard_linear size;                 // 0 to 1 in bands; steps go beyond
    t_soundboard_linear mix;                  // dry/wet angle, radians
    t_soundboard_int preset;                  // delay table
    t_soundboard_square stereo;               // 0 to 1
    t_smooth_var stereo_smooth;               // 400 steps of 10 samples
    float last_stereo;
    uint8_t changed; // the next block retargets stereo_smooth
    uint8_t first;   // ... by a jump
    float size_ratio;
    t_smooth_var fade; // on/off, 10 ms
    uint8_t bypassed;
} t_soundboard;

// The largest prime not above the table length scaled by size and rate, held inside the line at
// any rate.
static int32_t soundboard_delay_length(const t_soundboard *x, int k)
{
    const int p = (int)x->preset.getValue();
    // Presets 1 to 3 take their own table, 4 and 5 fall back to table 3, and any other value,
    // negative ones included, to table 0, so the index stays inside the array.
    const int16_t *table = soundboard_tables[p >= 1 && p <= 3 ? p : (p == 4 || p == 5 ? 3 : 0)];
    // The last factor is 1/44100, so the table holds as it stands at 44.1 kHz and ratio 1. There
    // an entry of 288 gives the prime 283; at ratio 2 the longest entry, 507, scales to 1014 and
    // gives 1013.
    const float scaled = x->size_ratio * ((x->sample_rate * (float)table[k]) * 2.26757365e-05f);
    return prime_length_below(scaled, SOUNDBOARD_MASK);
}

// A signal passes its loop decay_samples / main_len times within the decay time, and each pass
// multiplies it by the gain, so the product is 10^-3, or -60 dB. With 0.2 s at 44.1 kHz (8820
// samples) and a loop of 283, the gain is about 0.80. Longer loops get smaller gains, so all four
// fade at the same pace. It reads main_len, so the lengths have to be set first.
static void soundboard_update_gains(t_soundboard *x)
{
    const double decay_samples = (double)x->decay.getValue() * (double)x->sample_rate;
    for (int q = 0; q < SOUNDBOARD_LINES; ++q)
        x->loop_gain[q] = (float)pow(10.0, -3.0 * (double)x->main_len[q] / decay_samples);
}

static void soundboard_update_high_pass(t_soundboard *x)
{
    // The feedback factor of a first-order high-pass: a higher corner lowers it and removes more
    // bass on each pass. At 50 Hz and 44.1 kHz it is about 0.993.
    x->lf_coef = 1.0f / (x->low_freq_cutoff.getValue() * 6.2f / x->sample_rate + 1.0f);
}

// Below 44.1 kHz the rate factor can push c under -1, where the low-pass turns into a treble lift
// whose loop gain exceeds 1 near half the rate; c is held at -1 there (a flat loop gain).
static void soundboard_update_damping(t_soundboard *x)
{
    // The low-pass also carries the loop gain: b / (1 + a) equals loop_gain for any c, so damping
    // leaves the decay of the lowest frequencies alone. At 44.1 kHz the gain at half the rate is
    // loop_gain^(1/cutoff). With gain 0.80 and cutoff 0.25, p is 3, g about 0.51, a about -0.32
    // and b about 0.54, which gives 0.80 at the bottom and 0.41 at the top.
    const float cutoff = x->cutoff.getValue();
    const float p = (1.0f - cutoff) / cutoff;
    for (int q = 0; q < SOUNDBOARD_LINES; ++q)
    {
        const float g = powf(x->loop_gain[q], p);
        float c = (44100.0f / x->sample_rate) * ((1.0f - g) / (1.0f + g) - 1.0f);
        if (c < -1.0f)
            c = -1.0f;
        x->lp_a[q] = -(c + 1.0f);
        x->lp_b[q] = -(x->loop_gain[q] * c);
    }
}

// Lays the lines out afresh for the current ratio, preset and rate, and drops the sounding tail.
// The memory is cleared because old samples would come back as echoes at the wrong distances. The
// order matters: lengths, then gains from the lengths, then damping from the gains.
static void soundboard_rebuild(t_soundboard *x)
{
    zeroed_block_clear(&x->memory);
    x->read_pos = 0;
    for (int q = 0; q < SOUNDBOARD_LINES; ++q)
    {
        x->main_len[q] = soundboard_delay_length(x, 4 + q);
        x->diff_len[q] = soundboard_delay_length(x, q);
        x->write_pos[q] = x->main_len[q];
        // The diffuser works inside the same line, diff_len behind the write position. In each
        // table the loop entry is larger than its diffuser entry, so the tap has treated a sample
        // by the time the reader reaches it.
        x->tap_pos[q] = (x->main_len[q] - x->diff_len[q]) & SOUNDBOARD_MASK;
    }
    soundboard_update_gains(x);
    soundboard_update_high_pass(x);
    soundboard_update_damping(x);
    for (int q = 0; q < SOUNDBOARD_LINES; ++q)
        x->lf_state[q] = x->lf_prev[q] = x->lp_state[q] = 0.0f;
}

// Called once per sample, it moves the width on every tenth: the counter runs from 9 down to 0
// between steps. A full glide of 400 steps therefore takes 4000 samples, about 91 ms at 44.1 kHz.
static void soundboard_step_width(t_soundboard *x)
{
    if (x->stereo_counter > 0)
    {
        --x->stereo_counter;
        return;
    }
    x->stereo_smooth.step();
    x->stereo_counter = 9;
    const float s = x->stereo_smooth.current;
    // The sine is worked out only when the smoothed value has moved. A stereo value of 0.5 gives a
    // width of about 0.71.
    if (s != x->last_stereo)
        x->width = sinf(1.570795f * s);
    x->last_stereo = s;
}

static void soundboard_tick(t_module *) {}

static void soundboard_process(t_module *m, int n)
{
    t_soundboard *x = (t_soundboard *)m;
    const float *in = module_input(m, 1);
    float *left = module_output(m, 1), *right = module_output(m, 2);
    // The copy starts only once the fade has reached 0; until then a switched-off module still
    // runs the whole loop below. The lines stand still during the copy, and soundboard_switch
    // rebuilds them when the module comes back on.
    if (x->bypassed != 0 && x->fade.current == 0.0f)
    {
        for (int i = 0; i < n; ++i)
            left[i] = right[i] = in[i];
        return;
    }
    // Larger rooms diffuse more strongly, by the square root of the ratio. Taken anew for each
    // block, so a diffusion message needs no rebuild. At -0.95 a ratio of 0.7 gives about -0.79,
    // while 2 would give -1.34 and is held at -0.99.
    float d = x->diffusion.getValue() * powf(x->size_ratio, 0.5f);
    d = d < -SOUNDBOARD_MAX_DIFFUSION
            ? -SOUNDBOARD_MAX_DIFFUSION
            : (d > SOUNDBOARD_MAX_DIFFUSION ? SOUNDBOARD_MAX_DIFFUSION : d);
    // After creation or a state load the width jumps to its value; otherwise it glides from where
    // it is.
    if (x->changed != 0)
    {
        const float s = x->stereo.getValue();
        if (x->first != 0)
        {
            x->stereo_smooth.settle(s, 400);
            // Width is computed in soundboard_step_width alone, so a zero counter makes the new
            // value hold from this block's first sample instead of up to nine samples later.
            x->stereo_counter = 0;
        }
        else
            x->stereo_smooth.rampTo(s);
        x->changed = x->first = 0;
    }
    // The loop's state in locals, stored back once.
    int32_t read = x->read_pos, write[SOUNDBOARD_LINES], tap[SOUNDBOARD_LINES];
    float lf[SOUNDBOARD_LINES], prev[SOUNDBOARD_LINES], lp[SOUNDBOARD_LINES];
    float lp_a[SOUNDBOARD_LINES], lp_b[SOUNDBOARD_LINES];
    for (int q = 0; q < SOUNDBOARD_LINES; ++q)
    {
        write[q] = x->write_pos[q];
        tap[q] = x->tap_pos[q];
        lf[q] = x->lf_state[q];
        prev[q] = x->lf_prev[q];
        lp[q] = x->lp_state[q];
        lp_a[q] = x->lp_a[q];
        lp_b[q] = x->lp_b[q];
    }
    const float lf_coef = x->lf_coef;
    // Each line is written in two places per sample, at the write position and at the diffuser
    // tap. Both stretches of n samples have to be marked, or the next zeroed_block_clear would not
    // know of them and could leave old samples in the line.
    for (int q = 0; q < SOUNDBOARD_LINES; ++q)
        for (int32_t from : {write[q], tap[q]})
            written_pages_mark_ring(&x->memory.written, (size_t)q * SOUNDBOARD_LINE_SIZE,
                                    SOUNDBOARD_LINE_SIZE, (size_t)from, (size_t)n);
    for (int i = 0; i < n; ++i)
    {
        soundboard_step_width(x);
        // Whatever enters here recirculates: a single NaN would stay in the lines and filter
        // states until the next rebuild.
        const float v = modal_finite(in[i]);
        for (int q = 0; q < SOUNDBOARD_LINES; ++q)
        {
            float *line = x->lines[q];
            // An all-pass worked in place: w goes into the line and the diffuser's output replaces
            // the delayed sample h at the tap. With d = -0.4 and an empty line, an input of 1
            // stores 1 at the write position and 0.4 at the tap; when the tap reaches that 1, it
            // leaves 1 - 0.16 = 0.84 there. lp[q] is still the loop output of the previous sample.
            // The added 1e-22 keeps a silent line from sinking into denormal floats, which are
            // slow on many processors.
            const float h = line[tap[q]];
            const float w = 1e-22f + lp[q] + v + d * h;
            line[write[q]] = w;
            line[tap[q]] = h - d * w;
            write[q] = (write[q] + 1) & SOUNDBOARD_MASK;
            tap[q] = (tap[q] + 1) & SOUNDBOARD_MASK;
        }
        // Runs after all the diffusers, because in a short loop the reader can stand on the tap
        // itself: at 44.1 kHz, ratio 0.3 and preset 2, the first line has 13 samples for both
        // lengths. Reading earlier would miss the diffuser's output.
        for (int q = 0; q < SOUNDBOARD_LINES; ++q)
        {
            const float y = x->lines[q][read];
            // The high-pass needs the previous input, so prev is replaced only after this line.
            // The low-pass then yields lp, which serves both as output and as the feedback of the
            // next sample.
            lf[q] = lf_coef * (lf[q] - prev[q] + y);
            prev[q] = y;
            lp[q] = lp_b[q] * lf[q] - lp_a[q] * lp[q];
        }
        read = (read + 1) & SOUNDBOARD_MASK;
        // At width 0 both sides carry the plain sum. At width 1 the left side becomes 2 (lp[0] +
        // lp[2]) and the right 2 (lp[1] + lp[3]), so the two share no line.
        const float spread = (lp[0] + lp[2] - lp[1] - lp[3]) * x->width;
        const float sum = lp[0] + lp[1] + lp[2] + lp[3];
        const float wet = x->wet.current, dry_part = x->dry.current * v, f = x->fade.current;
        left[i] = ((sum + spread) * wet + dry_part) * f;
        right[i] = ((sum - spread) * wet + dry_part) * f;
        x->fade.step();
        x->dry.step();
        x->wet.step();
    }
    x->read_pos = read;
    for (int q = 0; q < SOUNDBOARD_LINES; ++q)
    {
        x->write_pos[q] = write[q];
        x->tap_pos[q] = tap[q];
        x->lf_state[q] = lf[q];
        x->lf_prev[q] = prev[q];
        x->lp_state[q] = lp[q];
    }
}

// The first band, in order, that holds the new size but not the old one sets the ratio.
static void soundboard_set_size(t_soundboard *x, float v)
{
    const float old_size = x->size.getValue();
    // The value is a step, placed in the middle of a band on the MIDI scale: step 0 gives 16, 1
    // gives 48, 2 gives 80 and 3 gives 112. Step 1 thus stands at 48/127, about 0.38, inside the
    // band from 0.25 to 0.5.
    x->size.updateMidiValue(parameter_math::truncToInt(32.0f * v + 16.0f));
    const float new_size = x->size.getValue();
    static const float ratios[5] = {0.3f, 0.7f, 1.0f, 1.3f, 2.0f};
    for (int k = 0; k < 5; ++k)
    {
        const float lo = 0.25f * (float)k, hi = lo + 0.25f;
        // A size that stays in its band changes neither the ratio nor the lines, so a repeated
        // step does not cut off the tail. Neighbouring bands share their edge value, hence the
        // search in order.
        if (new_size >= lo && new_size <= hi && !(old_size >= lo && old_size <= hi))
        {
            x->size_ratio = ratios[k];
            soundboard_rebuild(x);
            return;
        }
    }
}

// Glides to the new mix. The angle moves dry and wet along a cosine and a sine: at the default of
// 0.785398, dry is about 0.71 and wet 0.35 times that, about 0.25.
static void soundboard_ramp_mix(t_soundboard *x)
{
    x->dry.rampTo(cosf(x->mix.getValue()));
    x->wet.rampTo(0.35f * sinf(x->mix.getValue()));
}

// The same targets without a glide, for a mix read from a state text.
static void soundboard_jump_mix(t_soundboard *x)
{
    x->dry.settle(cosf(x->mix.getValue()), 500);
    x->wet.settle(0.35f * sinf(x->mix.getValue()), 500);
}

// Decay, damping and high-pass corner divide by their values: plain values from messages or a
// state text are held to the parameter's range, so none reaches 0 or below.
static void soundboard_set_plain(t_soundboard_exponential *p, float v)
{
    // A cutoff of 0 becomes 0.05, so the exponent in the damping is 19 and not a division by zero.
    // A NaN fails both comparisons and would pass through, so callers have to drop it beforehand,
    // as both do.
    p->updateValue(v < p->getLowerBound() ? p->getLowerBound()
                                          : (v > p->getUpperBound() ? p->getUpperBound() : v));
}

static void soundboard_switch(t_soundboard *x, bool on)
{
    // The test needs the old bypassed value, so it comes before the assignment. The lines may
    // still hold the tail from when the module went off; an "on" sent to a module that is already
    // on leaves the tail alone.
    if (x->bypassed != 0 && on)
        soundboard_rebuild(x);
    x->bypassed = on ? 0 : 1;
    x->fade.rampTo(on ? 1.0f : 0.0f);
}

static int soundboard_set_parameter(t_module *m, t_message *message)
{
    t_soundboard *x = (t_soundboard *)m;
    float v = 0.0f;
    if (message->kind == MESSAGE_MIDI_INT)
        v = (float)message->value.i;
    else if (message->kind == MESSAGE_MIDI_FLOAT || message->kind == MESSAGE_VALUE)
        v = message->value.f;
    else
        return 0;
    // Tested before the conversion to int below and before anything is stored, since a non-finite
    // decay or cutoff would spoil the coefficients.
    if (!isfinite(v))
        return 0;
    // MESSAGE_VALUE carries a plain value in the parameter's own unit, the MIDI kinds a control
    // value. Size, preset, stereo and the switch make no such distinction: size takes a step, and
    // preset and stereo go through updateMidiValue in either case.
    const bool plain = message->kind == MESSAGE_VALUE;
    const int c = parameter_math::truncToInt(v);
    switch (message->id)
    {
        case SIZE_PARAM:
            soundboard_set_size(x, v);
            break;
        case DECAY_PARAM:
            plain ? soundboard_set_plain(&x->decay, v) : x->decay.updateMidiValue(c);
            soundboard_update_gains(x);
            // Has to follow the gains, because the damping is worked out from loop_gain.
            soundboard_update_damping(x);
            break;
        case LOW_FREQ_CUTOFF_PARAM:
            plain ? soundboard_set_plain(&x->low_freq_cutoff, v)
                  : x->low_freq_cutoff.updateMidiValue(c);
            soundboard_update_high_pass(x);
            break;
        case CUTOFF_PARAM: // inverted: a higher control value darkens
            // The guard keeps 127 - c inside the int range: INT_MIN + 128 still gives exactly
            // INT_MAX, and anything lower is replaced by INT_MAX. A control value of 100 is stored
            // as 27.
            plain ? soundboard_set_plain(&x->cutoff, v)
                  : x->cutoff.updateMidiValue(c > INT_MIN + 127 ? 127 - c : INT_MAX);
            soundboard_update_damping(x);
            break;
        case DIFFUSION_PARAM:
            plain ? x->diffusion.updateValue(v) : x->diffusion.updateMidiValue(c);
            break;
        case MIX_PARAM:
            plain ? x->mix.updateValue(v) : x->mix.updateMidiValue(c);
            soundboard_ramp_mix(x);
            break;
        case ON_PARAM:
            soundboard_switch(x, v != 0.0f);
            break;
        case PRESET_PARAM:
            x->preset.updateMidiValue(c);
            // The table decides all eight lengths, so the lines have to be laid out again.
            soundboard_rebuild(x);
            break;
        case STEREO_PARAM:
            x->stereo.updateMidiValue(c);
            break;
        default:
            break;
    }
    // Raised for every id, not just stereo; soundboard_process then reads the stereo value again
    // at its next block.
    x->changed = 1;
    return 0;
}

static int soundboard_get_parameter(t_module *m, int id, t_message *out)
{
    const t_soundboard *x = (const t_soundboard *)m;
    out->kind = MESSAGE_MIDI_INT;
    out->id = id;
    out->module = m->index;
    out->value.i = 0;
    int v = 0;
    switch (id)
    {
        case SIZE_PARAM:
        {
            const float s = x->size.getValue();
            // Size answers with its step, not its MIDI value, so that the answer can be sent back
            // as a message: a size of 0.38 reports 1.
            v = s < 0.25f ? 0 : (s < 0.5f ? 1 : (s < 0.75f ? 2 : (s < 1.0f ? 3 : 4)));
            break;
        }
        case CUTOFF_PARAM:
            // Undoes the inversion made on input: a stored 27 is reported as 100.
            v = mallet_report_value(127 - mallet_report_value(x->cutoff.getMidiValue()));
            break;
        case ON_PARAM:
            v = x->bypassed == 0 ? 1 : 0;
            break;
        default:
        {
            // The other ids are looked up among the registered parameters. An unknown one answers
            // 1, with the message already filled in and its value 0.
            const t_param_node *node = module_find_parameter(m, id);
            if (node == nullptr)
                return 1;
            v = mallet_report_value(node->parameter->getMidiValue());
            break;
        }
    }
    out->value.i = v;
    return 0;
}

static int soundboard_save_state(t_module *m, std::ostream &out, const char *indent)
{
    const t_soundboard *x = (const t_soundboard *)m;
    state_write_float(out, indent, " decay            ", x->decay.getValue());
    state_write_float(out, indent, " cutoff           ", x->cutoff.getValue());
    state_write_float(out, indent, " diffusion        ", x->diffusion.getValue());
    state_write_float(out, indent, " size             ", x->size.getValue());
    // Saved beside the size because the size alone does not determine it: the ratio changes only
    // when a message moves the size into another band.
    state_write_float(out, indent, " size_ratio       ", x->size_ratio);
    state_write_float(out, indent, " low_freq_cutoff  ", x->low_freq_cutoff.getValue());
    state_write_float(out, indent, " mix              ", x->mix.getValue());
    state_write_float(out, indent, " type             ", x->preset.getValue());
    state_write_float(out, indent, " stereo            ", x->stereo.getValue());
    state_write_int(out, indent, " bypass           ", x->bypassed);
    return 0;
}

// Applies one state pair; answers whether the key is one of the type's. Values that are no
// finite number are ignored.
static bool soundboard_load_pair(t_module *m, const char *name, const char *value, void *context)
{
    t_soundboard *x = (t_soundboard *)m;
    bool *bypass_read = (bool *)context;
    float v = 0.0f;
    // A known key with an unusable value still answers true and leaves the current value as it
    // was. Pairs do not rebuild the lines here; soundboard_load_state does that once, after the
    // last pair.
    const bool number = state_value_float(value, &v);
    t_soundboard_exponential *const held[] = {&x->decay, &x->cutoff, &x->low_freq_cutoff};
    for (t_soundboard_exponential *p : held)
        if (strcmp(name, p->getName()) == 0)
        {
            if (number)
                soundboard_set_plain(p, v);
            return true;
        }
    Parameter *const plain[] = {&x->diffusion, &x->size, &x->stereo};
    for (Parameter *p : plain)
        if (strcmp(name, p->getName()) == 0)
        {
            if (number)
                p->setValue(v);
            return true;
        }
    if (strcmp(name, "size_ratio") == 0)
    {
        if (number) // the lines are laid out for 0.3 to 2
            x->size_ratio = v < SOUNDBOARD_MIN_RATIO
                                ? SOUNDBOARD_MIN_RATIO
                                : (v > SOUNDBOARD_MAX_RATIO ? SOUNDBOARD_MAX_RATIO : v);
    }
    else if (strcmp(name, "mix") == 0)
    {
        if (number)
        {
            x->mix.updateValue(v);
            soundboard_jump_mix(x);
        }
    }
    else if (strcmp(name, "bypass") == 0)
    {
        if (number)
        {
            x->bypassed = v >= 1.0f ? 1 : 0; // an integer above 0
            x->fade.rampTo(x->bypassed != 0 ? 0.0f : 1.0f);
            *bypass_read = true;
        }
    }
    else if (strcmp(name, "type") == 0)
    {
        // The key is "type" although the parameter is named soundboard_preset. The fraction is cut
        // off, so 2.7 selects table 2.
        if (number)
            x->preset.updateValue(truncf(v));
    }
    else
        return false;
    return true;
}

static const int soundboard_reported[] = {DECAY_PARAM, CUTOFF_PARAM,          DIFFUSION_PARAM,
                                          SIZE_PARAM,  LOW_FREQ_CUTOFF_PARAM, MIX_PARAM,
                                          ON_PARAM,    PRESET_PARAM,          STEREO_PARAM};

static int soundboard_load_state(t_module *m, std::istream &in)
{
    t_soundboard *x = (t_soundboard *)m;
    bool bypass_read = false;
    if (state_apply_pairs(in, m, soundboard_load_pair, &bypass_read))
    {
        if (!bypass_read)
        {
            // On again: the fade comes back as well, or the output would stay silent.
            x->bypassed = 0;
            x->fade.rampTo(1.0f);
        }
        // Ratio, preset, decay and corner values may all have changed, in any order, so lengths
        // and coefficients are derived here in one go.
        soundboard_rebuild(x);
    }
    state_report_loaded(m, soundboard_reported,
                        (int)(sizeof soundboard_reported / sizeof *soundboard_reported));
    // The loaded width takes effect by a jump at the next block.
    x->changed = x->first = 1;
    return 0;
}

// Ends a running fade at its target, empties the lines and lets the width step at once. Parameter
// values stay.
static void soundboard_reset(t_module *m)
{
    t_soundboard *x = (t_soundboard *)m;
    x->fade.snapToTarget();
    soundboard_rebuild(x);
    x->stereo_counter = 0;
}

static void soundboard_set_sample_rate(t_module *m, int rate)
{
    // Only the rate is stored. Lengths and coefficients follow at the next rebuild, such as the
    // one in soundboard_reset.
    if (rate > 0) // every coefficient divides by it
        ((t_soundboard *)m)->sample_rate = (float)rate;
}

// Releases the parameters and the line memory; the module block itself is not freed here.
static void soundboard_destroy(t_module *m)
{
    t_soundboard *x = (t_soundboard *)m;
    destroy_members(&x->decay, &x->cutoff, &x->low_freq_cutoff, &x->diffusion, &x->size, &x->mix,
                    &x->preset, &x->stereo);
    zeroed_block_free(&x->memory);
}

static void soundboard_send_size(t_soundboard *x, int step)
{
    t_message message{};
    message.kind = MESSAGE_MIDI_INT;
    message.id = SIZE_PARAM;
    message.value.i = step;
    soundboard_set_parameter(&x->module, &message);
}

t_module *create_soundboard(const char *text)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    // All three fields have to be read, and the comparison also turns away a NaN rate. Nothing is
    // allocated yet, so returning needs no cleanup; %63s leaves room for the terminator in name.
    if (text == nullptr || text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3 ||
        !(sample_rate > 0.0f && isfinite(sample_rate)))
        return nullptr;
    t_soundboard *x = (t_soundboard *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    float **const lines[SOUNDBOARD_LINES] = {&x->lines[0], &x->lines[1], &x->lines[2],
                                             &x->lines[3]};
    // Comes before construct_members, so that a failure has just the raw block to free.
    if (!zeroed_block_init_lines(&x->memory, SOUNDBOARD_LINE_SIZE, lines, SOUNDBOARD_LINES))
    {
        free(x);
        return nullptr;
    }
    construct_members(&x->decay, &x->cutoff, &x->low_freq_cutoff, &x->diffusion, &x->size, &x->mix,
                      &x->preset, &x->stereo);
    module_init(&x->module, 1, 2);
    x->module.tick = soundboard_tick;
    x->module.process = soundboard_process;
    x->module.set_parameter = soundboard_set_parameter;
    x->module.get_parameter = soundboard_get_parameter;
    x->module.save_state = soundboard_save_state;
    x->module.load_state = soundboard_load_state;
    x->module.set_sample_rate = soundboard_set_sample_rate;
    x->module.reset = soundboard_reset;
    x->module.destroy = soundboard_destroy;
    module_set_names(&x->module, "soundboard", name);
    x->sample_rate = sample_rate;
    x->size_ratio = 1.0f;
    x->fade.settle(1.0f, parameter_math::truncToInt(0.01f * sample_rate));
    x->size.init(SIZE_PARAM, 0.0f, 1.0f, 0.33f, "size", 0);
    x->decay.init(DECAY_PARAM, 0.04f, 0.6f, 0.2f, "decay", 0);
    x->low_freq_cutoff.init(LOW_FREQ_CUTOFF_PARAM, 20.0f, 700.0f, 50.0f, "low_freq_cutoff", 0);
    x->cutoff.init(CUTOFF_PARAM, 0.05f, 0.7f, 0.25f, "cutoff", 0);
    x->diffusion.init(DIFFUSION_PARAM, -0.01f, -0.95f, -0.4f, "diffusion", 0);
    x->mix.init(MIX_PARAM, 0.0f, 1.5707964f, 0.785398f, "mix", 0);
    x->preset.init(PRESET_PARAM, 0.0f, 3.0f, 0.0f, "soundboard_preset", 0);
    x->stereo.init(STEREO_PARAM, 0.0f, 1.0f, 0.0f, "stereo", 0);
    x->dry.settle(cosf(x->mix.getValue()), 500);
    x->wet.settle(0.35f * sinf(x->mix.getValue()), 500);
    // Through the first two size steps: a new module stands at MIDI 48 and ratio 0.7.
    soundboard_send_size(x, 0);
    // The default size of 0.33 already lies in the second band, so this step alone would count as
    // no change and leave the ratio at 1. The detour through step 0 makes it a change and also
    // lays out the lines for the first time, which is why every parameter had to be initialised
    // before.
    soundboard_send_size(x, 1);
    Parameter *const order[] = {&x->decay, &x->cutoff, &x->low_freq_cutoff, &x->diffusion,
                                &x->size,  &x->mix,    &x->preset,          &x->stereo};
    for (Parameter *p : order)
        module_add_parameter(&x->module, p, 0);
    x->changed = x->first = 1;
    return &x->module;
}
