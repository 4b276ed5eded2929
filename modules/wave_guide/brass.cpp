// Brass model: a lip reed with its own resonance drives a bore modelled per MIDI note.
//   inputs: 1 pitch (octaves from middle C), 2 velocity, 3 gate, 4 vibrato, 5 mod wheel,
//   6 breath, 7 pitch bend; outputs: 1 the radiated sound, 2 the band-passed fundamental
#include "modular/module_parameters.h"
#include "modules/wave_guide/brass_record.h"
#include "modules/wave_guide/creators.h"
#include "parameters/parameter_math.h"
#include "platform/text_scan.h"

#include <atomic>
#include <math.h>
#include <mutex>
#include <new>
#include <stdlib.h>
#include <string.h>

namespace
{
enum
{
    // Carried by the push buttons, the meters and the single-value editors whose lasting data sits
    // in a per-note array: reed_frequency has this flag set, while the reed_freq array it stands
    // beside has flags 0 and is the one that gets saved.
    UNSAVED = PARAM_NOT_LOADED | PARAM_NOT_SAVED
};

// One row of the parameter list in brass_parameters. The same rows serve two passes: one reads the
// range, default and display columns, the other just the pointer and the flags.
struct brass_param_spec
{
    Parameter *parameter;
    // This letter picks the class the pointer is cast to when the row is initialised, so it has to
    // match the real type of the member. A wrong letter would still compile and then call init on
    // the wrong class.
    char kind; // 'f' float, 'i' int, 'a' array (set up beforehand)
    int id;
    const char *key;
    float minimum, maximum, initial;
    int display;
    int flags;
};

// Every brass module draws its first value from this one sequence; instances may be created on
// different threads.
std::atomic<uint32_t> brass_draw_state{1};

// Null until the first module is created. It stays null if that one allocation fails, because the
// once flag counts a normal return as done; creation then fails for later modules too.
const double *brass_tanh = nullptr;
std::once_flag brass_tanh_once;
} // namespace

// The tanh table is the same for every instance: built once, shared read-only.
static const double *brass_shared_tanh(void)
{
    // Threads that create a module at the same moment wait here until the table is complete, so
    // none of them sees a half-filled one.
    std::call_once(brass_tanh_once,
                   []
                   {
                       // Two slots more than the sampled range, for the saturated value and for an
                       // input that is not a number.
                       double *t = (double *)malloc((BRASS_TANH_SIZE + 2) * sizeof(double));
                       if (t == nullptr)
                           return;
                       // Entry j holds tanh(j / 65536), so a magnitude of 0.5 is found at entry
                       // 32768. Negative arguments are not stored; tanh is odd, so a reader looks
                       // up the magnitude and puts the sign back.
                       for (int j = 0; j < BRASS_TANH_SIZE; ++j)
                           t[j] = tanh((double)j * (1.0 / 65536.0));
                       t[BRASS_TANH_SIZE] = 1.0;     // from |v| of 10 on
                       t[BRASS_TANH_SIZE + 1] = 0.0; // no number
                       // The shared pointer is set as the last step, after the samples and both
                       // extra slots are written.
                       brass_tanh = t;
                   });
    return brass_tanh;
}

// Advances the shared linear congruential sequence by one step and maps the new state to a number
// from -1 up to just below 1.
static double brass_draw(void)
{
    // Relaxed order is enough: the state is the sole thing the threads share here, and no other
    // data is published through it.
    uint32_t state = brass_draw_state.load(std::memory_order_relaxed), next;
    do
        next = state * 1103515245u + 12345u;
    while (!brass_draw_state.compare_exchange_weak(state, next, std::memory_order_relaxed));
    // Takes 15 bits from above the low half of the state. From the starting state 1 the next state
    // is 1103527590, its upper bits give 16838, and 16838 / 16384 - 1 is about 0.0277, the first
    // draw of the process.
    return (double)((next >> 16) & 0x7FFF) * (1.0 / 16384.0) - 1.0;
}

// Equal-tempered frequency ratio to note 69: 1 at note 69, 2 at note 81, 0.5 at note 57. The
// callers multiply it by 440 to get Hz.
double brass_note_ratio(int n)
{
    // The constant is the value the formula itself gives for note 0, 2 to the power -5.75, so the
    // table has no step there.
    return n == 0 ? 0.018581361171917516 : pow(2.0, (n - 69) * 0.08333333333333333);
}

// The tick and reset slots point to empty functions; the sound is made in brass_process, and a
// reset through this slot leaves the state of the lips and the bore as it is.
static void brass_tick(t_module *) {}
static void brass_reset(t_module *) {}

