// The brass model's bore length tuning: each note's bore is rescaled until the lip-and-bore
// system oscillates at the note's pitch (by the phase condition between the lip filter and the
// bore impedance), or, for valve combinations, one bore per combination is tuned to
// equal-tempered steps below the base note and every note is assigned a combination.
#include "modules/wave_guide/brass_record.h"

#include <complex>
#include <math.h>
#include <new>

typedef std::complex<double> t_brass_complex;

#define BRASS_LAST_BIN   4095
#define BRASS_VALVE_BINS 2000
#define BRASS_RESONANCES 127

namespace
{
struct note_impedance
{
    t_brass_complex nz, dz;
};
} // namespace

static t_brass_complex brass_poly(const double *c, int first, int count, t_brass_complex z1)
{
    t_brass_complex sum = 0.0, power = std::pow(z1, first);
    for (int i = 0; i < count; ++i, power *= z1)
        sum += c[i] * power;
    return sum;
}

// The numerator and denominator of a note's impedance at angle w, the register path weighted
// by `w_register`.
static note_impedance brass_note_at(const t_brass *x, int note, double w, double w_register)
{
    const t_brass_complex z1 = std::polar(1.0, -w);
    const double *q = x->bore_filters[0][note], *r = x->bore_filters[1][note];
    const double *s = x->bore_filters[2][note], *p = x->bore_filters[3][note];
    const t_brass_complex zd = std::polar(1.0, -w * x->bore_delay[note]);
    const t_brass_complex zr = std::polar(1.0, -w * x->secondary_bore_delay[note]) * w_register;
    const t_brass_complex rr = brass_poly(r, 0, 5, z1), pp = brass_poly(p, 0, 5, z1);
    note_impedance out;
    out.nz = brass_poly(q, 0, 6, z1) + (zd + zr) * rr;
    out.dz = 1.0 - brass_poly(s + 1, 1, 5, z1) - (zd + zr) * pp;
    return out;
}

// The phase term of the lip filter B/D at each bin.
static void brass_lip_table(const t_brass *x, double *table, int bins)
{
    const double y = x->z_cor.getValue() * 0.5830951894845301, kappa = 0.9705882352941174;
    const double *c = x->reed.filter;
    const int m = x->reed.delay;
    const double step = 3.14159265358979 / bins;
    for (int k = 0; k < bins; ++k)
    {
        const t_brass_complex z1 = std::polar(1.0, -k * step);
        const t_brass_complex zm = std::polar(1.0, -k * step * m);
        const t_brass_complex d = 1.0 - c[0] * z1 - c[1] * z1 * z1 - c[2] * z1 * z1 * z1 -
                                  zm * (c[3] + c[4] * z1 + c[5] * z1 * z1);
        const t_brass_complex b = c[6] * z1 + c[7] * z1 * z1 + c[8] * z1 * z1 * z1 +
                                  zm * (c[9] + c[10] * z1 + c[11] * z1 * z1);
        table[k] = (((1.0 + kappa * y) * d - y * b) / ((1.0 - kappa * y) * d + y * b)).imag();
    }
}

static int32_t brass_clamp(double v, int32_t lo, int32_t hi)
{
    if (!(v >= lo))
        return lo;
    return v > hi ? hi : (int32_t)v;
}

// The bin where the note's phase condition crosses zero downwards the wanted number of times;
// the search ends at bin 4095 or at the table's end, which then counts as a crossing.
static int brass_find_crossing(const t_brass *x, const double *table, int bins, int note,
                               double pitch, bool overblown)
{
    const double step = 3.14159265358979 / bins;
    const int wanted = overblown ? 2 : 1;
    const double w_register = overblown ? 1.0 - x->register_hole.getValue() : 0.0;
    int start = (int)floor(pitch / (overblown ? 3.0 : 1.5) + 0.5);
    start = start > 4000 ? 4000 : (start < 20 ? 20 : start);
    const int last = bins - 1 < BRASS_LAST_BIN ? bins - 1 : BRASS_LAST_BIN;
    int found[2] = {last, last}, count = 0;
    float previous = 1.0f;
    for (int k = start + 1; k <= last && count < wanted; ++k)
    {
        const note_impedance z = brass_note_at(x, note, k * step, w_register);
        const float v = (float)(((z.nz - z.dz) / (z.nz + z.dz)).imag() - table[k]);
        const bool closer = fabsf(v) < fabsf(previous);
        if ((previous >= 0.0f && v <= 0.0f) || k == last)
            found[count++] = closer ? k : k - 1;
        previous = v;
    }
    return found[wanted - 1];
}

