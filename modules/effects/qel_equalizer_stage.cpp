/*
 * Filters one or two channels through a chain of biquad sections and blends the result with the
 * dry input. A parameter change only sets flags through qel_equalizer_stage_mark; the next block
 * turns the parameters and their modulators into ramp targets. While samples run, a control tick
 * at a fixed spacing steps the ramps and redesigns the sections whose values moved. The flags
 * `changed`, `snap` and `force` carry requests from the parameter side to the audio side, and the
 * stage has to be initialised before any other call.
 */
#include "modules/effects/qel_equalizer_stage.h"

#include "modules/dsp/fast_exp2.h"

#include <stdio.h>
#include <string.h>

// Ids before the owner's offset. Callers of qel_equalizer_stage_mark subtract that offset first:
// with an offset of 100, id 107 arrives as 7.
enum
{
    LOWPASS_ON_PARAM = 7,
    HIGHPASS_ON_PARAM = 60
};

// The banded values: which section each gain belongs to.
static const int gain_section[4] = {QEL_EQ_LOW_SHELF, QEL_EQ_HIGH_SHELF, QEL_EQ_MID1, QEL_EQ_MID2};
// Indexed by section number, as are frequency_rows and q_rows, so a change in section order has to
// be made in all three.
static const int section_design[QEL_EQ_SECTIONS] = {QEL_BAND_LOWPASS,    QEL_BAND_LOW_SHELF,
                                                    QEL_BAND_HIGH_SHELF, QEL_BAND_PEAK,
                                                    QEL_BAND_PEAK,       QEL_BAND_HIGHPASS};

// One parameter's id and name before offset and prefix, its range, and in `value` its default.
struct t_band_parameter_row
{
    int id;
    const char *name;
    float minimum, maximum, value;
};

static const t_band_parameter_row frequency_rows[QEL_EQ_SECTIONS] = {
    {8, "lowpass_freq", 40.0f, 400.0f, 80.0f},
    {14, "low_freq", 40.0f, 400.0f, 80.0f},
    {44, "high_freq", 4000.0f, 18000.0f, 12000.0f},
    {22, "mid1_freq", 100.0f, 10000.0f, 1000.0f},
    {32, "mid2_freq", 100.0f, 10000.0f, 1000.0f},
    {61, "highpass_freq", 10000.0f, 200000.0f, 20000.0f}};
static const t_band_parameter_row q_rows[QEL_EQ_SECTIONS] = {
    {9, "lowpass_Q", 0.175f, 5.0f, 0.7f}, {15, "low_Q", 0.175f, 2.8f, 0.7f},
    {45, "high_Q", 0.175f, 2.8f, 0.7f},   {24, "mid1_Q", 0.175f, 2.8f, 0.7f},
    {34, "mid2_Q", 0.175f, 2.8f, 0.7f},   {62, "highpass_Q", 0.175f, 5.0f, 0.7f}};
// Indexed by band, not by section: the order is that of gain_section, band_gain and gain_value.
static const t_band_parameter_row gain_rows[4] = {{10, "low_gain", -15.0f, 15.0f, 0.0f},
                                                  {40, "high_gain", -15.0f, 15.0f, 0.0f},
                                                  {20, "mid1_gain", -15.0f, 15.0f, 0.0f},
                                                  {30, "mid2_gain", -15.0f, 15.0f, 0.0f}};

// A template so that parameter types with the same init signature can share the tables. Prefix
// "eq_" and offset 100 turn the low_freq row into "eq_low_freq" with id 114.
template <typename P>
static void init_row(P *p, const t_band_parameter_row &row, int id_offset, const char *prefix)
{
    char name[64];
    snprintf(name, sizeof name, "%s%s", prefix, row.name);
    p->init(row.id + id_offset, row.minimum, row.maximum, row.value, name, 1);
}

static void init_switch(DirectParameter *p, int id, const char *prefix, const char *name)
{
    p->index = id;
    p->name = std::string(prefix) + name;
    p->value = 0.0f;
    p->minimum = 0.0f;
    p->maximum = 1.0f;
}

void qel_equalizer_stage_init(t_qel_equalizer_stage *stage, float sample_rate, int channels,
                              int id_offset, int on_off_id, const char *prefix)
{
    stage->sample_rate = sample_rate;
    stage->channels = channels;
    init_switch(&stage->lowpass_on, LOWPASS_ON_PARAM + id_offset, prefix, "lowpass_on");
    init_switch(&stage->highpass_on, HIGHPASS_ON_PARAM + id_offset, prefix, "highpass_on");
    for (int s = 0; s < QEL_EQ_SECTIONS; ++s)
    {
        init_row(&stage->frequency[s], frequency_rows[s], id_offset, prefix);
        init_row(&stage->q[s], q_rows[s], id_offset, prefix);
    }
    for (int g = 0; g < 4; ++g)
        init_row(&stage->band_gain[g], gain_rows[g], id_offset, prefix);
    char name[64];
    // on_off_id is used as given, without id_offset.
    snprintf(name, sizeof name, "%son_off", prefix);
    stage->on_off.init(on_off_id, 0.0f, 1.0f, 1.0f, name, 1);
    // A plain factor, not dB: it multiplies the filtered signal, so the default 1 leaves the level
    // alone.
    snprintf(name, sizeof name, "%sgain", prefix);
    stage->gain.init(53 + id_offset, 0.0f, 10.0f, 1.0f, name, 1);
    memset(stage->history, 0, sizeof stage->history);
    // The first block thus reads its targets, jumps to them instead of gliding, and designs all
    // sections before filtering.
    stage->changed = stage->snap = stage->force = 1;
    stage->countdown = 0;
}