// Only the rate of the delay tables follows: the filters and lengths keep the creation rate,
// since a rate change rebuilds the graph.
static void brass_set_sample_rate(t_module *m, int rate)
{
    if (rate > 0) // a rate of 0 or less would scale every delay to nothing
        ((t_brass *)m)->sample_rate = (float)rate;
}

// Releases what brass_allocate_blocks obtained, also after it succeeded in part, since a table
// that could not be had is null and free ignores null. The pointers in x->lines lie inside
// line_memory and must not be freed on their own; the tanh table belongs to all instances and is
// left alone.
static void brass_free_blocks(t_brass *x)
{
    zeroed_block_free(&x->line_memory);
    int32_t *const ints[] = {x->bore_delay, x->tube_D,    x->tube_D_copy,         x->tube_delay,
                             x->reg_D,      x->reg_delay, x->secondary_bore_delay};
    for (int32_t *table : ints)
        free(table);
    for (auto *table : x->bore_filters)
        free(table);
    for (auto *table : x->unused_filters)
        free(table);
    for (auto *table : x->tracking_band_pass)
        free(table);
    for (auto *table : x->note_band_pass)
        free(table);
    for (auto *table : x->transient_low_pass)
        free(table);
    free(x->output_pole);
    free(x->output_gain);
    for (unsigned char *block : x->work_blocks)
        free(block);
}

// The record was built by placement new in a calloc block, so its destructor has to be called by
// hand. The blocks go first, while the members that point to them still exist; the memory of the
// record itself is not released here.
static void brass_destroy(t_module *m)
{
    t_brass *x = (t_brass *)m;
    brass_free_blocks(x);
    x->~t_brass();
}

// Obtains the tables of one instance. The assignment stands to the left of "&& ok", so a failure
// does not stop the later attempts: afterwards each pointer is either valid or null, which is what
// brass_free_blocks relies on.
static bool brass_allocate_blocks(t_brass *x)
{
    // Untouched until the model plays: a brass that never sounds holds no line memory.
    bool ok = zeroed_block_init(&x->line_memory, BRASS_LINE_COUNT * BRASS_LINE_SIZE * 2);
    // The delay lines are equal slices of one block, line k starting k * BRASS_LINE_SIZE doubles
    // in. Without the block they are null instead of offsets from a null pointer.
    for (int k = 0; k < BRASS_LINE_COUNT; ++k)
        x->lines[k] = ok ? (double *)x->line_memory.data + (size_t)k * BRASS_LINE_SIZE : nullptr;
    int32_t **const ints[] = {&x->bore_delay,          &x->tube_D, &x->tube_D_copy,
                              &x->tube_delay,          &x->reg_D,  &x->reg_delay,
                              &x->secondary_bore_delay};
    for (int32_t **table : ints)
        ok = (*table = (int32_t *)calloc(BRASS_NOTES, sizeof(int32_t))) != nullptr && ok;
    // Six coefficients per note; brass_note_filters fills entries 0 to 3 with Q, R, S and P of the
    // bore impedance. The loop variable is a reference to the pointer, otherwise the allocation
    // would land in a copy and be lost.
    for (auto *&table : x->bore_filters)
        ok = (table = (double(*)[6])calloc(BRASS_NOTES, sizeof *table)) != nullptr && ok;
    for (auto *&table : x->unused_filters)
        ok = (table = (double(*)[6])calloc(BRASS_NOTES, sizeof *table)) != nullptr && ok;
    for (auto *&table : x->tracking_band_pass)
        ok = (table = (double(*)[5])calloc(BRASS_NOTES, sizeof *table)) != nullptr && ok;
    for (auto *&table : x->note_band_pass)
        ok = (table = (double(*)[3])calloc(BRASS_NOTES, sizeof *table)) != nullptr && ok;
    for (auto *&table : x->transient_low_pass)
        ok = (table = (double(*)[3])calloc(BRASS_NOTES, sizeof *table)) != nullptr && ok;
    ok = (x->output_pole = (double *)calloc(BRASS_NOTES, sizeof(double))) != nullptr && ok;
    ok = (x->output_gain = (double *)calloc(BRASS_NOTES, sizeof(double))) != nullptr && ok;
    for (unsigned char *&block : x->work_blocks)
        ok = (block = (unsigned char *)calloc(1024, 1)) != nullptr && ok;
    // Borrowed, not owned. Creation fails without it just as it does without one of the instance's
    // own tables.
    x->tanh_table = brass_shared_tanh();
    return ok && x->tanh_table != nullptr;
}

