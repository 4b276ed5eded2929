// The QEL compressor stage: a feed-forward compressor with a separate detector, peak or RMS
// detection, hard or soft knee, attack and release smoothing that switch without a step, output
// gain and level meters posted to the owner's listener. The core (ramps, coefficients, envelope,
// meters) is shared by the stereo stage (modulated parameters, on/off blend, dry/wet mix) and the
// plain mono compressor.
#pragma once

#include "modular/RmsDetector.h"
#include "modules/effects/qel_ramped_value.h"
#include "parameters/ModulatableParameter.h"
#include "parameters/Parameter_T.h"
#include "parameters/SmoothParameter_T.h"

#include <stdint.h>

struct t_module;

// The ramped values, in the order a control tick steps them.
enum
{
    QEL_COMP_SIDE_CHAIN_GAIN,
    QEL_COMP_THRESHOLD,
    QEL_COMP_RATIO,
    QEL_COMP_ATTACK,
    QEL_COMP_RELEASE,
    QEL_COMP_OUTPUT_GAIN,
    QEL_COMP_VALUES
};

// Ids the meters post under, before the owner's offset (200 in the channel strip).
enum
{
    QEL_COMP_INPUT_SEGMENT = 15,
    QEL_COMP_REDUCTION_SEGMENT = 20,
    QEL_COMP_OUTPUT_SEGMENT = 31,
    QEL_COMP_INPUT_DB = 40,
    QEL_COMP_REDUCTION_DB = 42,
    QEL_COMP_OUTPUT_DB = 44
};

// A bilinear one-pole low-pass: b0 = t / (1 + t), a1 = (t - 1) / (t + 1), c1 = b0 - a1 b0.
typedef struct t_qel_one_pole
{
    float c1, a1, b0;
} t_qel_one_pole;

t_qel_one_pole qel_one_pole_from_tan(float t);

typedef struct t_qel_compressor_core
{
    t_module *owner; // its listener receives the meters
    float sample_rate;
    int report_offset;
    t_qel_ramped_value value[QEL_COMP_VALUES];
    int32_t rms_on, rms_on_used;
    int32_t soft_knee_on, soft_knee_on_used;
    float side_chain_factor, inverse_threshold, output_factor;
    t_qel_one_pole attack, release, rms;
    float envelope_state, envelope_last_a1, envelope; // envelope 1: no reduction
    float rms_state;
    float input_peak, minimum_gain, output_peak;
    int32_t input_segment, reduction_segment, output_segment; // last posted
    int32_t meter_countdown;
    float level_db[3];  // input, reduction, output at the last meter update
    float posted_db[3]; // the values last posted
    uint8_t changed, snap, force;
    int32_t countdown;
} t_qel_compressor_core;

void qel_compressor_core_init(t_qel_compressor_core *core, t_module *owner, float sample_rate,
                              int report_offset);
// Marks the core changed (and snapping when loaded from state text).
void qel_compressor_core_mark(t_qel_compressor_core *core, bool loaded);
// Envelope and RMS detector cleared, envelope 1, next block snaps.
void qel_compressor_core_reset(t_qel_compressor_core *core);
// Block start: posts each dB meter that moved by more than 0.3 since it was last posted.
void qel_compressor_core_post_levels(t_qel_compressor_core *core);
// Block start: new targets for the six values (glide or snap); the switches as given.
void qel_compressor_core_retarget(t_qel_compressor_core *core, const float targets[QEL_COMP_VALUES],
                                  int rms_on, int soft_knee_on);
// A control tick: steps the six ramps and recomputes what changed. `force` is cleared.
void qel_compressor_core_tick(t_qel_compressor_core *core);
// One detector sample (already scaled by 10) to the gain to apply.
float qel_compressor_core_gain(t_qel_compressor_core *core, float detector);
// Counts one processed sample; every 2,001 the segments are worked out and posted on change.
void qel_compressor_core_count_meter(t_qel_compressor_core *core);
void qel_compressor_core_post(t_qel_compressor_core *core, int id, float value);

typedef ModulatableParameter<Parameter_T<LinearDriver, ParameterFloatValue>> t_qel_comp_linear;
typedef ModulatableParameter<Parameter_T<ExponentialDriver, ParameterFloatValue>>
    t_qel_comp_exponential;
typedef Parameter_T<LinearDriver, ParameterIntValue> t_qel_comp_switch;
typedef ModulatableParameter<SmoothParameter_T<LinearDriver>> t_qel_comp_mix;

#define QEL_COMP_STAGE_PARAMETERS 10

struct t_qel_compressor_stage
{
    t_qel_compressor_core core;
    t_qel_comp_linear side_chain_gain; // dB
    t_qel_comp_linear threshold;       // dB
    t_qel_comp_exponential ratio;
    t_qel_comp_exponential attack;  // corner 45 / attack Hz
    t_qel_comp_exponential release; // corner 216 / release Hz
    t_qel_comp_linear output_gain;  // dB
    t_qel_comp_switch rms_on;
    t_qel_comp_switch soft_knee_on;
    t_qel_comp_mix mix;
    t_qel_comp_switch on_off;
    t_qel_ramped_value on_off_value;
    RmsDetector output_level;
};

// Parameters with the compressors' ids plus `id_offset` and names behind `prefix`; on/off under
// its own id. Sets changed, snap and force.
void qel_compressor_stage_init(t_qel_compressor_stage *stage, t_module *owner, float sample_rate,
                               int id_offset, int on_off_id, const char *prefix);
void qel_compressor_stage_parameters(t_qel_compressor_stage *stage,
                                     Parameter *out[QEL_COMP_STAGE_PARAMETERS]);
// n frames (at most 512) of audio compressed by the detector's level; audio and detector may be
// the same buffers, outputs may be the caller's scratch.
void qel_eq_comp_compress(t_qel_compressor_stage *stage, int n, const float *audio_l,
                          const float *audio_r, const float *detector_l, const float *detector_r,
                          float *out_l, float *out_r);
