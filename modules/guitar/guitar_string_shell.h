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

#define GS_LINE_LENGTH 2048
#define GS_LINE_MASK   0x7ff
#define GS_RAMP_LENGTH 500

enum
{
    GS_LINEAR = 0,
    GS_INT = 1,
    GS_EXP = 2
};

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
// P is left where it was.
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