// Ties an array parameter to the table in the record that it presents. The parameter keeps the
// bare pointer, so the table must already exist here and must last as long as the parameter.
template <typename T>
static void brass_array(ArrayParameter<T> &a, int id, const char *key, T *table)
{
    a.index = id;
    a.name = key;
    a.userData = table;
    // Room for 64 KiB of elements, 16384 of them for a four-byte type. Reserving adds no elements.
    a.elements.reserve(65536 / sizeof(T));
}

// Needs brass_allocate_blocks to have run, because tube_D and reg_D are allocated tables whose
// addresses are taken here. Id and key of an array parameter come from these calls: the 'a' rows
// in brass_parameters repeat them, but neither pass reads them there, so a change belongs in both
// places.
static void brass_setup_arrays(t_brass *x)
{
    brass_array(x->length_correction_param, 68, "length_correction", x->length_correction);
    brass_array(x->tube_D_param, 85, "tube_D", x->tube_D);
    brass_array(x->reg_D_param, 86, "reg_D", x->reg_D);
    brass_array(x->gamma_coef_param, 55, "gamma_coef", x->gamma_coef);
    brass_array(x->gamma_min_param, 95, "gamma_min", x->gamma_min);
    brass_array(x->gamma_max_param, 96, "gamma_max", x->gamma_max);
    brass_array(x->note_corresp_table_param, 58, "note_corresp_table", x->note_corresp_table);
    brass_array(x->freq_shift_param, 50, "freq_shift", x->freq_shift);
    brass_array(x->reed_freq_param, 14, "reed_freq", x->reed_freq);
    brass_array(x->reed_deph_param, 28, "reed_deph", x->reed_deph);
    brass_array(x->reed_Q_param, 20, "reed_Q", x->reed_Q);
    brass_array(x->reed_mass_param, 17, "reed_mass", x->reed_mass);
    brass_array(x->reed_height_param, 12, "reed_height", x->reed_height);
    brass_array(x->reed_width_param, 65, "reed_width", x->reed_width);
    brass_array(x->baU_pitch_param, 131, "baU_pitch", x->baU_pitch);
    brass_array(x->reed_baU_param, 25, "reed_baU", x->reed_baU);
    brass_array(x->tuning_done_param, 132, "tuning_done", x->tuning_done);
    brass_array(x->vel_ref_tuning_param, 128, "vel_ref_tuning", x->vel_ref_tuning);
    brass_array(x->gamma_ref_tuning_param, 130, "gamma_ref_tuning", x->gamma_ref_tuning);
    brass_array(x->zeta_tuning_param, 107, "zeta_tuning", x->zeta_tuning);
}

