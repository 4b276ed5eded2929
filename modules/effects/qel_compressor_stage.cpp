/*
 * Computes a compressor's gain from a detector level, and builds a stereo stage with on/off and
 * dry/wet mix around that core. Parameter changes only set flags; the next block turns them into
 * ramp targets, and control ticks step the ramps and derive the factors and filter coefficients
 * that the per-sample gain reads. Peaks gathered per sample become meter levels at a slower rate:
 * segments are posted at once, levels in dB at the start of a later block. A block must therefore
 * retarget before it copies the countdown, and tick before it asks for a gain.
 */
#include "modules/effects/qel_compressor_stage.h"

#include "modular/QelGuiQueueWriter.h"
#include "modular/module.h"
#include "modules/dsp/fast_exp2.h"
#include "parameters/parameter_math.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#define QEL_METER_PERIOD 2000 // countdown between meter updates: one every 2,001 samples

// A first-order lowpass with a gain of 1 for a steady input; t is tan(pi * corner / sample rate).
// c1 folds the feedback into the output sum, as in the biquad, so b0 and a1 must be set first. t =
// 1 gives b0 = 0.5, a1 = 0 and c1 = 0.5.
t_qel_one_pole qel_one_pole_from_tan(float t)
{
    t_qel_one_pole p;
    p.b0 = t / (1.0f + t);
    p.a1 = (t - 1.0f) / (t + 1.0f);
    p.c1 = p.b0 - p.a1 * p.b0;
    return p;
}

// Wipes the whole core, so the ramp lengths and every start value that isn't 0 have to be set
// after the memset.
void qel_compressor_core_init(t_qel_compressor_core *core, t_module *owner, float sample_rate,
                              int report_offset)
{
    memset(core, 0, sizeof *core);
    core->owner = owner;
    core->sample_rate = sample_rate;
    core->report_offset = report_offset;
    for (t_qel_ramped_value &v : core->value)
        v.ramp.rampLength = QEL_RAMP_STEPS;
    core->attack = core->release = t_qel_one_pole{0.0f, 0.0f, 1.0f};
    core->rms = qel_one_pole_from_tan(tanf(314.15927f / sample_rate)); // 100 Hz
    // The envelope is a level relative to the threshold and rests at 1, meaning no gain change.
    core->envelope = 1.0f;
    core->minimum_gain = 1.0f;
    core->meter_countdown = QEL_METER_PERIOD;
    // All three flags are set so that the first block takes the parameter values without a glide
    // and the first tick derives its factors from them.
    core->changed = core->snap = core->force = 1;
}

void qel_compressor_core_mark(t_qel_compressor_core *core, bool loaded)
{
    core->changed = 1;
    // snap is never cleared here, so a plain change after a load doesn't cancel the snap.
    if (loaded)
        core->snap = 1;
}

// Clears the filter histories but keeps the ramps and meters; the flags make the next block jump
// to its targets instead of gliding.
void qel_compressor_core_reset(t_qel_compressor_core *core)
{
    core->envelope_state = core->envelope_last_a1 = 0.0f;
    core->envelope = 1.0f;
    core->rms_state = 0.0f;
    core->changed = core->snap = 1;
}

void qel_compressor_core_post(t_qel_compressor_core *core, int id, float value)
{
    t_module *m = core->owner;
    if (m->saved != 0 && m->listener != nullptr)
        m->listener->writeFloat(m, id + core->report_offset, value);
}

// Posts a meter segment only when it differs from the one held in last, so a steady level sends
// nothing.
static void post_segment(t_qel_compressor_core *core, int id, int32_t segment, int32_t *last)
{
    if (segment == *last)
        return;
    *last = segment;
    t_module *m = core->owner;
    if (m->saved != 0 && m->listener != nullptr)
        m->listener->writeInt(m, id + core->report_offset, segment);
}

void qel_compressor_core_post_levels(t_qel_compressor_core *core)
{
    static const int ids[3] = {QEL_COMP_INPUT_DB, QEL_COMP_REDUCTION_DB, QEL_COMP_OUTPUT_DB};
    // The comparison is with the last posted level, not the last measured one, so a slow drift is
    // still sent: after -10.0 is posted, -10.2 is held back and -10.4 goes out.
    for (int i = 0; i < 3; ++i)
        // A silent input stays at minus infinity: the difference is no number and posts nothing.
        if (fabsf(core->level_db[i] - core->posted_db[i]) > 0.3f)
        {
            core->posted_db[i] = core->level_db[i];
            qel_compressor_core_post(core, ids[i], core->level_db[i]);
        }
}

