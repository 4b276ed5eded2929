/*
 * Renders a set of vibration modes as parallel two-pole filters and sums them. Building projects a
 * mode table onto its modes, keeps those that matter at the chosen excitation and listening
 * points, and stores frequency, damping and gain per mode. Designing turns these into filter
 * coefficients for the current pitch and sets how many modes are active; rendering reads just
 * those coefficients and carries the two past outputs of each mode from block to block. Control
 * changes that affect the coefficients raise a recompute flag rather than redesigning at once. The
 * rest maps controls to and from messages and saved state.
 */
#include "modules/modal/modal_bank.h"

#include "modular/state_pairs.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/modal/mallet_family.h"
#include "modules/modal/mode_matrix.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <xmmintrin.h>

// The most modes one pass renders side by side: five groups of four. More would spill the
// recursions' registers; fewer would leave each pass's latency uncovered.
#define MODAL_BANK_PASS_MODES 20

// Allocation and release both walk this list, so a new per-mode array has to be added here or it
// is neither allocated nor freed.
static float *t_modal_bank::*const modal_bank_arrays[] = {&t_modal_bank::damping_per_sample,
                                                          &t_modal_bank::damping_rate,
                                                          &t_modal_bank::omega,
                                                          &t_modal_bank::mode_gain,
                                                          &t_modal_bank::in_gain,
                                                          &t_modal_bank::a1,
                                                          &t_modal_bank::a2,
                                                          &t_modal_bank::y1,
                                                          &t_modal_bank::y2};

// The modal matrix X^T * A * X.
static double *modal_bank_modal(const double *x_transposed, const double *a, const double *x, int n)
{
    // The intermediate product is freed here; the caller owns and frees the result.
    double *ax = matrix_mul(a, x, n);
    double *out = matrix_mul(x_transposed, ax, n);
    free(ax);
    return out;
}

static bool modal_bank_select(t_modal_bank *bank, float sample_rate, const t_mode_table *table,
                              int count, int e, int l)
{
    const int n = table->mode_count;
    const double *shapes = table->shapes;
    double *xt = matrix_transpose(shapes, n);
    double *mm = modal_bank_modal(xt, table->mass_matrix, shapes, n);
    double *kk = modal_bank_modal(xt, table->stiffness_matrix, shapes, n);
    double *cc = modal_bank_modal(xt, table->damping_matrix, shapes, n);
    const bool ok = mm != nullptr && kk != nullptr && cc != nullptr;
    int v = 0;
    if (ok)
    {
        // The bound is the largest product of the two points' shape values over all modes, before
        // any is chosen, so the test below is relative to the strongest mode.
        float bound = 0.0f;
        for (int k = 0; k < n; ++k)
        {
            const float c = fabsf((float)(shapes[e * n + k] * shapes[l * n + k]));
            if (c > bound)
                bound = c;
        }
        // A mode must exceed a thousandth of the strongest one. The third matches the factor in
        // gain: a largest product of 0.6 gives a gain of 0.2 and a threshold of 0.0002.
        const double threshold = (double)(bound * 0.001f) * 0.3333333333333333;
        for (int i = 0; i < n && v < count; ++i)
        {
            const double mass = mm[i * n + i];
            const float omega = (float)sqrt(kk[i * n + i] / mass) / sample_rate;
            const float rate = (float)(2.0 * cc[i * n + i] / mass);
            const float gain = (float)(shapes[l * n + i] * shapes[e * n + i] * 0.3333333333333333);
            // A zero modal mass or a negative ratio under the root ends up here as infinity or
            // NaN, and the mode is skipped.
            if (!isfinite(omega) || !isfinite(rate) || !isfinite(gain))
                continue;
            // The mode is written to slot v first and kept only if v then advances; a mode too
            // weak to keep is overwritten by the next one. Kept modes stay in table order.
            bank->omega[v] = omega;
            bank->damping_rate[v] = rate;
            bank->damping_per_sample[v] = rate / sample_rate;
            bank->mode_gain[v] = gain;
            bank->y1[v] = bank->y2[v] = 0.0f;
            if (fabs((double)gain) > threshold)
                ++v;
        }
    }
    bank->mode_count = bank->active_count = v;
    free(xt);
    free(mm);
    free(kk);
    free(cc);
    return ok;
}