// The parameters in registration order, which is also the order of the saved state text. The
// first pass gives each its range and default, the second registers them.
static void brass_parameters(t_brass *x, bool add)
{
    // Built anew on each call, since the rows hold pointers into this one record. Moving a row or
    // inserting one in the middle shifts the order of the saved state; the id does not have to
    // follow the position.
    const brass_param_spec specs[] = {
        {&x->reset_instrument, 'i', 1, "reset_instrument", 0, 1, 0, 9, UNSAVED},
        {&x->tuning_reset, 'i', 134, "tuning_reset", 0, 1, 0, 9, UNSAVED},
        {&x->tune_instrument, 'i', 2, "tune_instrument", 0, 1, 0, 9, UNSAVED},
        {&x->dump_instrument, 'i', 37, "dump_instrument", 0, 1, 0, 9, UNSAVED},
        {&x->impedance, 'i', 52, "impedance", 0, 1, 0, 9, UNSAVED},
        {&x->corresp_table, 'i', 54, "corresp_table", 0, 1, 0, 9, UNSAVED},
        {&x->tube_radius, 'f', 4, "tube_radius", 0.001f, 0.05f, 0.007f, 1, 0},
        {&x->tube_theta_degree, 'f', 3, "tube_theta_degree", 0, 5, 0, 1, 0},
        {&x->tube_extremity, 'i', 5, "tube_extremity", 0, 1, 0, 9, 0},
        {&x->radiation_losses, 'i', 6, "radiation_losses", 0, 1, 0, 9, 0},
        {&x->tube_radius_rad, 'f', 10, "tube_radius_rad", 0, 0.1f, 0.0025f, 1, 0},
        {&x->piston, 'i', 47, "piston", 0, 25, 7, 1, 0},
        {&x->pitchbase, 'i', 48, "pitchbase", 0, 127, 35, 1, 0},
        {&x->pitchtrack_wait, 'i', 82, "pitchtrack_wait", 0, 127, 20, 1, 0},
        {&x->tuning_param_first_step, 'f', 80, "tuning_param_first_step", 0.001f, 0.2f, 0.01f, 1,
         0},
        {&x->transient_nb_periods, 'i', 81, "transient_nb_periods", 0, 127, 10, 1, 0},
        {&x->burger_coef, 'f', 9, "burger_coef", 0, 10, 0, 1, 0},
        {&x->overblow_note, 'i', 8, "overblow_note", 0, 127, 69, 1, 0},
        {&x->tube_losses_gain, 'f', 7, "tube_losses_gain", 0.1f, 10, 1, 1, 0},
        {&x->embouchure_radius, 'f', 40, "embouchure_radius", 0.001f, 0.05f, 0.005f, 1, 0},
        {&x->embouchure_length, 'f', 39, "embouchure_length", 0, 0.1f, 0, 1, 0},
        {&x->embouchure_conicity, 'f', 41, "embouchure_conicity", 0, 20, 0, 1, 0},
        {&x->loss_embouchure, 'f', 43, "loss_embouchure", 0.1f, 10, 1, 1, 0},
        {&x->breath_sensitivity, 'f', 136, "breath_sensitivity", 0, 3, 0, 1, 0},
        {&x->cup_radius, 'f', 42, "cup_radius", 0, 0.05f, 0.01f, 1, 0},
        {&x->embouchure_gain, 'f', 45, "embouchure_gain", 0.1f, 10, 1, 1, 0},
        {&x->loss_embouchure_rad, 'f', 44, "loss_embouchure_rad", 0, 1, 1, 1, 0},
        {&x->localized_variables, 'i', 46, "localized_variables", 0, 1, 0, 9, 0},
        {&x->reed_frequency, 'f', 13, "reed_frequency", 0, 4000, 2205.2283f, 3, UNSAVED},
        {&x->reed_freq_param, 'a', 14, "reed_freq", 0, 0, 0, 0, 0},
        {&x->frequency_shift, 'f', 49, "frequency_shift", 0, 127, 0, 3, UNSAVED},
        {&x->freq_shift_param, 'a', 50, "freq_shift", 0, 0, 0, 0, 0},
        {&x->reed_quality_factor, 'f', 19, "reed_quality_factor", 0.01f, 1, 0.228268f, 1, UNSAVED},
        {&x->reed_Q_param, 'a', 20, "reed_Q", 0, 0, 0, 0, 0},
        {&x->reed_gain, 'f', 21, "reed_gain", -5, 5, 1, 1, 0},
        {&x->reed_opening, 'f', 22, "reed_opening", 0, 1, 0.05f, 1, 0},
        {&x->reed_viscosity, 'f', 23, "reed_viscosity", 0.01f, 1, 0.01f, 1, 0},
        {&x->U_a, 'f', 24, "U_a", -5, 5, 0, 1, UNSAVED},
        {&x->reed_baU_param, 'a', 25, "reed_baU", 0, 0, 0, 0, 0},
        {&x->zeta_tuning_param, 'a', 107, "zeta_tuning", 0, 0, 0, 0, 0},
        {&x->reed_flow_inertia, 'f', 26, "reed_flow_inertia", 0, 10, 0, 1, 0},
        {&x->reed_phase_lag, 'f', 27, "reed_phase_lag", 0, 360, 100, 1, UNSAVED},
        {&x->reed_deph_param, 'a', 28, "reed_deph", 0, 0, 0, 0, 0},
        {&x->mode, 'i', 29, "mode", 0, 1, 0, 9, 0},
        {&x->choc, 'i', 38, "choc", 0, 1, 0, 9, 0},
        {&x->tuning_done_led, 'i', 133, "tuning_done_led", 0, 1, 0, 9, UNSAVED},
        {&x->breath, 'i', 83, "breath", 0, 1, 0, 9, 0},
        {&x->breath_tune, 'i', 142, "breath_tune", 0, 1, 0, 9, 0},
        {&x->tuning_variable, 'i', 111, "tuning_variable", 0, 1, 0, 9, 0},
        {&x->mod_wheel, 'i', 79, "mod_wheel", 0, 1, 0, 9, 0},
        {&x->coarse, 'i', 59, "coarse", 0, 1, 0, 9, 0},
        {&x->full_range, 'i', 69, "full_range", 0, 1, 0, 9, 0},
        {&x->strong_reed, 'i', 53, "strong_reed", 0, 1, 1, 9, 0},
        {&x->z_cor, 'f', 35, "z_cor", 0, 2, 0, 1, 0},
        {&x->intepolation_time, 'f', 31, "intepolation_time", 1, 200, 10, 1, 0},
        {&x->legato_intepolation_time, 'f', 141, "legato_intepolation_time", 1, 200, 30, 1, 0},
        {&x->attack1_time, 'f', 74, "attack1_time", 1, 500, 10, 1, 0},
        {&x->attack_mod, 'f', 91, "attack_mod", 0, 0.1f, 0, 1, 0},
        {&x->attack2_time, 'f', 76, "attack2_time", 1, 500, 10, 1, 0},
        {&x->sustain_time, 'f', 75, "sustain_time", 0, 1, 1, 1, 0},
        {&x->release_time, 'f', 77, "release_time", 1, 500, 10, 1, 0},
        {&x->release_time_auto, 'f', 138, "release_time_auto", 500, 5000, 1000, 1, 0},
        {&x->sustain_time_auto, 'f', 137, "sustain_time_auto", 500, 5000, 1000, 1, 0},
        {&x->hole_closing_time, 'f', 30, "hole_closing_time", 0, 200, 10, 1, 0},
        {&x->reed_slide_time, 'f', 51, "reed_slide_time", 0, 1000, 10, 1, 0},
        {&x->noise_gain, 'f', 33, "noise_gain", 0, 10, 1, 1, 0},
        {&x->vibrato_gain_gamma, 'f', 139, "vibrato_gain_gamma", 0, 5, 1, 1, 0},
        {&x->vibrato_gain_zeta, 'f', 140, "vibrato_gain_zeta", 0, 5, 1, 1, 0},
        {&x->noise_color, 'f', 34, "noise_color", 0.001f, 1, 1, 1, 0},
        {&x->reed_H, 'f', 11, "reed_H", 0, 2, 0.157402f, 1, UNSAVED},
        {&x->reed_height_param, 'a', 12, "reed_height", 0, 0, 0, 0, 0},
        {&x->reed_W, 'f', 15, "reed_W", 0, 0.04f, 0.01f, 1, UNSAVED},
        {&x->reed_width_param, 'a', 65, "reed_width", 0, 0, 0, 0, 0},
        {&x->reed_mu, 'f', 16, "reed_mu", 0.001f, 0.1f, 0.0231f, 1, UNSAVED},
        {&x->vel_ref, 'i', 127, "vel_ref", 0, 127, 64, 1, 0},
        {&x->gamma_ref, 'f', 129, "gamma_ref", 0, 1, 0.75f, 1, 0},
        {&x->reed_mass_param, 'a', 17, "reed_mass", 0, 0, 0, 0, 0},
        {&x->vel_ref_tuning_param, 'a', 128, "vel_ref_tuning", 0, 0, 0, 0, 0},
        {&x->tuning_done_param, 'a', 132, "tuning_done", 0, 0, 0, 0, 0},
        {&x->gamma_ref_tuning_param, 'a', 130, "gamma_ref_tuning", 0, 0, 0, 0, 0},
        {&x->baU_pitch_param, 'a', 131, "baU_pitch", 0, 0, 0, 0, 0},
        {&x->Psi, 'f', 18, "Psi", 0, 1000, 0, 1, 0},
        {&x->zeta, 'f', 32, "zeta", 0, 3, 0.211352f, 1, 0},
        {&x->gamma_coef_param, 'a', 55, "gamma_coef", 0, 0, 0, 0, 0},
        {&x->gamma_selector, 'f', 56, "gamma_selector", 0, 2, 1, 1, UNSAVED},
        {&x->gamma_min_param, 'a', 95, "gamma_min", 0, 0, 0, 0, 0},
        {&x->gamma_min_selector, 'f', 93, "gamma_min_selector", 0, 2, 0.25f, 1, UNSAVED},
        {&x->gamma_max_param, 'a', 96, "gamma_max", 0, 0, 0, 0, 0},
        {&x->gamma_max_selector, 'f', 94, "gamma_max_selector", 0, 2, 1.1f, 1, UNSAVED},
        {&x->gamma_meter, 'f', 73, "gamma_meter", 0, 2, 0, 1, UNSAVED},
        {&x->note_corresp_table_param, 'a', 58, "note_corresp_table", 0, 0, 0, 0, 0},
        {&x->note_selector, 'i', 57, "note_selector", 0, 127, 0, 1, UNSAVED},
        {&x->pitch_tracking, 'i', 60, "pitch_tracking", 0, 1, 0, 9, UNSAVED},
        {&x->pitch_tracking_bp_Q, 'f', 61, "pitch_tracking_bp_Q", 0.1f, 3, 0.8f, 1, 0},
        {&x->pitch_tracking_bp_width, 'f', 62, "pitch_tracking_bp_width", 1, 2, 1.2f, 1, 0},
        {&x->pitch_detected, 'f', 63, "pitch_detected", 0.9f, 1.1f, 0, 1, 0},
        {&x->correct_pitch, 'i', 64, "correct_pitch", 0, 1, 0, 9, 0},
        {&x->length_correction_minus, 'i', 67, "length_correction_minus", 0, 1, 0, 9, UNSAVED},
        {&x->length_correction_plus, 'i', 66, "length_correction_plus", 0, 1, 0, 9, UNSAVED},
        {&x->length_correction_param, 'a', 68, "length_correction", 0, 0, 0, 0, 0},
        {&x->tube_D_param, 'a', 85, "tube_D", 0, 0, 0, 0, 0},
        {&x->reg_D_param, 'a', 86, "reg_D", 0, 0, 0, 0, 0},
        {&x->transient_filter, 'i', 70, "transient_filter", 0, 1, 0, 9, 0},
        {&x->tr_filter_Q, 'f', 71, "tr_filter_Q", 0, 128, 50, 1, 0},
        {&x->tuning_switch, 'i', 72, "tuning_switch", 0, 1, 0, 9, 0},
        {&x->ap, 'f', 36, "ap", 0, 1, 0, 1, 0},
        {&x->register_hole, 'f', 78, "register_hole", 0, 1, 0.86f, 1, 0},
    };
    // In this pass all rows count, arrays included, and the ranges are not looked at.
    if (add)
    {
        for (const brass_param_spec &s : specs)
            module_add_parameter(&x->module, s.parameter, s.flags);
        return;
    }
    // The 'a' rows match neither branch: brass_setup_arrays has prepared them.
    for (const brass_param_spec &s : specs)
    {
        if (s.kind == 'f')
            static_cast<t_brass_float *>(s.parameter)
                ->init(s.id, s.minimum, s.maximum, s.initial, s.key, s.display);
        else if (s.kind == 'i')
            static_cast<t_brass_int *>(s.parameter)
                ->init(s.id, s.minimum, s.maximum, s.initial, s.key, s.display);
    }
}