void qel_compressor_core_retarget(t_qel_compressor_core *core, const float targets[QEL_COMP_VALUES],
                                  int rms_on, int soft_knee_on)
{
    const bool snap = core->snap != 0;
    core->rms_on = rms_on;
    core->soft_knee_on = soft_knee_on;
    for (int v = 0; v < QEL_COMP_VALUES; ++v)
        qel_ramped_retarget(&core->value[v], targets[v], snap);
    // Makes the next sample run a control tick. Callers that keep the countdown in a local
    // variable must load it after this call.
    if (snap)
        core->countdown = 0;
    core->changed = core->snap = 0;
}

// Decibels to an amplitude factor: 20 dB gives 10, -6 dB gives about 0.5.
static float db_factor(float db)
{
    return parameter_math::toFloat(pow(10.0, 0.05 * (double)db));
}

// Steps every ramp, then recomputes a factor only if its value moved, which keeps the pow and tanf
// calls out of the sample loop. The ratio has no derived factor: the gain computer reads its
// ramped value directly.
void qel_compressor_core_tick(t_qel_compressor_core *core)
{
    const bool force = core->force != 0;
    bool moved[QEL_COMP_VALUES];
    for (int v = 0; v < QEL_COMP_VALUES; ++v)
        moved[v] = qel_ramped_tick(&core->value[v], force);
    const bool rms_moved = force || core->rms_on != core->rms_on_used;
    core->rms_on_used = core->rms_on;
    core->soft_knee_on_used = core->soft_knee_on;
    // The RMS filter isn't run while it is off, so its state is stale when it is switched on and
    // has to start from 0.
    if (rms_moved && core->rms_on_used == 1)
        core->rms_state = 0.0f;
    core->force = 0;
    const float rate = core->sample_rate;
    if (moved[QEL_COMP_SIDE_CHAIN_GAIN])
        core->side_chain_factor = db_factor(core->value[QEL_COMP_SIDE_CHAIN_GAIN].used);
    // The negated threshold gives a reciprocal, so the sample loop multiplies instead of dividing:
    // 12 dB gives 0.251, and a level of 3.98 becomes 1.0.
    if (moved[QEL_COMP_THRESHOLD])
        core->inverse_threshold = db_factor(-core->value[QEL_COMP_THRESHOLD].used);
    // 141.37167 is 45 pi, so the argument is pi * corner / sample rate. An attack of 1 puts the
    // corner at 45 Hz, 0.1 puts it at 450 Hz.
    if (moved[QEL_COMP_ATTACK]) // corner 45 / attack Hz
        core->attack =
            qel_one_pole_from_tan(tanf(141.37167f / (core->value[QEL_COMP_ATTACK].used * rate)));
    if (moved[QEL_COMP_RELEASE]) // corner 216 / release Hz
        core->release =
            qel_one_pole_from_tan(tanf(678.58405f / (core->value[QEL_COMP_RELEASE].used * rate)));
    if (moved[QEL_COMP_OUTPUT_GAIN])
        core->output_factor = db_factor(core->value[QEL_COMP_OUTPUT_GAIN].used);
}

