// qel_resonator per run of samples: the two resonators in the chosen topology. Modes are
// independent, so they run four at a time in vectors; every sum over modes adds its terms in one
// fixed order (below), whatever the vector width.
#include "modules/modal/qel_resonator.h"
#include "modules/modal/vector_clones.h"

#include <string.h>
#include <utility>

#define QEL_INLINE __attribute__((always_inline)) inline

typedef double t_qel_pair __attribute__((vector_size(16)));
typedef double t_qel_quad __attribute__((vector_size(32)));

// Every helper below is inlined into the one routine at the end: no call passes a vector, so the
// vector calling convention of processors without 256-bit registers never applies.
#pragma GCC diagnostic ignored "-Wpsabi"
namespace
{
QEL_INLINE t_qel_quad load4(const double *p)
{
    t_qel_quad v;
    memcpy(&v, p, sizeof v);
    return v;
}

QEL_INLINE void store4(double *p, const t_qel_quad &v)
{
    memcpy(p, &v, sizeof v);
}

QEL_INLINE t_qel_quad splat(double v)
{
    return t_qel_quad{v, v, v, v};
}

QEL_INLINE t_qel_pair low(const t_qel_quad &v)
{
    return __builtin_shufflevector(v, v, 0, 1);
}

QEL_INLINE t_qel_pair high(const t_qel_quad &v)
{
    return __builtin_shufflevector(v, v, 2, 3);
}

// Lanes below `valid` (1 to 4) from v, the others from keep.
QEL_INLINE t_qel_quad select_lanes(const t_qel_quad &v, const t_qel_quad &keep, int valid)
{
    typedef long long t_mask __attribute__((vector_size(32)));
    const t_mask lane = {0, 1, 2, 3};
    return lane < (long long)valid ? v : keep;
}

QEL_INLINE t_qel_quad clamp4(const t_qel_quad &v, const t_qel_quad &limit)
{
    const t_qel_quad below = -limit;
    return v < below ? below : (v > limit ? limit : v);
}

// A weighted sum in four partial sums: modes 4j + i go to partial i over the whole groups of
// four, partials 0 + 2 and 1 + 3 are then joined, a last pair joins them, and a last odd mode
// joins the first before the two are added.
struct t_sum_fours
{
    t_qel_quad acc = {0.0, 0.0, 0.0, 0.0};

    QEL_INLINE void add(const t_qel_quad &term) { acc += term; }
    // The sum with the terms of the last `valid` (0 to 3) modes, in lanes 0 to valid - 1.
    QEL_INLINE double finish(const t_qel_quad &tail, int valid) const
    {
        t_qel_pair s = low(acc) + high(acc);
        if (valid >= 2)
            s += low(tail);
        double even = s[0];
        // One of two fixed lanes: a lane picked by index would pass through memory.
        if (valid & 1)
            even += valid == 1 ? tail[0] : tail[2];
        return even + s[1];
    }
};

// A weighted sum in two partial sums, even and odd modes, added at the end.
struct t_sum_twos
{
    t_qel_pair acc = {0.0, 0.0};

    QEL_INLINE void add(const t_qel_quad &term)
    {
        acc += low(term);
        acc += high(term);
    }
    // The last `valid` (1 to 4) modes.
    QEL_INLINE void add_tail(const t_qel_quad &term, int valid)
    {
        if (valid >= 2)
            acc += low(term);
        if (valid == 4)
            acc += high(term);
        else if (valid & 1)
            acc[0] += valid == 1 ? term[0] : term[2];
    }
    QEL_INLINE double finish() const { return acc[0] + acc[1]; }
};

// The even and odd sums of two samples side by side, in lanes 0, 1 and 2, 3: the terms of both
// samples go in with one addition per pair of modes.
struct t_sum_twos_2
{
    t_qel_quad acc = {0.0, 0.0, 0.0, 0.0};