// A time in ms as a length in samples of the creation rate; at least one sample, so that its
// reciprocal stays finite at any rate.
int32_t brass_time_length(const t_brass *x, float ms)
{
    // 10 ms at 48000 Hz gives 480 samples; 1 ms at 500 Hz gives 0.5, which floors to 0 and is
    // raised to 1.
    const double l = floor(ms * (0.001 * x->rate));
    // The upper limit of 1e9 keeps the conversion inside the range of int32_t at extreme rates.
    return l < 1.0 ? 1 : (l > 1e9 ? 1000000000 : (int32_t)l);
}

// The per-sample step of a fade lasting a time in ms.
double brass_time_step(const t_brass *x, float ms)
{
    // The added 1 makes a time of 0 ms legal: it gives a length of 1 and a step of 1, so the fade
    // is over in one sample. 10 ms at 48000 Hz gives a step of 1 / 481.
    const double l = floor(ms * (0.001 * x->rate) + 1.0);
    return 1.0 / (l < 1.0 ? 1.0 : l);
}

// Fills the plain pitch tables: both note maps begin as the identity, and frequency and period
// follow equal temperament around 440 Hz at note 69.
static void brass_init_notes(t_brass *x)
{
    for (int n = 0; n < BRASS_NOTES; ++n)
    {
        x->note_map_a[n] = x->note_map_b[n] = n;
        // The exponent uses a rounded semitone constant, and the value for note 0 is that same
        // rounded formula worked out. These frequencies therefore differ from 440 *
        // brass_note_ratio(n) by a few parts in a billion, and the two should not be compared for
        // equality.
        x->note_frequency[n] =
            440.0 * (n == 0 ? 0.018581361231743653 : exp((n - 69) * 0.057762265));
        x->note_period[n] = 1.0 / x->note_frequency[n];
    }
}

