/*
 * Builds the mode table for a body type, turns the listening points into per-mode gains, and runs
 * the modes as two-pole recursions in groups of eight. A table build is followed by the listening
 * gains, which multiply into the heard weights; the render loop reads those weights, never the
 * mode or listening gains themselves. The four run functions share one template and carry the
 * states in the bank from call to call, so batches of different lengths can follow one another.
 */
#include "modules/modal/mode_bank.h"

#include "modules/modal/resonator_kernels.h"
#include "modules/modal/vector_clones.h"

#include <string.h>

int mode_bank_mode_count(int selector)
{
    static const int counts[4] = {4, 16, 30, 70};
    return selector >= 0 && selector <= 3 ? counts[selector] : 30;
}

// Leaves the states, the coefficients and the heard weights as they were. After a build the
// listening gains must be computed again, or the new modes are still weighted by the old shapes,
// and the excitation gains must be set again, or no force reaches the modes.
void mode_bank_build_table(t_mode_bank *b, int t, float r, const float manual[4])
{
    int n = mode_bank_mode_count(b->mode_count_selector);
    int g = 0;
    b->two_d = false;
    switch (t)
    {
        case BODY_FREE_BAR:
            resonator_bar_table(n, b->ratios, b->shapes, &g);
            break;
        case BODY_TUNED_BAR:
            resonator_tuned_bar_table(n, b->ratios, b->shapes, &g);
            break;
        case BODY_MEMBRANE:
        case BODY_PLATE:
            resonator_rect_table(t == BODY_MEMBRANE ? RECT_MEMBRANE : RECT_PLATE, n, r, b->ratios,
                                 b->shapes, &g);
            b->two_d = true;
            break;
        case BODY_MANUAL:
            // The manual body has four modes of six points each whatever the selector says, so the
            // count taken from the selector is replaced here.
            n = 4;
            g = 6;
            resonator_manual_table(manual, b->ratios, b->shapes);
            break;
        default:
            resonator_string_table(n, b->ratios, b->shapes, &g);
            break;
    }
    // Clears just the n lanes of the new table; lanes past n keep older gains, which stay unheard
    // once mode_bank_mute_from has zeroed their mode gain.
    memset(b->exci_gain, 0, sizeof(float) * (size_t)n);
    b->mode_count = n;
    b->grid_points = g;
    b->table_valid = true;
}

void mode_bank_listen_gains(t_mode_bank *b, float left_x, float left_y, float right_x,
                            float right_y)
{
    resonator_shape_gains(b->shapes, b->mode_count, b->grid_points, b->two_d, left_x, left_y,
                          b->listen_gain_left);
    resonator_shape_gains(b->shapes, b->mode_count, b->grid_points, b->two_d, right_x, right_y,
                          b->listen_gain_right);
    mode_bank_refresh_heard(b);
}

void mode_bank_update_listen_gains(t_mode_bank *b, t_smooth_var *left, float left_x, float left_y,
                                   t_smooth_var *right, float right_x, float right_y)
{
    // Current and target are set together with no steps remaining, so the ramp does not later
    // glide away from the position these gains were computed for.
    left->current = left->target = left_x;
    left->remaining = 0;
    right->current = right->target = right_x;
    right->remaining = 0;
    mode_bank_listen_gains(b, left_x, left_y, right_x, right_y);
}

void mode_bank_clear_states(t_mode_bank *b)
{
    memset(b->state_y1, 0, sizeof b->state_y1);
    memset(b->state_y2, 0, sizeof b->state_y2);
}

void mode_bank_mute_from(t_mode_bank *b, int active)
{
    // Rounds up to a whole group: 30 active modes give an end of 32, so lanes 30 and 31 are
    // zeroed, while 32 active modes give 32 and nothing is touched. With both coefficients zero, a
    // muted lane holds no feedback that could keep ringing or grow.
    const int end = (active + 7) / 8 * 8;
    for (int k = active < 0 ? 0 : active; k < end && k < MODE_BANK_LANES; ++k)
        b->mode_gain[k] = b->coef_a1[k] = b->coef_a2[k] = 0.0f;
    mode_bank_refresh_heard(b);
}