    QEL_INLINE void add(const t_qel_quad &first, const t_qel_quad &second)
    {
        acc += __builtin_shufflevector(first, second, 0, 1, 4, 5);
        acc += __builtin_shufflevector(first, second, 2, 3, 6, 7);
    }
    QEL_INLINE void add_tail(const t_qel_quad &first, const t_qel_quad &second, int valid)
    {
        if (valid >= 2)
            acc += __builtin_shufflevector(first, second, 0, 1, 4, 5);
        if (valid == 4)
            acc += __builtin_shufflevector(first, second, 2, 3, 6, 7);
        else if (valid & 1)
        {
            // The last mode is even: only lanes 0 and 2 take it.
            const t_qel_quad last = valid == 1 ? __builtin_shufflevector(first, second, 0, 0, 4, 4)
                                               : __builtin_shufflevector(first, second, 2, 2, 6, 6);
            const t_qel_quad sum = acc + last;
            acc = __builtin_shufflevector(sum, acc, 0, 5, 2, 7);
        }
    }
    QEL_INLINE double finish_first() const { return acc[0] + acc[1]; }
    QEL_INLINE double finish_second() const { return acc[2] + acc[3]; }
};

// A's output weight of each mode: held to its limit, moved by the pitch modulation when there
// is some.
QEL_INLINE t_qel_quad weight_a(const t_qel_reso_side *a, int k, double mod)
{
    if (mod == 0.0)
        return load4(a->coef_c1_rest + k);
    return clamp4(load4(a->coef_c1 + k) + load4(a->coef_c1_slope + k) * splat(mod),
                  load4(a->coef_c1_limit + k));
}

QEL_INLINE t_qel_quad feedback_a(const t_qel_reso_side *a, int k, double mod)
{
    if (mod == 0.0)
        return load4(a->coef_a1_rest + k);
    return clamp4(load4(a->coef_a1 + k) + load4(a->coef_a1_slope + k) * splat(mod),
                  load4(a->coef_a1_limit + k));
}

// Sum over n modes of c1 y1 + c2 y2 with the weights c1 of B, or of A at this modulation; without
// modulation in fours, with it in twos.
QEL_INLINE double weighted_sum(const t_qel_reso_side *side, const double *y1, const double *y2,
                               bool is_a, double mod, int n)
{
    const int whole = n & ~3, rest = n & 3;
    if (is_a && mod != 0.0)
    {
        t_sum_twos sum;
        for (int k = 0; k < whole; k += 4)
            sum.add(weight_a(side, k, mod) * load4(y1 + k) +
                    load4(side->coef_c2 + k) * load4(y2 + k));
        if (rest != 0)
            sum.add_tail(weight_a(side, whole, mod) * load4(y1 + whole) +
                             load4(side->coef_c2 + whole) * load4(y2 + whole),
                         rest);
        return sum.finish();
    }
    const double *c1 = is_a ? side->coef_c1_rest : side->coef_c1;
    t_sum_fours sum;
    for (int k = 0; k < whole; k += 4)
        sum.add(load4(c1 + k) * load4(y1 + k) + load4(side->coef_c2 + k) * load4(y2 + k));
    t_qel_quad tail = {0.0, 0.0, 0.0, 0.0};
    if (rest != 0)
        tail = load4(c1 + whole) * load4(y1 + whole) +
               load4(side->coef_c2 + whole) * load4(y2 + whole);
    return sum.finish(tail, rest);
}

// One pass of a tube: the line-1 input, the fractional read with its history, the low-pass and
// reflection into line 2; every index moves on by one.
QEL_INLINE void tube_step(t_qel_reso_side *side, double drive)
{
    double *line_1 = side->tube_line_1, *line_2 = side->tube_line_2, *h = side->tube_history;
    line_1[side->write_1] = QEL_STATE_GAIN * drive - line_2[side->read_2];
    const double newest = line_1[side->read_1];
    const double *w = side->tube_interp;
    const double v =
        w[0] * newest + w[1] * h[1] + w[2] * h[2] + w[3] * h[3] + w[4] * h[4] + w[5] * h[5];
    for (int i = 4; i >= 1; --i)
        h[i + 1] = h[i];
    h[1] = newest;
    line_2[side->write_2] =
        (side->coef_c1[0] * side->tube_lp_state + side->tube_lp_gain * v) * side->tube_reflection;
    side->tube_lp_state = v - side->coef_a1[0] * side->tube_lp_state;
    side->write_1 = (side->write_1 + 1) & QEL_TUBE_MASK;
    side->read_1 = (side->read_1 + 1) & QEL_TUBE_MASK;
    side->read_2 = (side->read_2 + 1) & QEL_TUBE_MASK;
    side->write_2 = (side->write_2 + 1) & QEL_TUBE_MASK;
}

QEL_INLINE double tube_output(const t_qel_reso_side *side)
{
    return -2.0 * side->cpl_sum * side->tube_line_2[side->read_2];
}

// N samples of four of A's modes from k, driven by their shares of the force alone; their
// outputs with the unmodulated weights go to the even and odd sums of each sample, two samples to
// a sum but for a lone last one. Lanes from `valid` on are no modes: they start silent and are
// neither summed nor stored. Unmodulated, the feedback is the one held to its limit for all N.
template <int N, bool modulated>
QEL_INLINE void modes_a_alone(t_qel_reso_side *a, int k, int valid, const t_qel_quad *force,
                              const double *mod, t_sum_twos_2 *sums, t_sum_twos *lone)
{
    const t_qel_quad gain = splat(QEL_STATE_GAIN), zero = splat(0.0);
    const t_qel_quad stored_1 = load4(a->state_y1 + k), stored_2 = load4(a->state_y2 + k);
    const t_qel_quad g = select_lanes(load4(a->exci_gain + k), zero, valid);
    t_qel_quad y1 = select_lanes(stored_1, zero, valid), y2 = select_lanes(stored_2, zero, valid);
    const t_qel_quad a1_rest = load4(a->coef_a1_rest + k), a2 = load4(a->coef_a2 + k);
    const t_qel_quad c1 = load4(a->coef_c1 + k), c2 = load4(a->coef_c2 + k);
    t_qel_quad terms[N];
#pragma GCC unroll 8
    for (int s = 0; s < N; ++s)
    {
        terms[s] = c1 * y1 + c2 * y2;
        const t_qel_quad a1 = modulated ? feedback_a(a, k, mod[s]) : a1_rest;
        const t_qel_quad y = gain * (g * force[s]) - a2 * y2 - a1 * y1;
        y2 = y1;
        y1 = y;
        if (s & 1)
        {
            if (valid == 4)
                sums[s / 2].add(terms[s - 1], terms[s]);
            else
                sums[s / 2].add_tail(terms[s - 1], terms[s], valid);
        }
        else if (s == N - 1)
        {
            if (valid == 4)
                lone->add(terms[s]);
            else
                lone->add_tail(terms[s], valid);
        }
    }
    store4(a->state_y1 + k, select_lanes(y1, stored_1, valid));
    store4(a->state_y2 + k, select_lanes(y2, stored_2, valid));
}

template <int N, bool modulated>
QEL_INLINE void modes_a_alone_all(t_qel_reso_side *a, const t_qel_quad *force, const double *mod,
                                  t_sum_twos_2 *sums, t_sum_twos *lone)
{
    const int n = a->active_modes, whole = n & ~3, rest = n & 3;
    for (int k = 0; k < whole; k += 4)
        modes_a_alone<N, modulated>(a, k, 4, force, mod, sums, lone);
    if (rest != 0)
        modes_a_alone<N, modulated>(a, whole, rest, force, mod, sums, lone);
}

// N samples of A alone: out = the modes' output with the unmodulated weights and the modes'
// direct share of the force.
template <int N>
QEL_INLINE void run_a_alone(t_qel_reso_side *a, const double *force, const double *mod, double *out)
{
    bool modulated = false;
#pragma GCC unroll 8
    for (int s = 0; s < N; ++s)
        modulated = modulated || mod[s] != 0.0;
    t_sum_twos_2 sums[N / 2 > 0 ? N / 2 : 1];
    t_sum_twos lone;
    t_qel_quad forces[N];
#pragma GCC unroll 8
    for (int s = 0; s < N; ++s)
        forces[s] = splat(force[s]);
    if (modulated)
        modes_a_alone_all<N, true>(a, forces, mod, sums, &lone);
    else
        modes_a_alone_all<N, false>(a, forces, mod, sums, &lone);
    // Four samples at a time: the even and odd sums of each side by side.
    const double e = 0.0;
    int s = 0;
#pragma GCC unroll 2
    for (; s + 4 <= N; s += 4)
    {
        const t_qel_quad &p = sums[s / 2].acc, &q = sums[s / 2 + 1].acc;
        const t_qel_quad o =
            __builtin_shufflevector(p, q, 0, 2, 4, 6) + __builtin_shufflevector(p, q, 1, 3, 5, 7);
        store4(out + s, o + (splat(a->cpl_gain_sum) * load4(force + s) - splat(a->cpl_sum * e)));
    }
    for (; s < N; ++s)
    {
        const double o = (s & 1) ? sums[s / 2].finish_second()
                                 : (s == N - 1 ? lone.finish() : sums[s / 2].finish_first());
        out[s] = o + (a->cpl_gain_sum * force[s] - a->cpl_sum * e);
    }
}

// N samples of four of B's modes from k driven by the force: their outputs from the states
// before each step go to the sums of each sample.
template <int N>
QEL_INLINE void modes_b_alone(t_qel_reso_side *b, int k, int valid, const double *force,
                              t_sum_fours *sums, t_qel_quad *tails)
{
    const t_qel_quad zero = splat(0.0);
    const t_qel_quad stored_1 = load4(b->state_y1 + k), stored_2 = load4(b->state_y2 + k);
    t_qel_quad y1 = select_lanes(stored_1, zero, valid), y2 = select_lanes(stored_2, zero, valid);
    const t_qel_quad a1 = load4(b->coef_a1 + k), a2 = load4(b->coef_a2 + k);
    const t_qel_quad c1 = load4(b->coef_c1 + k), c2 = load4(b->coef_c2 + k);
#pragma GCC unroll 8
    for (int s = 0; s < N; ++s)
    {
        const t_qel_quad term = c1 * y1 + c2 * y2;
        const t_qel_quad y = splat(QEL_STATE_GAIN * force[s]) - a1 * y1 - a2 * y2;
        if (valid == 4)
            sums[s].add(term);
        else
            tails[s] = term;
        y2 = y1;
        y1 = y;
    }
    store4(b->state_y1 + k, select_lanes(y1, stored_1, valid));
    store4(b->state_y2 + k, select_lanes(y2, stored_2, valid));
}

// N samples of B driven by the force alone: out = its output and its direct share of the force.
template <int N>
QEL_INLINE void run_b_alone(t_qel_reso_side *b, const double *force, double *out)
{
    const int n = b->active_modes, whole = n & ~3, rest = n & 3;
    t_sum_fours sums[N];
    t_qel_quad tails[N] = {};
    for (int k = 0; k < whole; k += 4)
        modes_b_alone<N>(b, k, 4, force, sums, tails);
    if (rest != 0)
        modes_b_alone<N>(b, whole, rest, force, sums, tails);
#pragma GCC unroll 8
    for (int s = 0; s < N; ++s)
        out[s] = sums[s].finish(tails[s], rest) + force[s] * b->cpl_sum;
}

// A's output without the coupling: its modes, or its tube with its direct share of the force.
QEL_INLINE void render_a_alone(t_qel_reso_side *a, bool tube, const double *force,
                               const double *mod, double *out, int n)
{
    if (tube)
    {
        for (int s = 0; s < n; ++s)
        {
            const double s_a = tube_output(a);
            tube_step(a, force[s]);
            out[s] = s_a + force[s] * a->cpl_sum;
        }
        return;
    }
    // In groups of 8 samples, then 4, 2 and 1.
    int s = 0;
    for (; s + 8 <= n; s += 8)
        run_a_alone<8>(a, force + s, mod + s, out + s);
    if (s + 4 <= n)
    {
        run_a_alone<4>(a, force + s, mod + s, out + s);
        s += 4;
    }
    if (s + 2 <= n)
    {
        run_a_alone<2>(a, force + s, mod + s, out + s);
        s += 2;
    }
    if (s < n)
        run_a_alone<1>(a, force + s, mod + s, out + s);
}

// B's output driven by the force alone.
QEL_INLINE void render_b_alone(t_qel_reso_side *b, bool tube, const double *force, double *out,
                               int n)
{
    if (tube)
    {
        for (int s = 0; s < n; ++s)
        {
            out[s] = tube_output(b) + force[s] * b->cpl_sum;
            tube_step(b, force[s]);
        }
        return;
    }
    int s = 0;
    for (; s + 8 <= n; s += 8)
        run_b_alone<8>(b, force + s, out + s);
    if (s + 4 <= n)
    {
        run_b_alone<4>(b, force + s, out + s);
        s += 4;
    }
    if (s + 2 <= n)
    {
        run_b_alone<2>(b, force + s, out + s);
        s += 2;
    }
    if (s < n)
        run_b_alone<1>(b, force + s, out + s);
}

// Where a resonator's two states stand during a run: the newest and the one before. Sample by
// sample each step writes its new states over the older ones, and the two arrays take turns; at
// the end of the run the record's arrays get their meaning back. The mode count is taken once for
// the run: the state stores could otherwise be taken to change it.
struct t_qel_states
{
    double *newest, *older;
    int modes;