// Returns the gain for one sample: side-chain gain, optional RMS, level relative to the threshold,
// knee, envelope, then the ratio. It advances the filter states, so it must be called exactly once
// per processed sample. The envelope uses the attack set while the level is above it and the
// release set otherwise.
float qel_compressor_core_gain(t_qel_compressor_core *core, float detector)
{
    float d = fabsf(core->side_chain_factor * detector);
    // A detector that is no number (or beyond any level) would stay in the envelope for good.
    if (!(d <= 1e30f))
        d = d == d ? 1e30f : 0.0f;
    if (core->rms_on_used == 1)
    {
        // The mean of the squares, then its root. The output is taken from the old state, so the
        // state must be updated after it.
        const float q = d * d;
        d = sqrtf(core->rms.c1 * core->rms_state + core->rms.b0 * q);
        core->rms_state = q - core->rms.a1 * core->rms_state;
    }
    // The input peak is taken after the side-chain gain and RMS, so the meter shows what is
    // compared with the threshold.
    if (d > core->input_peak)
        core->input_peak = d;
    float r = d * core->inverse_threshold;
    if (core->soft_knee_on_used == 1)
    {
        // The soft knee bends the level between 0.2 and 1.8 times the threshold: r = 1.0 gives u =
        // 0.5 and becomes 1.2, and at 1.8 u is 1 and the curve meets the unchanged level. At 0.2
        // and below it rests at 1.
        if (r <= 0.2f)
            r = 1.0f;
        else if (r < 1.8f)
        {
            const float u = (r - 0.2f) * 0.62500006f;
            r = 1.0f + 0.79999995f * (u * u);
        }
    }
    else if (r < 1.0f)
        r = 1.0f;
    // The state is rescaled when the coefficient set changes, so the output stays continuous.
    const t_qel_one_pole &p = r > core->envelope ? core->attack : core->release;
    // A settled state equals r / (1 + a1). With r = 2 and a1 = -0.9 it is 20; changing to a1 =
    // -0.99 scales it by 0.1 / 0.01 to 200, the settled state of the new set for the same envelope
    // of 2.
    const float s = core->envelope_state * (core->envelope_last_a1 + 1.0f) / (p.a1 + 1.0f);
    core->envelope = p.b0 * r + p.c1 * s;
    core->envelope_state = r - p.a1 * s;
    core->envelope_last_a1 = p.a1;
    float g = 1.0f;
    // With a ratio of 4, an envelope of 4 (12 dB over) gives 4 to the power -0.75 = 0.354, or -9
    // dB, which leaves 3 dB over. A ratio of 1 makes the exponent 0 and the gain 1.
    if (core->envelope > 1.0f)
        g = (float)pow((double)core->envelope,
                       1.0 / (double)core->value[QEL_COMP_RATIO].used - 1.0);
    if (g < core->minimum_gain)
        core->minimum_gain = g;
    return g;
}

// A level in dB to one of the 12 meter segments; minus infinity (a silent input) is segment 0.
static int32_t segment(float position)
{
    return (int32_t)qel_clamp(position, 0.0f, 11.0f);
}

// Turns the peaks gathered since the last update into levels and segments. The levels are only
// stored here; the post at block start sends them.
static void meter_update(t_qel_compressor_core *core)
{
    const float input_db = 20.0f * log10f(core->input_peak);
    const float reduction_db = -20.0f * log10f(core->minimum_gain);
    const float output_db = 20.0f * log10f(core->output_peak);
    core->level_db[0] = input_db;
    core->level_db[1] = reduction_db;
    core->level_db[2] = output_db;
    // Three dB per segment with 0 dB at segment 7: -3 dB gives 6, and 12 dB or more gives 11.
    post_segment(core, QEL_COMP_INPUT_SEGMENT, segment(input_db * 0.33333334f + 7.0f),
                 &core->input_segment);
    // Two dB per segment starting at 1: no reduction gives 1, and 6 dB gives 4.
    int32_t reduction = segment(reduction_db * 0.5f + 1.0f);
    // Below 2 dB of reduction the first segment lights only at or above the threshold.
    if (reduction == 1 && !(input_db >= core->value[QEL_COMP_THRESHOLD].used))
        reduction = 0;
    post_segment(core, QEL_COMP_REDUCTION_SEGMENT, reduction, &core->reduction_segment);
    post_segment(core, QEL_COMP_OUTPUT_SEGMENT, segment(output_db * 0.33333334f + 7.0f),
                 &core->output_segment);
    // Starts a new measuring window; without this the peaks could only grow.
    core->input_peak = core->output_peak = 0.0f;
    core->minimum_gain = 1.0f;
}

void qel_compressor_core_count_meter(t_qel_compressor_core *core)
{
    if (core->meter_countdown <= 0)
    {
        meter_update(core);
        core->meter_countdown = QEL_METER_PERIOD;
    }
    else
        --core->meter_countdown;
}

// Joins the prefix and the name, so that several stages in one module can have distinct parameter
// names; a result longer than 63 characters is cut off.
template <typename P>
static void init_named(P *p, int id, const char *prefix, const char *name, float minimum,
                       float maximum, float value)
{
    char full[64];
    snprintf(full, sizeof full, "%s%s", prefix, name);
    p->init(id, minimum, maximum, value, full, 1);
}