// Turns the time parameters into sample counts and per-sample steps. It reads the parameters and
// x->rate, so both must be set before; a count and its reciprocal always have to be changed
// together.
static void brass_init_rates(t_brass *x)
{
    x->interpolation_steps = brass_time_length(x, x->intepolation_time.getValue());
    x->interpolation_rate = 1.0 / x->interpolation_steps;
    x->legato_steps = brass_time_length(x, x->legato_intepolation_time.getValue());
    x->legato_rate = 1.0 / x->legato_steps;
    // Steps given per second rather than by a parameter: a distance of 1 takes 0.1 s at the slow
    // rate and 0.02 s at the fast one, at any sample rate.
    x->slow_tune_rate = 10.0 / x->rate;
    x->fast_tune_rate = 50.0 / x->rate;
    x->attack_length = brass_time_length(x, x->attack1_time.getValue());
    x->attack_rate = 1.0 / x->attack_length;
    x->attack2_length = brass_time_length(x, x->attack2_time.getValue());
    x->attack2_rate = 1.0 / x->attack2_length;
    x->release_length = brass_time_length(x, x->release_time.getValue());
    x->release_rate = 1.0 / x->release_length;
    x->auto_release_length = brass_time_length(x, x->release_time_auto.getValue());
    x->auto_release_rate = 1.0 / x->auto_release_length;
    x->sustain_length = brass_time_length(x, x->sustain_time_auto.getValue());
    x->sustain_rate = 1.0;
    // These two parameters may be 0 ms, which is why they go through brass_time_step.
    x->closing_step = brass_time_step(x, x->hole_closing_time.getValue());
    x->reed_slide_step = brass_time_step(x, x->reed_slide_time.getValue());
}