void qel_equalizer_stage_parameters(t_qel_equalizer_stage *stage,
                                    Parameter *out[QEL_EQ_STAGE_PARAMETERS])
{
    // qel_equalizer.cpp inserts its own switches before the final two entries, so on_off and gain
    // have to stay last. The pointers lead into the stage, which must therefore stay in place
    // while they are in use.
    Parameter *order[QEL_EQ_STAGE_PARAMETERS] = {&stage->lowpass_on,
                                                 &stage->frequency[QEL_EQ_LOWPASS],
                                                 &stage->q[QEL_EQ_LOWPASS],
                                                 &stage->band_gain[0],
                                                 &stage->frequency[QEL_EQ_LOW_SHELF],
                                                 &stage->q[QEL_EQ_LOW_SHELF],
                                                 &stage->band_gain[1],
                                                 &stage->frequency[QEL_EQ_HIGH_SHELF],
                                                 &stage->q[QEL_EQ_HIGH_SHELF],
                                                 &stage->band_gain[2],
                                                 &stage->frequency[QEL_EQ_MID1],
                                                 &stage->q[QEL_EQ_MID1],
                                                 &stage->band_gain[3],
                                                 &stage->frequency[QEL_EQ_MID2],
                                                 &stage->q[QEL_EQ_MID2],
                                                 &stage->highpass_on,
                                                 &stage->frequency[QEL_EQ_HIGHPASS],
                                                 &stage->q[QEL_EQ_HIGHPASS],
                                                 &stage->on_off,
                                                 &stage->gain};
    memcpy(out, order, sizeof order);
}

static void clear_section(t_qel_equalizer_stage *stage, int s)
{
    memset(stage->history[s], 0, sizeof stage->history[s]);
}

// A section that is switched off is skipped and its history goes stale, so toggling its switch
// clears it. `snap` is only ever set here, so a later ordinary change cannot cancel a pending
// load.
void qel_equalizer_stage_mark(t_qel_equalizer_stage *stage, int own_id, bool loaded)
{
    stage->changed = 1;
    if (loaded)
        stage->snap = 1;
    if (own_id == LOWPASS_ON_PARAM)
        clear_section(stage, QEL_EQ_LOWPASS);
    else if (own_id == HIGHPASS_ON_PARAM)
        clear_section(stage, QEL_EQ_HIGHPASS);
}

// The section coefficients are kept; only the signal memory goes.
void qel_equalizer_stage_reset(t_qel_equalizer_stage *stage)
{
    memset(stage->history, 0, sizeof stage->history);
    stage->changed = stage->snap = 1;
}

// Modulation in octaves: a modulator at 1 turns 1000 into about 2000, at -1 into about 500.
static float modulated(const t_qel_mod_exponential &p)
{
    return p.value.value * fast_exp2(p.autoModulator.getValue());
}

// Modulation in the parameter's own unit: 3 with a modulator at -1.5 gives 1.5.
static float modulated(const t_qel_mod_linear &p)
{
    return p.value.value + p.autoModulator.getValue();
}

// New targets from the parameters and their auto-modulators. A glide may take Q up to 150, but
// not down to 0, where alpha and so every coefficient would be no number.
static void retarget(t_qel_equalizer_stage *stage)
{
    const bool snap = stage->snap != 0;
    // Keeps corners below half the sample rate, which the tables alone do not: at 48000 Hz a
    // highpass_freq of 200000 is cut to 23520.
    const float top = 0.49f * stage->sample_rate;
    // Snapped values get the tighter range. A Q of 5 with its modulator at 2 asks for 20: a glide
    // heads for 20, a snap lands on 10.
    const float q_low = snap ? 0.175f : 0.01f;
    const float q_high = snap ? 10.0f : 150.0f;
    for (int s = 0; s < QEL_EQ_SECTIONS; ++s)
    {
        qel_ramped_retarget(&stage->frequency_value[s],
                            qel_clamp(modulated(stage->frequency[s]), 1.0f, top), snap);
        qel_ramped_retarget(&stage->q_value[s], qel_clamp(modulated(stage->q[s]), q_low, q_high),
                            snap);
    }
    // Modulation may exceed the parameter's own 15 dB, but only up to 20: 15 plus 8 becomes 20.
    for (int g = 0; g < 4; ++g)
        qel_ramped_retarget(&stage->gain_value[g],
                            qel_clamp(modulated(stage->band_gain[g]), -20.0f, 20.0f), snap);
    qel_ramped_retarget(&stage->on_off_value, stage->on_off.value.getValue(), snap);
    qel_ramped_retarget(&stage->output_gain_value, qel_clamp(modulated(stage->gain), 0.0f, 10.0f),
                        snap);
    // Makes the first sample of this block run a control tick, so the snapped values apply at
    // once.
    if (snap)
        stage->countdown = 0;
    // `force` is left set, because control_tick is what consumes it.
    stage->changed = stage->snap = 0;
}