void brass_tune_instrument(t_brass *x)
{
    const double fs = x->rate;
    const double t = floor(log(x->reed_frequency.getValue() / 440.0) * 17.31234049066756 + 69.5);
    const int count = !(t >= -2.0) ? 0 : (t < 126.0 ? (int)t + 2 : BRASS_NOTES);
    brass_compute_impedance(x);
    const int bins = (int)floor(0.5 * fs);
    double *table = bins > 0 ? new (std::nothrow) double[bins] : nullptr;
    if (table == nullptr)
        return;
    brass_lip_table(x, table, bins);
    const int overblow = (int)x->overblow_note.getValue();
    for (int pass = 0; pass < 5; ++pass)
        for (int j = 0; j < count; ++j)
        {
            const double pitch = 440.0 * brass_note_ratio(j);
            const bool overblown = j >= overblow;
            const int found = brass_find_crossing(x, table, bins, j, pitch, overblown);
            brass_compute_note_impedance(x, found / pitch * x->note_resonance[j], j);
            x->secondary_bore_delay[j] =
                overblown ? brass_clamp(floor(x->bore_delay[j] + 0.5 - fs / found), 1, 8192)
                          : x->bore_delay[j];
            x->tube_D[j] = x->tube_delay[j] = x->bore_delay[j];
            x->reg_D[j] = x->reg_delay[j] = x->secondary_bore_delay[j];
        }
    for (int n = 0; n < BRASS_NOTES; ++n)
    {
        for (double &v : x->zeta_tuning[n].velocity)
            v = x->zeta_note[n];
        for (double &v : x->reed_baU[n].velocity)
            v = 0.0;
        x->baU_pitch[n] = 0.0f;
    }
    delete[] table;
}

// The resonance bins of a note's impedance up to bin 2000, at most 127.
static int brass_resonances(const t_brass *x, int note, int *bins)
{
    const double step = 3.14159265358979 / floor(0.5 * x->rate);
    double a[BRASS_VALVE_BINS + 1];
    for (int k = 1; k <= BRASS_VALVE_BINS; ++k)
    {
        const note_impedance z = brass_note_at(x, note, k * step, 0.0);
        a[k] = z.dz.imag() * z.nz.real() - z.nz.imag() * z.dz.real();
    }
    int count = 0;
    for (int k = 2; k <= 1998 && count < BRASS_RESONANCES; ++k)
        if (a[k] >= 0.0 && a[k - 1] <= 0.0)
            bins[count++] = a[k] >= fabs(a[k - 1]) ? k - 1 : k;
    return count;
}

void brass_tune_valves(t_brass *x)
{
    const int valves = (int)x->piston.getValue(), base = (int)x->pitchbase.getValue();
    int found[26][BRASS_RESONANCES];
    int counts[26] = {0};
    double target = 0.0;
    for (int i = 0; i < valves && i < 26; ++i)
    {
        const int c = base - i > 0 ? base - i : 0;
        const double h = pow(2.0, -i / 12.0);
        for (int iteration = 0; iteration < 4; ++iteration)
        {
            counts[i] = brass_resonances(x, c, found[i]);
            const int nr = counts[i] < 4 ? counts[i] : 4;
            if (nr < 2) // no harmonic series to estimate: the length stays
                continue;
            double e = 0.0;
            for (int r = 1; r < nr; ++r)
                e += found[i][r] / (r + 1.0);
            e /= nr - 1;
            if (i == 0)
                target =
                    440.0 *
                    pow(2.0, (floor(log(e / 440.0) * 17.312340490667562 + 69.5) - 69.0) / 12.0);
            if (target > 0.0)
                brass_compute_note_impedance(x, e / (target * h) * x->note_resonance[c], c);
        }
    }
    for (int k = 20; k <= 90; ++k)
    {
        const double t =
            floor(440.0 * (k == 20 ? 0.05899214454260585 : pow(2.0, (k - 69) / 12.0)) + 0.5);
        double best = 1000.0;
        int chosen = 0;
        for (int i = 0; i < valves && i < 26; ++i)
            for (int r = 0; r < counts[i]; ++r)
                if (fabs(found[i][r] - t) <= best)
                {
                    best = fabs(found[i][r] - t);
                    chosen = i;
                }
        // A base note below the chosen combination would point outside the tables.
        const int note = base - chosen;
        x->note_corresp_table[k] = note < 0 ? 0 : note;
    }
}
