// What the struck and the bowed mode banks share: the modes they keep from a solved mode table
// (per mode the angular frequency, the damping and the coupling of the excitation and listening
// points, turned into two-pole resonators whenever the pitch or the damping changes), the
// controls both answer under ids of their own, the state lines of those controls, and the state,
// rate and destroy slots of a record that begins with its bank.
#pragma once

#include "modular/module.h"
#include "modules/modal/mode_table.h"

#include <iosfwd>

#define MODAL_BANK_MAX_MODES     50
#define MODAL_BANK_NYQUIST_GUARD 2.8274333f // 0.9 pi radians per sample

typedef struct t_modal_bank
{
    float sample_rate; // Hz
    int mode_count;    // kept from the table
    int active_count;  // rendered: those below the guard after transposition
    float *damping_per_sample;
    float *damping_rate; // 1/s
    float *omega;        // radians per sample, untransposed
    float *mode_gain;
    float *in_gain;
    float *a1;
    float *a2;
    float *y1;
    float *y2;
    float modulation; // pitch modulation depth
    float damp_freq;  // damping-versus-frequency exponent
    float amp_freq;   // stored and saved only
    float freq_dev;   // stored and saved only
    float amplitude;
    int recompute; // the coefficients are recomputed at the next block's first sample
} t_modal_bank;

// Takes the table over and frees it. The count is held to 1 ... 50 and sizes the arrays; the
// points are held to the table's rows. Keeps, in table order and up to the count, the modes whose
// coupling of the two points is above a thousandth of the strongest (a mode whose modal values are
// no finite number is dropped). The controls start at modulation 1, freq_dev 0.2, amplitude 1
// and 0 for the rest. False when memory runs out or there is no table; the arrays are freed by
// modal_bank_free either way.
bool modal_bank_build(t_modal_bank *bank, float sample_rate, int count, t_mode_table *table,
                      int *excitation, int *listening);
void modal_bank_free(t_modal_bank *bank);

// Resonator coefficients for the transposition factor p: the bilinear transform, prewarped, of
// each mode, its damping times damper_factor and shaped across the spectrum by damp_freq; the input
// gain also scaled by in_scale. Modes from the first above the guard on are left out.
void modal_bank_design(t_modal_bank *bank, float p, float damp_freq, float damper_factor,
                       float in_scale);

// omega and damping_per_sample times old rate / new rate; nothing is recomputed. A rate of 0 or
// less is ignored.
void modal_bank_change_rate(t_modal_bank *bank, int rate);

// The active modes driven by x for one sample; their sum.
static inline float modal_bank_step(t_modal_bank *bank, float x)
{
    float s = 0.0f;
    const float *a1 = bank->a1, *a2 = bank->a2, *gain = bank->in_gain;
    float *y1 = bank->y1, *y2 = bank->y2;
    for (int j = 0; j < bank->active_count; ++j)
    {
        const float y = gain[j] * x - a1[j] * y1[j] - a2[j] * y2[j] + 1e-22f;
        y2[j] = y1[j];
        y1[j] = y;
        s += y;
    }
    return s;
}

// The active modes driven by x[from] ... x[to - 1] (at most 512 samples), each sample's sum of
// the modes into sum[], exactly as modal_bank_step gives it sample by sample.
void modal_bank_render(t_modal_bank *bank, const float *x, float *sum, int from, int to);
// As modal_bank_render, with each sample's sum times scale into out[].
void modal_bank_render_scaled(t_modal_bank *bank, const float *x, float *out, int from, int to,
                              float scale);

// The controls both banks answer; each bank names the ids it carries them under.
typedef enum t_bank_control
{
    BANK_AMPLITUDE,  // (v / 90) squared
    BANK_DAMPING,    // every mode 1024 e^(-v / 14) per second
    BANK_DAMP_FREQ,  // v / 32 - 1
    BANK_MODULATION, // (e^(v ln 4 / 64) - 1) / 3, as the freq_dev
    BANK_FREQ_DEV,
    BANK_AMP_FREQ, // v / 64 - 1
    BANK_NO_CONTROL
} t_bank_control;

typedef struct t_bank_control_id
{
    int id;
    t_bank_control control;
} t_bank_control_id;

// The control that ids (ending with BANK_NO_CONTROL) give the id, or BANK_NO_CONTROL.
t_bank_control modal_bank_control(const t_bank_control_id *ids, int id);
// Sets the control from the MIDI value v; a damping or damp_freq change asks for a recomputation.
void modal_bank_set_control(t_modal_bank *bank, t_bank_control control, float v);
// The control's reading, held to 0 ... 127.
int modal_bank_report_control(const t_modal_bank *bank, t_bank_control control);

// The six lines of the shared controls: damping (the first mode's), damp_freq, amp_freq
// (under its padded field amp_freq_field), amplitude, modulation and freq_dev.
void modal_bank_save_state(const t_modal_bank *bank, std::ostream &out, const char *indent,
                           const char *amp_freq_field);

// The head of the records that render one bank: the engine header, then the bank. The slots
// below serve any record that begins with it.
typedef struct t_modal_bank_module
{
    t_module module; // engine header; first, so the engine frees the whole block
    t_modal_bank bank;
} t_modal_bank_module;

// A loaded pair whose name is none of the shared controls', with its finite value.
typedef void (*t_modal_bank_other_pair)(t_module *m, const char *name, float v);

// Reads the block's pairs up to its closing brace: a value that is no finite number keeps its
// field; a shared control takes its value (a negative damping is ignored, as it would let the
// modes grow without bound); any other name goes to other (null: skipped). Then a saved module
// reports the ids to its listener.
void modal_bank_module_load_state(t_module *m, std::istream &in, t_modal_bank_other_pair other,
                                  const int *ids, int count);
// The set_sample_rate slot: the bank's change of rate.
void modal_bank_module_set_sample_rate(t_module *m, int rate);
// The destroy slot: frees the bank's arrays.
void modal_bank_module_destroy(t_module *m);