static void control_tick(t_qel_equalizer_stage *stage, float omega_per_hz)
{
    const bool force = stage->force != 0;
    bool redesign[QEL_EQ_SECTIONS];
    for (int s = 0; s < QEL_EQ_SECTIONS; ++s)
    {
        // Both ramps are stepped before the results are combined; calling them inside the || would
        // leave Q unstepped whenever the frequency moved.
        const bool f = qel_ramped_tick(&stage->frequency_value[s], force);
        const bool q = qel_ramped_tick(&stage->q_value[s], force);
        redesign[s] = f || q;
    }
    for (int g = 0; g < 4; ++g)
        if (qel_ramped_tick(&stage->gain_value[g], force))
            redesign[gain_section[g]] = true;
    qel_ramped_tick(&stage->on_off_value, force);
    qel_ramped_tick(&stage->output_gain_value, force);
    // Cleared only after every ramp has seen it.
    stage->force = 0;
    for (int s = 0; s < QEL_EQ_SECTIONS; ++s)
    {
        if (!redesign[s])
            continue;
        // Stays 0 for the lowpass and highpass sections, which have no entry in gain_section.
        float gain = 0.0f;
        for (int g = 0; g < 4; ++g)
            if (gain_section[g] == s)
                gain = stage->gain_value[g].used;
        qel_biquad_design(&stage->section[s], section_design[s], gain,
                          stage->frequency_value[s].used, stage->q_value[s].used, omega_per_hz);
    }
    // Fully off: the filters restart from silence when switched on again.
    if (stage->on_off_value.ramp.current == 0.0f)
        memset(stage->history, 0, sizeof stage->history);
}

// C is the channel count. With 1, the second pointers are never touched and may be null.
template <int C>
static void equalize(t_qel_equalizer_stage *stage, int n, const float *const in[2],
                     float *const out[2])
{
    const float omega_per_hz = 6.2831855f / stage->sample_rate;
    // The filter switches act only at exactly 1.
    const bool lowpass = stage->lowpass_on.value == 1.0f;
    const bool highpass = stage->highpass_on.value == 1.0f;
    // The order in the signal path, which differs from the section numbering: both mids come
    // before the high shelf.
    static const int order[4] = {QEL_EQ_LOW_SHELF, QEL_EQ_MID1, QEL_EQ_MID2, QEL_EQ_HIGH_SHELF};
    int countdown = stage->countdown;
    for (int i = 0; i < n; ++i)
    {
        // The countdown carries over between blocks, so tick spacing does not depend on block
        // size. The tick's own sample does not count down, so ticks lie QEL_CONTROL_PERIOD + 1
        // samples apart: a period of 4 would tick at samples 0, 5 and 10.
        if (countdown <= 0)
        {
            control_tick(stage, omega_per_hz);
            countdown = QEL_CONTROL_PERIOD;
        }
        else
            --countdown;
        const float k = stage->on_off_value.used;
        const float g = stage->output_gain_value.used;
        for (int c = 0; c < C; ++c)
        {
            // Read before the output is written, so a channel can be processed in place.
            const float x = in[c][i];
            // Fully off copies the input unchanged and skips the filters.
            if (k == 0.0f)
            {
                out[c][i] = x;
                continue;
            }
            float y = x;
            if (lowpass)
                y = qel_biquad_tick(&stage->section[QEL_EQ_LOWPASS], y,
                                    stage->history[QEL_EQ_LOWPASS][c]);
            for (int s : order)
                y = qel_biquad_tick(&stage->section[s], y, stage->history[s][c]);
            if (highpass)
                y = qel_biquad_tick(&stage->section[QEL_EQ_HIGHPASS], y,
                                    stage->history[QEL_EQ_HIGHPASS][c]);
            // The output gain scales only the filtered part, so switching off also fades the gain
            // out. With x 1, y 0.8, k 0.25 and g 2 the result is 0.75 + 0.4 = 1.15.
            out[c][i] = (1.0f - k) * x + y * k * g;
        }
    }
    stage->countdown = countdown;
}

void qel_eq_comp_equalize(t_qel_equalizer_stage *stage, int n, const float *in_l, const float *in_r,
                          float *out_l, float *out_r)
{
    // Parameters and modulators are read at most once per block, and only after a mark or reset;
    // between those the ramps keep moving towards the old targets.
    if (stage->changed != 0)
        retarget(stage);
    const float *const in[2] = {in_l, in_r};
    float *const out[2] = {out_l, out_r};
    if (stage->channels == 2)
        equalize<2>(stage, n, in, out);
    else
        equalize<1>(stage, n, in, out);
}