// Takes over the table: it is freed here whether or not the build succeeds. The two points are
// clamped in place, so the caller sees the positions really used.
bool modal_bank_build(t_modal_bank *bank, float sample_rate, int count, t_mode_table *table,
                      int *excitation, int *listening)
{
    bank->sample_rate = sample_rate;
    if (table == nullptr)
        return false;
    const int n = table->mode_count;
    // With 20 points an index of 25 becomes 19; the selection uses the points as row numbers into
    // the shapes, so they must be in range.
    count = count < 1 ? 1 : (count > MODAL_BANK_MAX_MODES ? MODAL_BANK_MAX_MODES : count);
    *excitation = *excitation < 0 ? 0 : (*excitation >= n ? n - 1 : *excitation);
    *listening = *listening < 0 ? 0 : (*listening >= n ? n - 1 : *listening);
    bool ok = true;
    // The allocation stands before "&& ok" so that it runs for every array even after one has
    // failed. Each pointer is then either a block or null, which modal_bank_free can release.
    for (float *t_modal_bank::*a : modal_bank_arrays)
        ok = (bank->*a = float_vector_alloc(count)) != nullptr && ok;
    // Selection writes into the arrays and so runs only when all of them exist.
    ok = ok && modal_bank_select(bank, sample_rate, table, count, *excitation, *listening);
    mode_table_free(table);
    bank->modulation = 1.0f;
    bank->freq_dev = 0.2f;
    bank->amplitude = 1.0f;
    return ok;
}

void modal_bank_free(t_modal_bank *bank)
{
    for (float *t_modal_bank::*a : modal_bank_arrays)
    {
        free(bank->*a);
        // Clearing the pointer makes a second call do nothing, as free ignores null.
        bank->*a = nullptr;
    }
}

void modal_bank_design(t_modal_bank *bank, float p, float damp_freq, float damper_factor,
                       float in_scale)
{
    // Each design starts again from all kept modes, so modes dropped at a high pitch return when
    // the pitch falls.
    bank->active_count = bank->mode_count;
    for (int j = 0; j < bank->mode_count; ++j)
    {
        const float g = bank->omega[j] * p;
        // Written negated so that NaN stops here too. The first mode over the guard also drops all
        // the modes after it, so the cut relies on modes that rise in frequency.
        if (!(g <= MODAL_BANK_NYQUIST_GUARD))
        {
            bank->active_count = j;
            break;
        }
        // The tangent makes up for the frequency warping of the bilinear transform, so that an
        // undamped mode rings at exactly g. At g = pi/2, rg is 2 and big_g 4, which makes a1 = 0
        // as a quarter-rate resonance needs.
        const float r = 2.0f * tanf(g * 0.5f) / g;
        const float rg = r * g, big_g = rg * rg;
        // Damping grows with frequency relative to the first mode: at p = 1 the first mode gets a
        // factor of 1, and a mode four times higher gets 2^damp_freq.
        const float e = fast_exp2((sqrtf(g / bank->omega[0]) - 1.0f) * damp_freq);
        const double r2 = (double)r * (double)r;
        const float damped = damper_factor * bank->damping_per_sample[j];
        const float jj = 4.0f * (float)((double)damped * (r2 * r2) * (double)e);
        // One reciprocal normalizes all three coefficients. With jj = 0, a2 would be exactly 1 and
        // the mode would never decay.
        const float nn = 1.0f / (jj + big_g + 4.0f);
        bank->in_gain[j] = 2.0f * p * bank->mode_gain[j] * nn * in_scale;
        bank->a1[j] = 2.0f * (big_g - 4.0f) * nn;
        bank->a2[j] = (big_g + 4.0f - jj) * nn;
    }
}