void mode_bank_refresh_heard(t_mode_bank *b)
{
    for (int k = 0; k < MODE_BANK_LANES; ++k)
    {
        b->heard_left[k] = b->mode_gain[k] * b->listen_gain_left[k];
        b->heard_right[k] = b->mode_gain[k] * b->listen_gain_right[k];
    }
    // Compares bits, not values: a 0 against a -0 counts as different, which costs only the
    // separate right sums. Equal bits in every lane are what lets the render loop copy left to
    // right.
    b->heard_alike = memcmp(b->heard_left, b->heard_right, sizeof b->heard_left) == 0;
}

// Eight modes at a time, built for both vector widths (vector_clones.h).

typedef float t_mode_lanes __attribute__((vector_size(32), aligned(16), may_alias));

namespace
{
typedef float t_sum_lanes __attribute__((vector_size(16)));

// The sums of four groups of 8, each ((v0 + v4) + (v1 + v5)) + ((v2 + v6) + (v3 + v7)), formed
// side by side.
inline void lanes_sums(const t_mode_lanes &a, const t_mode_lanes &b, const t_mode_lanes &c,
                       const t_mode_lanes &d, float out[4])
{
    const auto halves = [](const t_mode_lanes &v) {
        return __builtin_shufflevector(v, v, 0, 1, 2, 3) +
               __builtin_shufflevector(v, v, 4, 5, 6, 7);
    };
    // Each step adds neighbours: ab holds two partial sums of a, then two of b, and s ends as the
    // full sums of a, b, c and d in that order.
    const t_sum_lanes ha = halves(a), hb = halves(b), hc = halves(c), hd = halves(d);
    const t_sum_lanes ab =
        __builtin_shufflevector(ha, hb, 0, 2, 4, 6) + __builtin_shufflevector(ha, hb, 1, 3, 5, 7);
    const t_sum_lanes cd =
        __builtin_shufflevector(hc, hd, 0, 2, 4, 6) + __builtin_shufflevector(hc, hd, 1, 3, 5, 7);
    const t_sum_lanes s =
        __builtin_shufflevector(ab, cd, 0, 2, 4, 6) + __builtin_shufflevector(ab, cd, 1, 3, 5, 7);
    for (int i = 0; i < 4; ++i)
        out[i] = s[i];
}

// N successive samples of the first `groups` groups of 8 modes. Undriven (every force zero, and
// the gains finite), x * e + tiny is tiny itself, so the gains are not read. Alike (both pick-ups
// hear every mode with the same weight), the right sums are the left ones, so they are not formed.
template <int N, bool driven, bool alike>
__attribute__((always_inline)) inline void run_groups(t_mode_bank *b, int groups,
                                                      const float *force, float *left, float *right)
{
    const float t = 1e-22f; // keeps the states off denormal numbers
    const t_mode_lanes tiny = {t, t, t, t, t, t, t, t};
    t_mode_lanes x[N], l[N], r[N];
#pragma GCC unroll 8
    for (int s = 0; s < N; ++s)
    {
        const float f = force[s];
        x[s] = t_mode_lanes{f, f, f, f, f, f, f, f};
        l[s] = r[s] = t_mode_lanes{0, 0, 0, 0, 0, 0, 0, 0};
    }
    // The vector type is declared with 16-byte alignment and may_alias, which is what allows these
    // casts of the bank's float arrays.
    t_mode_lanes *y1 = (t_mode_lanes *)b->state_y1, *y2 = (t_mode_lanes *)b->state_y2;
    const t_mode_lanes *e = (const t_mode_lanes *)b->exci_gain;
    const t_mode_lanes *a1 = (const t_mode_lanes *)b->coef_a1;
    const t_mode_lanes *a2 = (const t_mode_lanes *)b->coef_a2;
    const t_mode_lanes *hl = (const t_mode_lanes *)b->heard_left;
    const t_mode_lanes *hr = (const t_mode_lanes *)b->heard_right;
    for (int k = 0; k < groups; ++k)
    {
        // Modes do not depend on one another, so a group can run all N samples before the next
        // group starts, with its states loaded and stored once.
        t_mode_lanes older = y2[k], old = y1[k];
#pragma GCC unroll 8
        for (int s = 0; s < N; ++s)
        {
            // The last output enters last: the shortest path from one sample to the next.
            const t_mode_lanes in = driven ? x[s] * e[k] + tiny : tiny;
            const t_mode_lanes y = in - a2[k] * older - a1[k] * old;
            // The output is y[n] - y[n-2], so a constant offset in the states, such as the one the
            // tiny bias leaves, cancels out. It must be taken before older is overwritten below.
            const t_mode_lanes d = y - older;
            l[s] += hl[k] * d;
            if (!alike)
                r[s] += hr[k] * d;
            older = old;
            old = y;
        }
        y2[k] = older;
        y1[k] = old;
    }
    // The sums in fours: left and right of each sample, or the left of four alike.
    float sums[2 * N < 4 ? 4 : 2 * N];
    if constexpr (N == 1)
        lanes_sums(l[0], r[0], l[0], r[0], sums);
    else if constexpr (N == 2)
        lanes_sums(l[0], r[0], l[1], r[1], sums);
    else if constexpr (alike)
#pragma GCC unroll 2
        for (int s = 0; s < N; s += 4)
            lanes_sums(l[s], l[s + 1], l[s + 2], l[s + 3], sums + s);
    else
#pragma GCC unroll 4
        for (int s = 0; s < N; s += 2)
            lanes_sums(l[s], r[s], l[s + 1], r[s + 1], sums + 2 * s);
#pragma GCC unroll 8
    for (int s = 0; s < N; ++s)
    {
        // Four or more alike samples are packed one sum per sample; otherwise left and right
        // alternate, so sample 3 of an unlike batch reads sums 6 and 7. Two alike samples still
        // use the alternating layout, with the unused right sums ignored.
        left[s] = alike && N >= 4 ? sums[s] : sums[2 * s];
        right[s] = alike ? left[s] : sums[2 * s + 1];
    }
}

template <int N>
__attribute__((always_inline)) inline void
run_samples(t_mode_bank *b, int active, const float *force, float *left, float *right)
{
    // One nonzero force makes the whole batch driven; its zero samples still get the tiny bias
    // alone, as in the undriven loop.
    bool driven = false;
#pragma GCC unroll 8
    for (int s = 0; s < N; ++s)
        driven = driven || force[s] != 0.0f;
    // 30 active modes run as 4 groups, 70 as 9, and 0 as none, which gives silence on both sides
    // and leaves the states alone.
    const int groups = (active + 7) / 8;
    if (driven)
    {
        if (b->heard_alike)
            run_groups<N, true, true>(b, groups, force, left, right);
        else
            run_groups<N, true, false>(b, groups, force, left, right);
    }
    else if (b->heard_alike)
        run_groups<N, false, true>(b, groups, force, left, right);
    else
        run_groups<N, false, false>(b, groups, force, left, right);
}
} // namespace

MODAL_VECTOR_CLONES void mode_bank_run(t_mode_bank *b, int active, float force, float *left,
                                       float *right)
{
    run_samples<1>(b, active, &force, left, right);
}

MODAL_VECTOR_CLONES void mode_bank_run_pair(t_mode_bank *b, int active, const float force[2],
                                            float left[2], float right[2])
{
    run_samples<2>(b, active, force, left, right);
}

MODAL_VECTOR_CLONES void mode_bank_run_quad(t_mode_bank *b, int active, const float force[4],
                                            float left[4], float right[4])
{
    run_samples<4>(b, active, force, left, right);
}

// Gains, coefficients and the active count are fixed for the whole batch, so a change to them can
// take effect only between calls.
MODAL_VECTOR_CLONES void mode_bank_run_eight(t_mode_bank *b, int active, const float force[8],
                                             float left[8], float right[8])
{
    run_samples<8>(b, active, force, left, right);
}