    QEL_INLINE void step() { std::swap(newest, older); }
    // Puts the newest states back in state_y1.
    QEL_INLINE void settle(t_qel_reso_side *side) const
    {
        if (newest == side->state_y1)
            return;
        for (int k = 0; k < modes; ++k)
            std::swap(side->state_y1[k], side->state_y2[k]);
    }
};

// The new states of four of A's modes from k, whose newest states are old1, driven by their
// shares of the force f less the coupling e; written over the older states. Lanes from `valid` on
// are no modes and keep their states.
template <bool modulated>
QEL_INLINE t_qel_quad new_states_a(t_qel_reso_side *a, const t_qel_states &y, int k, int valid,
                                   const t_qel_quad &old1, const t_qel_quad &f, const t_qel_quad &e,
                                   double mod)
{
    const t_qel_quad old2 = load4(y.older + k);
    const t_qel_quad i = load4(a->exci_gain + k) * f - e;
    const t_qel_quad a1 = modulated ? feedback_a(a, k, mod) : load4(a->coef_a1_rest + k);
    const t_qel_quad v = splat(QEL_STATE_GAIN) * i - load4(a->coef_a2 + k) * old2 - a1 * old1;
    store4(y.older + k, valid == 4 ? v : select_lanes(v, old2, valid));
    return v;
}

// One step of four of A's modes from k; returns their terms at the next sample, at the next
// modulation.
template <bool modulated, bool next_modulated>
QEL_INLINE t_qel_quad step_a_quad(t_qel_reso_side *a, const t_qel_states &y, int k, int valid,
                                  const t_qel_quad &f, const t_qel_quad &e, double mod,
                                  double next_mod)
{
    const t_qel_quad old1 = load4(y.newest + k);
    const t_qel_quad v = new_states_a<modulated>(a, y, k, valid, old1, f, e, mod);
    const t_qel_quad w = next_modulated ? weight_a(a, k, next_mod) : load4(a->coef_c1_rest + k);
    return w * v + load4(a->coef_c2 + k) * old1;
}

template <bool modulated, bool next_modulated>
QEL_INLINE double step_a_coupled(t_qel_reso_side *a, const t_qel_states &y, double force, double e,
                                 double mod, double next_mod)
{
    const int whole = y.modes & ~3, rest = y.modes & 3;
    const t_qel_quad f = splat(force), ev = splat(e);
    if (next_modulated)
    {
        t_sum_twos sum;
        for (int k = 0; k < whole; k += 4)
            sum.add(step_a_quad<modulated, true>(a, y, k, 4, f, ev, mod, next_mod));
        if (rest != 0)
            sum.add_tail(step_a_quad<modulated, true>(a, y, whole, rest, f, ev, mod, next_mod),
                         rest);
        return sum.finish();
    }
    t_sum_fours sum;
    for (int k = 0; k < whole; k += 4)
        sum.add(step_a_quad<modulated, false>(a, y, k, 4, f, ev, mod, next_mod));
    t_qel_quad tail = splat(0.0);
    if (rest != 0)
        tail = step_a_quad<modulated, false>(a, y, whole, rest, f, ev, mod, next_mod);
    return sum.finish(tail, rest);
}

// One step of A's modes driven by their shares of the force less the coupling e. Returns their
// output at the next sample, at the next modulation.
QEL_INLINE double step_a_coupled(t_qel_reso_side *a, const t_qel_states &y, double force, double e,
                                 double mod, double next_mod)
{
    if (mod != 0.0)
        return next_mod != 0.0 ? step_a_coupled<true, true>(a, y, force, e, mod, next_mod)
                               : step_a_coupled<true, false>(a, y, force, e, mod, next_mod);
    return next_mod != 0.0 ? step_a_coupled<false, true>(a, y, force, e, mod, next_mod)
                           : step_a_coupled<false, false>(a, y, force, e, mod, next_mod);
}

// The last step of a run: A's new states alone, as the next run sums its modes afresh.
template <bool modulated>
QEL_INLINE void step_a_last(t_qel_reso_side *a, const t_qel_states &y, double force, double e,
                            double mod)
{
    const int whole = y.modes & ~3, rest = y.modes & 3;
    const t_qel_quad f = splat(force), ev = splat(e);
    for (int k = 0; k < whole; k += 4)
        new_states_a<modulated>(a, y, k, 4, load4(y.newest + k), f, ev, mod);
    if (rest != 0)
        new_states_a<modulated>(a, y, whole, rest, load4(y.newest + whole), f, ev, mod);
}

// The new states of four of B's modes from k, whose newest states are old1, driven by in.
QEL_INLINE t_qel_quad new_states_b(t_qel_reso_side *b, const t_qel_states &y, int k, int valid,
                                   const t_qel_quad &old1, const t_qel_quad &in)
{
    const t_qel_quad old2 = load4(y.older + k);
    const t_qel_quad v = in - load4(b->coef_a1 + k) * old1 - load4(b->coef_a2 + k) * old2;
    store4(y.older + k, valid == 4 ? v : select_lanes(v, old2, valid));
    return v;
}

// One step of four of B's modes from k driven by in; returns their terms at the next sample.
QEL_INLINE t_qel_quad step_b_quad(t_qel_reso_side *b, const t_qel_states &y, int k, int valid,
                                  const t_qel_quad &in)
{
    const t_qel_quad old1 = load4(y.newest + k);
    const t_qel_quad v = new_states_b(b, y, k, valid, old1, in);
    return load4(b->coef_c1 + k) * v + load4(b->coef_c2 + k) * old1;
}

// One step of B's modes driven by g. Returns their output at the next sample.
QEL_INLINE double step_b_coupled(t_qel_reso_side *b, const t_qel_states &y, double g)
{
    const int whole = y.modes & ~3, rest = y.modes & 3;
    const t_qel_quad in = splat(QEL_STATE_GAIN * g);
    t_sum_fours sum;
    for (int k = 0; k < whole; k += 4)
        sum.add(step_b_quad(b, y, k, 4, in));
    t_qel_quad tail = splat(0.0);
    if (rest != 0)
        tail = step_b_quad(b, y, whole, rest, in);
    return sum.finish(tail, rest);
}

// The last step of a run: B's new states alone.
QEL_INLINE void step_b_last(t_qel_reso_side *b, const t_qel_states &y, double g)
{
    const int whole = y.modes & ~3, rest = y.modes & 3;
    const t_qel_quad in = splat(QEL_STATE_GAIN * g);
    for (int k = 0; k < whole; k += 4)
        new_states_b(b, y, k, 4, load4(y.newest + k), in);
    if (rest != 0)
        new_states_b(b, y, whole, rest, load4(y.newest + whole), in);
}

// A driving B: each sample's junction needs both outputs, and each step of a resonator's modes
// but the run's last yields their output at the next sample. The junction's gains stay in locals:
// the state stores could otherwise be taken to change them.
template <bool tube_a, bool tube_b>
QEL_INLINE void render_coupled(t_qel_reso_side *a, t_qel_reso_side *b, const double *force,
                               const double *mod, double *out, int n)
{
    t_qel_states y_a = {a->state_y1, a->state_y2, a->active_modes};
    t_qel_states y_b = {b->state_y1, b->state_y2, b->active_modes};
    double s_a =
        tube_a ? 0.0 : weighted_sum(a, a->state_y1, a->state_y2, true, mod[0], a->active_modes);
    double s_b =
        tube_b ? 0.0 : weighted_sum(b, b->state_y1, b->state_y2, false, 0.0, b->active_modes);
    const double cpl_a = a->cpl_sum, cpl_gain_a = a->cpl_gain_sum, cpl_b = b->cpl_sum;
    const double junction = cpl_a * cpl_b + 1.0, out_gain = b->out_gain;
    for (int s = 0; s < n; ++s)
    {
        if (tube_a)
            s_a = tube_output(a);
        if (tube_b)
            s_b = tube_output(b);
        const double g = (cpl_gain_a * force[s] + s_a - cpl_a * s_b) / junction;
        const double e = s_b + g * cpl_b;
        out[s] = e * 6000000.0 * out_gain;
        const bool last = s + 1 == n;
        if (tube_a)
            tube_step(a, force[s] - e);
        else
        {
            if (!last)
                s_a = step_a_coupled(a, y_a, force[s], e, mod[s], mod[s + 1]);
            else if (mod[s] != 0.0)
                step_a_last<true>(a, y_a, force[s], e, mod[s]);
            else
                step_a_last<false>(a, y_a, force[s], e, mod[s]);
            y_a.step();
        }
        if (tube_b)
            tube_step(b, g);
        else
        {
            if (!last)
                s_b = step_b_coupled(b, y_b, g);
            else
                step_b_last(b, y_b, g);
            y_b.step();
        }
    }
    if (!tube_a)
        y_a.settle(a);
    if (!tube_b)
        y_b.settle(b);
}

// out = out 3000 g, four samples at a time.
QEL_INLINE void scale(double *out, int n, double g)
{
    int s = 0;
    for (; s + 4 <= n; s += 4)
        store4(out + s, load4(out + s) * splat(3000.0) * splat(g));
    for (; s < n; ++s)
        out[s] = out[s] * 3000.0 * g;
}
} // namespace