// Four modes one sample on: ((gain x - a1 y1) - a2 y2) + 1e-22, lane by lane as the scalar form.
static inline __m128 modal_bank_lanes(const __m128 *c, __m128 *y1, __m128 *y2, __m128 x)
{
    // The small constant keeps decaying states out of denormal numbers. The order of the
    // operations is part of the result, since float sums depend on it.
    const __m128 y = _mm_add_ps(
        _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(c[0], x), _mm_mul_ps(c[1], *y1)), _mm_mul_ps(c[2], *y2)),
        _mm_set1_ps(1e-22f));
    *y2 = *y1;
    *y1 = y;
    return y;
}

// One group of four modes over four samples: its outputs turned into one vector per mode over the
// samples, the first `count` of them added to the sums in mode order.
static inline __m128 modal_bank_tile(const __m128 *c, __m128 *y1, __m128 *y2, const __m128 *v,
                                     __m128 acc, int count)
{
    __m128 r0 = modal_bank_lanes(c, y1, y2, v[0]);
    __m128 r1 = modal_bank_lanes(c, y1, y2, v[1]);
    __m128 r2 = modal_bank_lanes(c, y1, y2, v[2]);
    __m128 r3 = modal_bank_lanes(c, y1, y2, v[3]);
    // Before this each vector holds four modes at one sample; afterwards each holds one mode over
    // four samples and can be added to four sums at once.
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    acc = _mm_add_ps(acc, r0);
    if (count > 1)
        acc = _mm_add_ps(acc, r1);
    if (count > 2)
        acc = _mm_add_ps(acc, r2);
    if (count > 3)
        acc = _mm_add_ps(acc, r3);
    return acc;
}