// The values the process starts from: release at rest, keyboard mode, note 60.
static void brass_init_playing_state(t_brass *x)
{
    // create_brass later reads current_note to pick the starting delay, so it has to hold a valid
    // table index by then.
    x->current_note = x->previous_note = x->note_spare_1 = x->note_spare_2 = 60;
    x->tuning_state = BRASS_TUNING_IDLE;
    x->velocity_index = 64;
    x->control_mode = BRASS_KEYBOARD_MODE;
    x->wheel_state = BRASS_VELOCITY_LEVEL;
    x->envelope_state = BRASS_RELEASE;
    x->takeover_state = BRASS_WAIT_RISE;
    x->pitch_verdict = BRASS_UNDECIDED;
    x->register_gain = x->previous_register_gain = 1.0;
    x->last_velocity = 0.5;
    // Copied from the length that brass_init_rates has just worked out; run the other way round,
    // the count would start at 0.
    x->hold_count = x->sustain_length;
    x->transient_done = 1;
    x->direction = 1;
    x->peak_threshold = 0.01;
    x->mode_sign = -1.0; // though `mode` is 0: its first change or load sets the sign
    x->choc_sign = -1.0;
    // brass_note_model multiplies its loop gain by extremity_sign, so this must be set before the
    // impedance is computed: with the 0 of a fresh record the bore would return no reflection. A
    // radiation_sign of 1 leaves the radiation losses out of the fit; -1 brings them in.
    x->extremity_sign = x->radiation_sign = 1.0;
    x->strong_reed_flag = 1;
    x->tuning_target = BRASS_TARGET_ZETA;
    x->tuning_codes[0] = 64;
    x->tuning_codes[1] = 112;
    x->tuning_codes[2] = 0;
    x->flow_bounds[0] = -3.5;
    x->flow_bounds[1] = 3.5;
    x->zeta_bounds[0] = 0.0;
    x->zeta_bounds[1] = 4.0;
    x->tuned_low = -3.5;
    x->tuned_high = 3.5;
    x->tuned_ptr = &x->u_a_value;
    // The same number as the default of the zeta parameter and as the starting value of the second
    // glide below; the three have to be changed together.
    x->zeta_value = 0.211352;
    // The first glide works on the flow value and has a per-note table behind it; the second works
    // on zeta and has none, hence the null pointer.
    x->tuning_glide[0] = {x->baU_pitch, &x->u_a_value, 0.0, 0.0};
    x->tuning_glide[1] = {nullptr, &x->zeta_value, 0.0, 0.211352};
    // 10 ms worth of samples, 480 at 48000 Hz.
    x->noise_length = parameter_math::truncToInt(x->sample_rate * 0.01);
    // Width of the gamma range, 1.1 - 0.25 = 0.85 with the default selectors.
    x->gamma_span = (double)(x->gamma_max_selector.getValue() - x->gamma_min_selector.getValue());
}