// Other topologies are silent and leave every state.
MODAL_VECTOR_CLONES void qel_resonator_render(t_qel_resonator *x, const double *force,
                                              const double *mod, double *out, int n)
{
    const int topologie = x->topologie_current;
    t_qel_reso_side *a = &x->side_a, *b = &x->side_b;
    const bool tube_a = qel_is_tube(qel_geometry(&x->params_a));
    const bool tube_b = qel_is_tube(qel_geometry(&x->params_b));
    const double g_a = a->out_gain, g_b = b->out_gain;
    switch (topologie)
    {
        case QEL_A_ALONE:
            render_a_alone(a, tube_a, force, mod, out, n);
            scale(out, n, g_a);
            break;
        case QEL_B_ALONE:
            render_b_alone(b, tube_b, force, out, n);
            scale(out, n, g_b);
            break;
        case QEL_PARALLEL:
        {
            double o_b[QEL_RUN_LENGTH];
            render_a_alone(a, tube_a, force, mod, out, n);
            render_b_alone(b, tube_b, force, o_b, n);
            for (int s = 0; s < n; ++s)
                out[s] = (out[s] + o_b[s]) * 3000.0 * g_a * g_b / (g_a + g_b);
            break;
        }
        case QEL_COUPLED:
            if (tube_a)
            {
                if (tube_b)
                    render_coupled<true, true>(a, b, force, mod, out, n);
                else
                    render_coupled<true, false>(a, b, force, mod, out, n);
            }
            else if (tube_b)
                render_coupled<false, true>(a, b, force, mod, out, n);
            else
                render_coupled<false, false>(a, b, force, mod, out, n);
            break;
        default:
            memset(out, 0, sizeof(double) * (size_t)n);
            break;
    }
}