// G groups of four modes from `first` on (`lanes` of them real, the rest zero and left out of the
// sums), run side by side so that their recursions overlap. Four samples at a time, the groups'
// outputs are added to the sums in mode order, so every sum is formed in the order of the
// sample-by-sample loop.
// Scaled: the groups are all the bank's modes, so the sums start from 0 rather than from sum[],
// and each leaves as its sum times scale.
template <int G, bool Scaled>
static void modal_bank_render_groups(t_modal_bank *bank, int first, int lanes, const float *x,
                                     float *sum, int from, int to, float scale)
{
    // Lanes without a mode keep zero coefficients and states, so they need no special case in the
    // recursion.
    alignas(16) float c[G][3][4] = {}, s1[G][4] = {}, s2[G][4] = {};
    for (int l = 0; l < lanes; ++l)
    {
        // Mode offset l goes to group l / 4, lane l % 4: offset 6 lands in group 1, lane 2.
        const int j = first + l;
        c[l / 4][0][l % 4] = bank->in_gain[j];
        c[l / 4][1][l % 4] = bank->a1[j];
        c[l / 4][2][l % 4] = bank->a2[j];
        s1[l / 4][l % 4] = bank->y1[j];
        s2[l / 4][l % 4] = bank->y2[j];
    }
    __m128 coef[G][3], y1[G], y2[G];
    for (int q = 0; q < G; ++q)
    {
        for (int r = 0; r < 3; ++r)
            coef[q][r] = _mm_load_ps(c[q][r]);
        y1[q] = _mm_load_ps(s1[q]);
        y2[q] = _mm_load_ps(s2[q]);
    }
    // For 18 modes in five groups this is 2, so the last group adds two of its four lanes.
    const int last = lanes - 4 * (G - 1); // modes in the last group
    const __m128 factor = _mm_set1_ps(scale);
    int k = from;
    for (; k + 4 <= to; k += 4)
    {
        const __m128 v[4] = {_mm_set1_ps(x[k]), _mm_set1_ps(x[k + 1]), _mm_set1_ps(x[k + 2]),
                             _mm_set1_ps(x[k + 3])};
        __m128 acc = Scaled ? _mm_setzero_ps() : _mm_loadu_ps(sum + k);
        acc = modal_bank_tile(coef[0], &y1[0], &y2[0], v, acc, G == 1 ? last : 4);
        // The test has to be made at compile time, because with a smaller G these array elements
        // do not exist.
        if constexpr (G > 1)
            acc = modal_bank_tile(coef[1], &y1[1], &y2[1], v, acc, G == 2 ? last : 4);
        if constexpr (G > 2)
            acc = modal_bank_tile(coef[2], &y1[2], &y2[2], v, acc, G == 3 ? last : 4);
        if constexpr (G > 3)
            acc = modal_bank_tile(coef[3], &y1[3], &y2[3], v, acc, G == 4 ? last : 4);
        if constexpr (G > 4)
            acc = modal_bank_tile(coef[4], &y1[4], &y2[4], v, acc, last);
        _mm_storeu_ps(sum + k, Scaled ? _mm_mul_ps(acc, factor) : acc);
    }
    // Up to three samples remain. They add the modes in the same order as the loop above, so where
    // a block is split does not change the order of the sum.
    for (; k < to; ++k)
    {
        const __m128 v = _mm_set1_ps(x[k]);
        alignas(16) float y[G][4];
        for (int q = 0; q < G; ++q)
            _mm_store_ps(y[q], modal_bank_lanes(coef[q], &y1[q], &y2[q], v));
        float acc = Scaled ? 0.0f : sum[k];
        for (int l = 0; l < lanes; ++l)
            acc += y[l / 4][l % 4];
        sum[k] = Scaled ? acc * scale : acc;
    }
    for (int q = 0; q < G; ++q)
    {
        _mm_store_ps(s1[q], y1[q]);
        _mm_store_ps(s2[q], y2[q]);
    }
    // The states go back to the bank for the next block; the padding lanes are discarded.
    for (int l = 0; l < lanes; ++l)
    {
        bank->y1[first + l] = s1[l / 4][l % 4];
        bank->y2[first + l] = s2[l / 4][l % 4];
    }
}

template <bool Scaled>
static void modal_bank_render_pass(t_modal_bank *bank, int first, int lanes, const float *x,
                                   float *sum, int from, int to, float scale)
{
    // Rounds up to whole groups: 1 to 4 modes use one group and 17 to 20 use five. More than 20
    // would overrun the largest version's arrays.
    switch ((lanes + 3) / 4)
    {
        case 1:
            modal_bank_render_groups<1, Scaled>(bank, first, lanes, x, sum, from, to, scale);
            break;
        case 2:
            modal_bank_render_groups<2, Scaled>(bank, first, lanes, x, sum, from, to, scale);
            break;
        case 3:
            modal_bank_render_groups<3, Scaled>(bank, first, lanes, x, sum, from, to, scale);
            break;
        case 4:
            modal_bank_render_groups<4, Scaled>(bank, first, lanes, x, sum, from, to, scale);
            break;
        default:
            modal_bank_render_groups<5, Scaled>(bank, first, lanes, x, sum, from, to, scale);
            break;
    }
}

// The modes of one pass when the active ones render in as few passes as hold them: as many as
// the passes share, rounded up to whole groups, so that no pass is left with a few modes whose
// recursions would run alone.
static int modal_bank_pass_modes(int active)
{
    // 24 modes need two passes with a share of 12, so they render as 12 + 12 rather than 20 + 4.
    // 45 modes need three with a share of 15, rounded to 16, giving 16 + 16 + 13. The count must
    // be at least 1, or the next line divides by zero.
    const int passes = (active + MODAL_BANK_PASS_MODES - 1) / MODAL_BANK_PASS_MODES;
    const int share = (active + passes - 1) / passes;
    return (share + 3) / 4 * 4;
}