// The offset shifts both the parameter ids and the posted meter ids, while the on/off id is given
// whole because it isn't part of that numbering.
void qel_compressor_stage_init(t_qel_compressor_stage *stage, t_module *owner, float sample_rate,
                               int id_offset, int on_off_id, const char *prefix)
{
    qel_compressor_core_init(&stage->core, owner, sample_rate, id_offset);
    init_named(&stage->side_chain_gain, 10 + id_offset, prefix, "side_chain_gain", -20.0f, 20.0f,
               0.0f);
    init_named(&stage->threshold, 11 + id_offset, prefix, "threshold", -12.0f, 12.0f, 0.0f);
    init_named(&stage->ratio, 12 + id_offset, prefix, "ratio", 1.0f, 16.0f, 1.0f);
    init_named(&stage->attack, 13 + id_offset, prefix, "attack", 0.1f, 200.0f, 1.0f);
    init_named(&stage->release, 14 + id_offset, prefix, "release", 1.0f, 2000.0f, 100.0f);
    init_named(&stage->output_gain, 30 + id_offset, prefix, "output_gain", -20.0f, 20.0f, 0.0f);
    init_named(&stage->rms_on, 22 + id_offset, prefix, "rms_on", 0.0f, 1.0f, 0.0f);
    init_named(&stage->soft_knee_on, 24 + id_offset, prefix, "soft_knee_on", 0.0f, 1.0f, 0.0f);
    char name[64];
    snprintf(name, sizeof name, "%smix", prefix);
    // The mix advances once per frame in stage_mix, so its length is counted in samples: 10 ms, or
    // 480 at 48,000 Hz.
    stage->mix.init(32 + id_offset, 0.0f, 1.0f, 1.0f,
                    parameter_math::truncToInt(sample_rate * 0.01f), name, 0);
    init_named(&stage->on_off, on_off_id, prefix, "on_off", 0.0f, 1.0f, 1.0f);
    // The switch ramp starts settled at the parameter's own value, so a new stage doesn't fade in.
    stage->on_off_value.ramp.current = stage->on_off_value.ramp.target =
        stage->on_off.value.getValue();
    stage->on_off_value.ramp.remaining = 0;
    stage->on_off_value.ramp.rampLength = QEL_RAMP_STEPS;
    stage->output_level.init(sample_rate, 0.01f);
}

void qel_compressor_stage_parameters(t_qel_compressor_stage *stage,
                                     Parameter *out[QEL_COMP_STAGE_PARAMETERS])
{
    Parameter *order[QEL_COMP_STAGE_PARAMETERS] = {
        &stage->side_chain_gain, &stage->threshold,    &stage->ratio,
        &stage->attack,          &stage->release,      &stage->output_gain,
        &stage->rms_on,          &stage->soft_knee_on, &stage->mix,
        &stage->on_off};
    // Only pointers are copied: the parameters stay inside the stage, which must outlive them and
    // must not be moved.
    memcpy(out, order, sizeof order);
}

// The value with its auto-modulation, held to the parameter's bounds. A linear parameter adds the
// modulation; an exponential one is multiplied by 2 to its power, so a ratio of 2 with modulation
// 1 becomes 4, and 12 is held at 16.
template <typename P>
static float effective(const P &p, bool exponential)
{
    const float m = p.autoModulator.getValue();
    const float v = exponential ? p.value.value * fast_exp2(m) : p.value.value + m;
    return qel_clamp(v, p.getLowerBound(), p.getUpperBound());
}

static void stage_retarget(t_qel_compressor_stage *stage)
{
    const float targets[QEL_COMP_VALUES] = {effective(stage->side_chain_gain, false),
                                            effective(stage->threshold, false),
                                            effective(stage->ratio, true),
                                            effective(stage->attack, true),
                                            effective(stage->release, true),
                                            effective(stage->output_gain, false)};
    // The switch has to be retargeted first, because the core's retarget clears the snap flag that
    // is read here.
    qel_ramped_retarget(&stage->on_off_value, stage->on_off.value.getValue(),
                        stage->core.snap != 0);
    qel_compressor_core_retarget(&stage->core, targets, stage->rms_on.value.value,
                                 stage->soft_knee_on.value.value);
}