// The per-note lip values: the tables derived from them keep the parameters' defaults, the
// tables themselves take the factory values.
static void brass_init_lip_tables(t_brass *x)
{
    // First pass: the tables briefly hold the parameters' defaults, purely as input for the three
    // derivations that follow.
    for (int n = 0; n < BRASS_NOTES; ++n)
    {
        x->reed_mass[n] = x->reed_mu.getValue();
        x->vel_ref_tuning[n] = (int32_t)x->vel_ref.getValue();
        x->gamma_ref_tuning[n] = x->gamma_ref.getValue();
        x->reed_freq[n] = x->reed_frequency.getValue();
        x->reed_height[n] = x->reed_H.getValue();
        x->reed_width[n] = x->reed_W.getValue();
        x->gamma_min[n] = 0.25f;
        x->gamma_max[n] = 1.1f;
        x->baU_pitch[n] = 0.0f;
        x->tuning_done[n] = 1;
    }
    // These calls must stay between the two loops. After the second loop they would see the
    // factory values instead, for example a lip frequency of 649.228271 where the parameter's
    // default is 2205.2283.
    brass_compute_note_zeta_table(x);
    brass_compute_note_stiffness(x);
    brass_compute_note_bernoulli(x);
    // All velocities of a note start from that note's own zeta, so velocity makes no difference in
    // this table yet. It reads zeta_note and so has to come after brass_compute_note_zeta_table.
    for (int n = 0; n < BRASS_NOTES; ++n)
        for (double &v : x->zeta_tuning[n].velocity)
            v = x->zeta_note[n];
    // Second pass: the factory values replace the temporary ones. The gamma limits, the tuning
    // references and tuning_done are not touched again and keep what the first pass gave them.
    for (int n = 0; n < BRASS_NOTES; ++n)
    {
        x->note_corresp_table[n] = n;
        x->freq_shift[n] = 0.0f;
        x->gamma_coef[n] = 1.0f;
        x->reed_freq[n] = 649.228271f;
        x->reed_deph[n] = 100.0f;
        x->reed_Q[n] = 0.228268f;
        x->reed_mass[n] = 0.0231f;
        x->reed_height[n] = 0.15f;
        x->reed_width[n] = 0.01f;
    }
}

// Builds a module from a text of rate, buffer size and name, such as "48000 64 lead". It returns
// null for an unusable text or when memory runs out. The steps below depend on one another's
// results, so their order matters.
t_module *create_brass(const char *text)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    // One byte more than the 63 characters the scan may store, for the terminating zero.
    char name[64];
    // Every table is built from the rate: a text without a usable one builds no module.
    if (text == nullptr || text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3 ||
        !(sample_rate > 0.0f) || !isfinite(sample_rate))
        return nullptr;
    // Zeroed memory first, then the constructor in place: much of the later code counts on fields
    // that are not set here starting at 0.
    void *block = calloc(1, sizeof(t_brass));
    if (block == nullptr)
        return nullptr;
    t_brass *x = new (block) t_brass();
    module_init(&x->module, 7, 2);
    x->module.tick = brass_tick;
    x->module.process = brass_process;
    // The destroy hook is in place before the first allocation, because the failure path below
    // already hands the module to module_free.
    x->module.destroy = brass_destroy;
    x->module.set_sample_rate = brass_set_sample_rate;
    x->module.reset = brass_reset;
    x->module.parameter_changed = brass_parameter_changed;
    module_set_names(&x->module, "brass", name);
    x->sample_rate = sample_rate;
    if (!brass_allocate_blocks(x))
    {
        module_free(&x->module);
        return nullptr;
    }
    // The creation rate as a double, which the filters and time lengths are worked out from.
    // sample_rate begins equal to it but may be changed later by brass_set_sample_rate; this one
    // is not.
    x->rate = sample_rate;
    x->period = 1.0 / x->rate;
    x->nyquist = x->rate * 0.5;
    x->min_reed_frequency = x->rate * 6.1042607740202661e-05;
    x->reference_pitch = 440.0;
    // Must come before the init functions below, which read the parameters' default values through
    // getValue.
    brass_parameters(x, false);
    brass_setup_arrays(x);
    brass_init_notes(x);
    brass_init_rates(x);
    brass_init_playing_state(x);
    // Needs the parameter defaults, the rate and the signs from brass_init_playing_state. It fills
    // bore_delay, which the next line reads.
    brass_compute_impedance(x);
    // The delay table starts zeroed, and a note whose loss fit fails keeps that 0; the lower limit
    // of 1 keeps the reciprocal finite.
    x->glide_steps = x->bore_delay[60] < 1 ? 1 : x->bore_delay[60];
    x->glide_rate = 1.0 / x->glide_steps;
    // The angular form of the lip frequency: the default of 2205.2283 Hz becomes about 13856
    // radians per second.
    x->reed_omega = BRASS_TWO_PI * x->reed_frequency.getValue();
    brass_design_lip_filter(x);
    // Old and new lip coefficients start out the same, so there is no difference between the two
    // sets to fade across.
    x->previous_reed = x->reed;
    x->initial_draw = brass_draw();
    brass_clear_buffers(x);
    // Current and target delay are equal and the increment is 0, so the model starts without a
    // glide.
    x->delay_current = x->delay_target = x->tube_delay[x->current_note];
    x->delay_increment = 0.0;
    brass_build_note_band_passes(x);
    brass_build_note_band_pass_q1(x);
    brass_build_note_low_passes(x);
    brass_init_lip_tables(x);
    // Registration comes last, when the tables behind the array parameters are filled.
    brass_parameters(x, true);
    return &x->module;
}