void modal_bank_render(t_modal_bank *bank, const float *x, float *sum, int from, int to)
{
    // The passes add to the sums, so these must start at zero. As this happens before x is read, x
    // and sum must be different buffers. An empty range clears nothing.
    memset(sum + from, 0, sizeof(float) * (size_t)(to > from ? to - from : 0));
    if (bank->active_count < 1)
        return;
    const int width = modal_bank_pass_modes(bank->active_count);
    for (int first = 0; first < bank->active_count; first += width)
    {
        const int rest = bank->active_count - first;
        modal_bank_render_pass<false>(bank, first, rest < width ? rest : width, x, sum, from, to,
                                      1.0f);
    }
}

void modal_bank_render_scaled(t_modal_bank *bank, const float *x, float *out, int from, int to,
                              float scale)
{
    // Modes that one pass holds form each sum and scale it in registers.
    if (bank->active_count >= 1 && bank->active_count <= MODAL_BANK_PASS_MODES)
    {
        // This path needs no cleared output, because the scaled version starts its sums from zero
        // itself.
        modal_bank_render_pass<true>(bank, 0, bank->active_count, x, out, from, to, scale);
        return;
    }
    // Larger banks need the finished sum of all passes before scaling; a bank without active modes
    // also comes here and gets silence.
    modal_bank_render(bank, x, out, from, to);
    for (int k = from; k < to; ++k)
        out[k] *= scale;
}

static void modal_bank_set_damping(t_modal_bank *bank, float rate)
{
    // Every mode gets the same rate, replacing the individual ones taken from the table.
    for (int j = 0; j < bank->mode_count; ++j)
    {
        bank->damping_rate[j] = rate;
        bank->damping_per_sample[j] = rate / bank->sample_rate;
    }
}

void modal_bank_change_rate(t_modal_bank *bank, int rate)
{
    if (rate <= 0)
        return;
    // Going from 44100 to 88200 gives q = 0.5, which halves both per-sample values. The damping
    // per second does not depend on the sample rate and stays.
    const float q = bank->sample_rate / (float)rate;
    for (int j = 0; j < bank->mode_count; ++j)
    {
        bank->omega[j] *= q;
        bank->damping_per_sample[j] *= q;
    }
    bank->sample_rate = (float)rate;
}

t_bank_control modal_bank_control(const t_bank_control_id *ids, int id)
{
    // The list has no length; it must end with a BANK_NO_CONTROL entry. The first matching id
    // wins.
    for (; ids->control != BANK_NO_CONTROL; ++ids)
        if (ids->id == id)
            return ids->control;
    return BANK_NO_CONTROL;
}

void modal_bank_set_control(t_modal_bank *bank, t_bank_control control, float v)
{
    switch (control)
    {
        case BANK_AMPLITUDE:
        {
            // Square law with 90 as unity: 90 gives 1 and 45 gives 0.25. The report takes the
            // root, so 0.25 reads 45 again.
            const float a = v * 0.0111111114f;
            bank->amplitude = a * a;
            break;
        }
        case BANK_DAMPING:
            // Higher values ring longer: 0 gives a rate of 1024 per second and 14 gives about 377,
            // with a further factor of e for every 14 steps.
            modal_bank_set_damping(bank, (float)(1024.0 * exp(-(double)v * 0.071428571428571425)));
            bank->recompute = 1;
            break;
        case BANK_DAMP_FREQ:
            // 32 gives 0, the same damping factor for all modes, and 64 gives 1.
            bank->damp_freq = v * 0.03125f - 1.0f;
            bank->recompute = 1;
            break;
        case BANK_MODULATION:
            // Modulation, like the amplitude and the two controls below, is not read by
            // modal_bank_design, so no recompute is requested.
            bank->modulation = mallet_amount(v);
            break;
        case BANK_FREQ_DEV:
            bank->freq_dev = mallet_amount(v);
            break;
        case BANK_AMP_FREQ:
            bank->amp_freq = v * 0.015625f - 1.0f;
            break;
        case BANK_NO_CONTROL:
            break;
    }
}

