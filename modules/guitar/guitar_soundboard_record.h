// The guitar body record both soundboard types share: four delay lines closed by loss filters
// and mixed into each other (the plate, summed through a high-pass), two damped resonators (the
// body), the parameters and the decay rates derived from them. What sets the two types apart
// (line times, mixing, plate loss design, queries) is a variant record.
#pragma once

#include "modular/module.h"
#include "parameters/DirectParameter.h"
#include "parameters/EnumParameter.h"
#include "parameters/Parameter_T.h"

#include <stdint.h>

#define GSB_LINE_SIZE 1024
#define GSB_LINE_MASK (GSB_LINE_SIZE - 1)
#define GSB_LINES     4

// Parameter ids.
enum
{
    GSB_SIZE = 1,
    GSB_BODY_TONE = 2,
    GSB_BODY_DECAY = 3,
    GSB_PLATE_TONE = 4,
    GSB_PLATE_DECAY = 5,
    GSB_DECAY_OFFSET = 20,
    GSB_BAKE_OFFSET = 30,
    GSB_BODY_AMP_1 = 8080,
    GSB_BODY_AMP_2 = 8081
};

// Direct form II section up to third order (a0 is 1 and not stored) with its memories.
typedef struct t_gsb_section
{
    float b[4], a[4]; // a[0] unused
    float w[3];
} t_gsb_section;

struct t_guitar_soundboard;
typedef Parameter_T<ExponentialDriver, ParameterFloatValue> t_gsb_exp_parameter;

typedef struct t_gsb_variant
{
    float tau[GSB_LINES]; // line delay times in seconds at size factor 1
    const float (*mix)[GSB_LINES];
    const float *in_gain;
    const float *out_tap;
    float direct_feed; // weight of b_k * x beside each new line input in the high-pass feed
    float plate_tone_maximum;
    float body_amp_2;
    bool answers_knobs; // queries of ids 3, 4, 5 answer the last knob values
    void (*update_plate)(t_guitar_soundboard *x);
} t_gsb_variant;

typedef struct t_guitar_soundboard
{
    t_module module; // engine header; first, so the engine frees the whole block
    const t_gsb_variant *variant;
    float sample_rate;
    int32_t length[GSB_LINES];
    int32_t read;
    int32_t write[GSB_LINES];
    float lines[GSB_LINES][GSB_LINE_SIZE];
    float mix[GSB_LINES][GSB_LINES]; // row k: weights of the line outputs in line k's input
    float in_gain[GSB_LINES], out_tap[GSB_LINES];
    t_gsb_section loss[GSB_LINES];
    t_gsb_section highpass, body_a, body_b;
    int32_t size_index;

    Parameter_T<LinearDriver, ParameterFloatValue> decay_offset;
    EnumParameter soundboard_size;
    t_gsb_exp_parameter body_decay;
    float body_rate; // 1/s
    t_gsb_exp_parameter body_tone;
    t_gsb_exp_parameter plate_decay;
    float plate_rate; // 1/s
    t_gsb_exp_parameter plate_tone;
    float knob_body_decay, knob_plate_decay, knob_plate_tone; // last values of ids 3, 5, 4
    DirectParameter body_amp_1, body_amp_2;
} t_guitar_soundboard;

// The size factor of the current size index (1 outside the five sizes).
float guitar_soundboard_size_factor(const t_guitar_soundboard *x);
// The decay rate a decay parameter gives with the offset added to its MIDI position, held to
// the MIDI scale; the parameter itself is left as it is.
float soundboard_decay_rate(const t_gsb_exp_parameter *decay, const Parameter *offset);
t_module *guitar_soundboard_create(const char *text, const t_gsb_variant *variant);