// The dry/wet mix, after the block, with its auto-modulator; both ramp once per frame.
static void stage_mix(t_qel_compressor_stage *stage, int n, const float *audio_l,
                      const float *audio_r, float *out_l, float *out_r)
{
    t_smooth_var &mix = stage->mix.value;
    t_smooth_var &modulator = stage->mix.autoModulator.ramp;
    // Fully wet and with no ramp running, the output already holds the result. While either ramp
    // runs the loop must go on, since it is what steps them.
    if (mix.remaining <= 0 && modulator.remaining <= 0 &&
        qel_clamp(mix.current + modulator.current, 0.0f, 1.0f) == 1.0f)
        return;
    for (int i = 0; i < n; ++i)
    {
        // The dry signal is read from the audio buffers after the outputs were written, so the
        // outputs must not share memory with them.
        const float f = qel_clamp(mix.current + modulator.current, 0.0f, 1.0f);
        out_l[i] = f * out_l[i] + (1.0f - f) * audio_l[i];
        out_r[i] = f * out_r[i] + (1.0f - f) * audio_r[i];
        mix.step();
        modulator.step();
    }
}

// Run when the switch ramp arrives at 0. It clears the filter histories, so that switching on
// later doesn't resume an old envelope.
static void switch_off(t_qel_compressor_stage *stage)
{
    t_qel_compressor_core *core = &stage->core;
    core->envelope_state = core->envelope_last_a1 = 0.0f;
    core->rms_state = 0.0f;
    static const int ids[3] = {QEL_COMP_INPUT_DB, QEL_COMP_REDUCTION_DB, QEL_COMP_OUTPUT_DB};
    static const float off[3] = {-100000.0f, 0.0f, -100000.0f};
    for (int i = 0; i < 3; ++i)
    {
        // Recording the sent values makes the next level comparison start from what the listener
        // was told.
        core->posted_db[i] = off[i];
        qel_compressor_core_post(core, ids[i], off[i]);
    }
}

// Compresses two channels with a single gain. The switch ramp crossfades each sample between input
// and compressed signal, and the dry/wet mix runs over the finished block.
void qel_eq_comp_compress(t_qel_compressor_stage *stage, int n, const float *audio_l,
                          const float *audio_r, const float *detector_l, const float *detector_r,
                          float *out_l, float *out_r)
{
    t_qel_compressor_core *core = &stage->core;
    // While off, the core still holds its last measured levels; posting them would overwrite the
    // values sent by switch_off.
    if (stage->on_off_value.ramp.current > 0.0f)
        qel_compressor_core_post_levels(core);
    if (core->changed != 0)
        stage_retarget(stage);
    // Taken after the retarget, which may have set it to 0 for a snap.
    int countdown = core->countdown;
    for (int i = 0; i < n; ++i)
    {
        if (countdown <= 0)
        {
            countdown = QEL_CONTROL_PERIOD;
            // Saved before the core's tick, which clears the flag that the switch ramp needs as
            // well.
            const bool force = core->force != 0;
            qel_compressor_core_tick(core);
            if (qel_ramped_tick(&stage->on_off_value, force) &&
                stage->on_off_value.ramp.current == 0.0f)
                switch_off(stage);
        }
        else
            --countdown;
        const float k = stage->on_off_value.used;
        // When off, the detector, envelope and meters stand still, but the control ticks above go
        // on, so the ramp can bring the stage back.
        if (k == 0.0f)
        {
            out_l[i] = audio_l[i];
            out_r[i] = audio_r[i];
            continue;
        }
        const float dl = detector_l[i] * 10.0f;
        const float dr = detector_r[i] * 10.0f;
        // The louder channel drives both, so the stereo balance doesn't shift. Its sign doesn't
        // matter, because the core takes the absolute value.
        const float g = qel_compressor_core_gain(core, fabsf(dl) > fabsf(dr) ? dl : dr);
        const float l = audio_l[i] * 10.0f * core->output_factor * g;
        const float r = audio_r[i] * 10.0f * core->output_factor * g;
        float yl = l * 0.1f;
        float yr = r * 0.1f;
        // With k = 0.25 the output is a quarter compressed signal and three quarters input.
        if (k != 1.0f)
        {
            yl = yl * k + audio_l[i] * (1.0f - k);
            yr = yr * k + audio_r[i] * (1.0f - k);
        }
        out_l[i] = yl;
        out_r[i] = yr;
        float level;
        // The output meter follows the louder channel before the switch crossfade and the mix, so
        // it shows the compressor's own output.
        if (core->rms_on_used == 1)
            level = sqrtf(stage->output_level.step(fabsf(l) > fabsf(r) ? l : r));
        else
            level = fmaxf(fabsf(l), fabsf(r));
        if (level > core->output_peak)
            core->output_peak = level;
        qel_compressor_core_count_meter(core);
    }
    core->countdown = countdown;
    stage_mix(stage, n, audio_l, audio_r, out_l, out_r);
}