int modal_bank_report_control(const t_modal_bank *bank, t_bank_control control)
{
    switch (control)
    {
        case BANK_AMPLITUDE:
            return mallet_report_value(sqrt((double)bank->amplitude) * 90.0 + 0.5);
        // Mode 0 stands for the whole bank, since the damping control sets all modes alike. The
        // 0.5 turns the later truncation into rounding.
        case BANK_DAMPING:
            return mallet_report_value(log((double)bank->damping_rate[0] * 0.0009765625) * -14.0 +
                                       0.5);
        case BANK_DAMP_FREQ:
            return mallet_report_value((1.0 + (double)bank->damp_freq) * 32.0 + 0.5);
        case BANK_MODULATION:
            return mallet_amount_report(bank->modulation);
        case BANK_FREQ_DEV:
            return mallet_amount_report(bank->freq_dev);
        case BANK_AMP_FREQ:
            return mallet_report_value((1.0 + (double)bank->amp_freq) * 64.0 + 0.5);
        case BANK_NO_CONTROL:
            break;
    }
    return 0;
}

void modal_bank_save_state(const t_modal_bank *bank, std::ostream &out, const char *indent,
                           const char *amp_freq_field)
{
    // One rate is saved for the bank, and loading gives it to every mode.
    state_write_float(out, indent, " damping      ", bank->damping_rate[0]);
    state_write_float(out, indent, " damp_freq    ", bank->damp_freq);
    // The caller supplies this label. Loading handles only the name amp_freq here; any other name
    // goes to the module's own handler.
    state_write_float(out, indent, amp_freq_field, bank->amp_freq);
    state_write_float(out, indent, " amplitude    ", bank->amplitude);
    state_write_float(out, indent, " modulation   ", bank->modulation);
    state_write_float(out, indent, " freq_dev     ", bank->freq_dev);
}

// Applies a loaded pair if it names a shared control; false for any other name.
static bool modal_bank_load_pair(t_modal_bank *bank, const char *name, float v)
{
    if (strcmp(name, "damping") == 0)
    {
        // A negative rate would make the modes grow, so it is ignored. The pair still counts as
        // handled and is not offered to the module.
        if (v >= 0.0f)
        {
            modal_bank_set_damping(bank, v);
            bank->recompute = 1;
        }
    }
    else if (strcmp(name, "damp_freq") == 0)
    {
        bank->damp_freq = v;
        bank->recompute = 1;
    }
    else if (strcmp(name, "amp_freq") == 0)
        bank->amp_freq = v;
    else if (strcmp(name, "amplitude") == 0)
        bank->amplitude = v;
    else if (strcmp(name, "modulation") == 0)
        bank->modulation = v;
    else if (strcmp(name, "freq_dev") == 0)
        bank->freq_dev = v;
    else
        return false;
    return true;
}

void modal_bank_module_load_state(t_module *m, std::istream &in, t_modal_bank_other_pair other,
                                  const int *ids, int count)
{
    // The cast requires m to be the module part of a t_modal_bank_module.
    t_modal_bank *bank = &((t_modal_bank_module *)m)->bank;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    while (state_read_pair(in, name, value))
    {
        float v = 0.0f;
        // The order of the tests decides who gets a pair: the value must parse, then the shared
        // controls are tried, and only names they refuse reach the module's handler, if there is
        // one.
        if (state_value_float(value, &v) && !modal_bank_load_pair(bank, name, v) &&
            other != nullptr)
            other(m, name, v);
    }
    state_report_loaded(m, ids, count);
}

void modal_bank_module_set_sample_rate(t_module *m, int rate)
{
    modal_bank_change_rate(&((t_modal_bank_module *)m)->bank, rate);
}

void modal_bank_module_destroy(t_module *m)
{
    // Frees only the bank's arrays, not the module record itself.
    modal_bank_free(&((t_modal_bank_module *)m)->bank);
}
