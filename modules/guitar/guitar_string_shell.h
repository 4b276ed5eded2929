// What the plucked-string types share: their creation text, the parameter kinds and the table
// rows they are built from, effective values under an offset, the polarisation gain ramps, the
// state-text lines and the limits of the 2,048-sample lines.
#pragma once

#include "modules/dsp/smooth_var.h"
#include "parameters/ExponentialDriver.h"
#include "parameters/LinearDriver.h"
#include "parameters/ParameterFloatValue.h"
#include "parameters/ParameterIntValue.h"
#include "parameters/Parameter_T.h"

#include <iosfwd>
#include <stdint.h>

struct t_module;
struct t_message;
class Parameter;

typedef Parameter_T<LinearDriver, ParameterFloatValue> t_gs_linear_parameter;
typedef Parameter_T<LinearDriver, ParameterIntValue> t_gs_int_parameter;
typedef Parameter_T<ExponentialDriver, ParameterFloatValue> t_gs_exp_parameter;

// Parameter ids of the three types' tables and their hidden parameters.
enum
{
    GS_GAMMA_OFFSET = 1,
    GS_INHARMONICITY_OFFSET = 2,
    GS_MODE_COUPLING_OFFSET = 3,
    GS_VELOCITY_MOD_OFFSET = 4,
    GS_DELTA0_S1 = 5,
    GS_GAMMA_S1 = 6,
    GS_INHARMONICITY_S1 = 7,
    GS_DELTA0_S2 = 8,
    GS_GAMMA_S2 = 9,
    GS_INHARMONICITY_S2 = 10,
    GS_BALANCE_S1_S2 = 18,
    GS_DRY_WET_BALANCE = 19,
    GS_SWITCHING_TIME = 22,
    GS_MUTING_TIME = 23,
    GS_Z_MUTE = 30,
    GS_PLECTRUM_STIFFNESS_OFFSET = 34,
    GS_PLECTRUM_SOFT_HARD_OFFSET = 36,
    GS_PLECTRUM_POSITION_OFFSET = 37,
    GS_PLECTRUM_TYPE = 39,
    GS_PLECTRUM_PROTRUSION = 40,
    GS_PLECTRUM_STIFFNESS = 41,
    GS_PLECTRUM_SPEED = 42,
    GS_PLECTRUM_DAMPING = 43,
    GS_PLECTRUM_DAMPING_MOD = 44,
    GS_PLECTRUM_STIFFNESS_MOD = 45,
    GS_PLECTRUM_POSITION = 46,
    GS_PLECTRUM_SOFT_HARD = 47,
    GS_PLECTRUM_SPEED_MOD = 48,
    GS_MODE_COUPLING = 50,
    GS_NUT_FREQUENCY_OFFSET = 55,
    GS_NUT_AMPLITUDE = 56,
    GS_NUT_FREQUENCY = 57,
    GS_HAM_AMPLITUDE_OFFSET = 64,
    GS_HAM_AMPLITUDE = 66,
    GS_HAM_FREQUENCY = 67,
    GS_HAM_AMPLITUDE_MOD = 68,
    GS_PM_FREQUENCY_OFFSET = 70,
    GS_PM_AMPLITUDE = 71,
    GS_PM_FREQUENCY = 72,
    GS_PM_FREQUENCY_MOD = 73,
    GS_BODY_ATTENUATION_DB = 100,
    GS_BODY_Q = 101,
    GS_BODY_SIZE = 102,
    GS_BODY_ON = 103,
    GS_SEMITONE_OFFSET = 110,
    GS_VARIABLE_INHARMONICITY_ON = 120,
    GS_BODY_FILTER_AMP_1 = 8080,
    GS_BODY_FILTER_AMP_2 = 8081,
    GS_BODY_FILTER_Q_1 = 8082,
    GS_BODY_FILTER_Q_2 = 8083
};

#define GS_LINE_LENGTH 2048
#define GS_LINE_MASK   0x7ff
#define GS_RAMP_LENGTH 500

enum
{
    GS_LINEAR = 0,
    GS_INT = 1,
    GS_EXP = 2
};

// Direct form II first-order section.
typedef struct t_gs_first_order
{
    float b0, b1, a0, a1;
} t_gs_first_order;

// Four equal first-order allpass sections multiplied out.
typedef struct t_gs_dispersion
{
    float b[5], a[5];
} t_gs_dispersion;

// One row of a type's parameter table.
typedef struct t_gs_param_row
{
    int id;
    const char *name;
    int kind;
    float minimum, maximum, initial;
} t_gs_param_row;

// The fields of the creation text "<rate> <buffer size> <semitone offset> <name>". A text that
// stops after the rate and buffer size still names the module when its last field is the name
// (what the graph writes for empty arguments); the offset then stays 0.
bool gs_read_creation_text(const char *text, float *rate, int *semitones, char name[64]);

// P's plain value with its MIDI position moved by the offset's plain value (held to 0..127);
// P is left where it was, its plain value exactly.
float gs_effective_value(Parameter *p, const Parameter *offset);

// Both polarisation gains at once from balance b: √2·cos(b·π/2) and √2·sin(b·π/2), no ramp.
void gs_snap_gains(t_smooth_var gains[2], float b);
// Both gains ramping to the targets of b over the ramp length.
void gs_aim_gains(t_smooth_var gains[2], float b);

// The semitone offset the lines can hold at this rate: the half period stays below 2,030
// samples and above 4. A non-finite offset reads as 0.
float gs_playable_semitones(float semitones, float rate);

// "<indent> <name><spaces to width><value>\n".
void gs_write_line(std::ostream &out, const char *indent, const char *name, int width, float value);

// The loaded value of a state token: its leading number held to the row's range; false when the
// number is not finite (the parameter keeps its value). A token without a number reads 0.
bool gs_loaded_value(const char *token, const t_gs_param_row &row, float *out);

// A MIDI-scale message value as the handlers use it: saturated to 0..127 and truncated; false
// for a NaN or a kind that carries none.
bool gs_message_midi(const t_message *message, int *v);

// Phase delay in samples at w (radians per sample) of the filter N(z^-1)/D(z^-1).
float gs_phase_delay(const float *num, int n_num, const float *den, int n_den, float w);

// The five fourth-order Lagrange coefficients of position K over samples 0 to 4.
void gs_lagrange(float K, float h[5]);
// A fractional delay d split into the read offsets of the two junction sides and the Lagrange
// coefficients that interpolate between them.
void gs_fractional_split(float d, int32_t *offset_a, int32_t *offset_b, float h[5]);
// Four equal first-order allpass sections for inharmonicity b over half period s; with
// `threshold`, b below 0.025 gives a plain four-sample delay.
void gs_dispersion_design(t_gs_dispersion *d, float b, float s, bool threshold);
// The bilinear one-pole low-pass of prewarped corner h = tan(pi·fc/fs).
t_gs_first_order gs_bilinear_lowpass(float h);
