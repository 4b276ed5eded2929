// The brass model's bore: per MIDI note a length from the note's pitch, the delay of the travel
// to the far end and back, a one-pole loss fitted to the wall and radiation losses at two
// frequencies, and the input impedance Z = (Q + z^-d R) / (1 - S - z^-d P), optionally through
// a cup and throat mouthpiece; also the mouthpiece filter of the radiated sound.
#include "modules/wave_guide/brass_record.h"

#include <math.h>
#include <string.h>

#define BRASS_PI 3.14159265358979

namespace
{
// A polynomial in z^-1 plus z^-d times another; bore products never hold z^-2d.
struct split_poly
{
    // The index is the power of z^-1. Eight places are enough: the longest chain of products in
    // this model, a conical bore with a mouthpiece, ends at z^-5.
    double direct[8];
    double delayed[8];
};

// Mouthpiece values that do not depend on the note: brass_compute_impedance works them out once
// and uses them for the whole keyboard.
struct mouthpiece
{
    bool present;  // the throat has a length
    bool in_notes; // it takes part in the note models
    double length, throat_area, cup_area, cup_volume, helmholtz, cup_end, loss_v;
};
} // namespace

// Turns a delay into a whole number from 1 to BRASS_MAX_DELAY. The negated comparison also sends a
// NaN to 1, before it could reach the integer conversion.
static int32_t brass_clamp_delay(double d)
{
    if (!(d >= 1.0))
        return 1;
    return d > BRASS_MAX_DELAY ? BRASS_MAX_DELAY : (int32_t)d;
}

// Multiplies both halves by a plain polynomial p of the given number of terms and by scale. For
// example (1 - m z^-1) times (1 + z^-1) gives 1, 1 - m, -m. Powers above z^-7 are dropped.
static split_poly brass_times(const split_poly &a, const double *p, int terms, double scale)
{
    split_poly out{};
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < terms && i + k < 8; ++k)
        {
            out.direct[i + k] += scale * a.direct[i] * p[k];
            out.delayed[i + k] += scale * a.delayed[i] * p[k];
        }
    return out;
}

static split_poly brass_plus(const split_poly &a, const split_poly &b)
{
    split_poly out;
    for (int i = 0; i < 8; ++i)
    {
        out.direct[i] = a.direct[i] + b.direct[i];
        out.delayed[i] = a.delayed[i] + b.delayed[i];
    }
    return out;
}

static mouthpiece brass_mouthpiece(const t_brass *x)
{
    mouthpiece mp{};
    const double fs = x->rate;
    const double le = x->embouchure_length.getValue(), re = x->embouchure_radius.getValue();
    const double rc = x->cup_radius.getValue(), te = x->embouchure_theta;
    mp.length = le;
    mp.present = le != 0.0;
    mp.cup_area = BRASS_PI * rc * rc;
    mp.cup_volume = 2.094395102393193 * rc * rc * rc;
    double loss_radius = re;
    mp.throat_area = BRASS_PI * re * re;
    // A conical throat is replaced by a cylinder whose radius is the geometric mean of the radii
    // at its two ends. x0 is the distance from the apex to the narrow end; an angle of 0 would
    // make it infinite, so that case keeps the plain radius.
    if (te != 0.0 && le != 0.0)
    {
        const double x0 = re / sin(te / 2.0);
        const double r = sqrt((le + x0) / x0) * re;
        mp.throat_area = BRASS_PI * r * r;
        const double k = 0.41666666666666663 * le / x0 + 1.0;
        loss_radius = k * k * r;
    }
    if (mp.present)
    {
        // An angular frequency, 1 / sqrt of a throat term times a cup term. A cup of radius 0 has
        // no volume and makes it infinite; the limit of just under half the rate then takes over.
        const double h =
            1.0 / sqrt((le * 1.29 / mp.throat_area) * (mp.cup_volume * 6.705828706311526e-6));
        mp.helmholtz = h < 0.49975012493753124 * fs ? h : 0.49975012493753124 * fs;
        mp.cup_end = 0.6666666666666666 * rc;
    }
    else
    {
        mp.helmholtz = BRASS_TWO_PI * fs;
        mp.cup_end = 0.0;
    }
    // A throat of length 0 makes the exponent 0, so e is 1 and loss_v is 0. An e of 0.9 gives 0.1
    // / 1.9, about 0.053.
    const double e = exp(sqrt(0.5 * mp.helmholtz) *
                         (2.0 * x->loss_embouchure.getValue() / (6269.290230959164 * loss_radius)) *
                         (-0.1001834740200619 * le));
    mp.loss_v = (1.0 - e) / (1.0 + e);
    mp.in_notes = mp.present && mp.helmholtz > 0.0 && mp.helmholtz < BRASS_PI * fs;
    return mp;
}

// The neutral set: coefficients 1 and 6 are 1, all other coefficients and the delays are 0.
static void brass_no_mouthpiece_filter(t_brass *x)
{
    memset(x->radiation_coef, 0, sizeof x->radiation_coef);
    memset(x->radiation_delay, 0, sizeof x->radiation_delay);
    x->radiation_coef[1] = x->radiation_coef[6] = 1.0;
}

// The set is put together in local arrays and copied to the record at the end, so a set that
// proves unusable never replaces part of the stored one.
static void brass_mouthpiece_filter(t_brass *x, const mouthpiece &mp)
{
    const double fs = x->rate, lambda = x->loss_embouchure_rad.getValue();
    const double rt = x->tube_radius.getValue(), u = BRASS_PI * rt * rt;
    const double se = mp.throat_area, ac = mp.cup_area, le = mp.length, lc = mp.cup_end;
    double c[11] = {0.0};
    int32_t d[4] = {0, 0, 0, 0};
    if (!mp.present)
    {
        brass_no_mouthpiece_filter(x);
        return;
    }
    if (x->localized_flag == 0)
    {
        const double rc = x->cup_radius.getValue();
        const double m = 0.318309886183791 / (rc * rc);
        const double bm = (se + u) * m + u / se, em = se / u + ac / u + ac / se;
        const double q = (bm + 2.0 + em) * 0.25;
        // The divisor is kept at 2 or more, so this scale never exceeds 1.
        const double nu = 2.0 / (q > 2.0 ? q : 2.0), h = (1.0 - lambda) * 0.25;
        c[0] = lambda;
        c[1] = (ac / se + 1.0 - (ac + se) / u) * 0.25 * nu;
        c[2] = -lambda * c[1];
        c[3] = (1.0 - ac / u + se / u - ac / se) * h * nu;
        c[4] = (ac / u + 1.0 - se / u - ac / se) * h * nu;
        c[5] = (em + 1.0) * h * nu;
        c[6] = (se * m + (1.0 - u * m) - u / se) * 0.25 * nu;
        c[7] = -lambda * c[6];
        c[8] = (u / se - se * m + (1.0 - u * m)) * h * nu;
        c[9] = ((u - se) * m - u / se + 1.0) * h * nu;
        c[10] = (bm + 1.0) * h * nu;
        // Delays rounded to the nearest sample: a throat of 0.01 at 48000 Hz gives 2.82, stored as
        // 3. The last delay is the sum of the two rounded ones, so the paths stay aligned.
        d[1] = (int32_t)floor(le * fs / 170.0 + 0.5);
        d[2] = (int32_t)floor(lc * fs / 170.0 + 0.5);
        d[3] = d[1] + d[2];
    }
    else if (x->localized_flag == 1)
    {
        const double w = lc * (1.0 - lambda) * fs * fs;
        const double nu = 462400.0 * se / (le * ac * w);
        const double l1 = lambda - 1.0, f1 = 1.0 - lambda;
        c[0] = lambda;
        c[1] = 1.0;
        c[2] = (le * l1 * fs * se * se + se * lc * l1 * fs * ac) * 170.0 / (115600.0 * u * se) * nu;
        c[3] =
            (2.0 * le * ac * lc * l1 * fs * fs + 462400.0 * se * f1) * 0.25 / (115600.0 * se) * nu;
        c[4] = (le * f1 * fs * se * se + lc * f1 * fs * se * ac) * 170.0 / (115600.0 * u * se) * nu;
        c[5] = le * ac * w * 0.25 / (115600.0 * se) * nu;
        c[6] = c[10] = w * le * 0.25 * se / (115600.0 * ac) * nu;
        c[7] = (l1 * fs * ac * le + se * lc * l1 * fs) * u * 170.0 * nu / (115600.0 * ac * se);
        c[8] = (2.0 * le * lc * l1 * fs * fs * se * se + 462400.0 * ac * se * f1) * 0.25 * nu /
               (115600.0 * ac * se);
        c[9] = (ac * f1 * fs * le + lc * f1 * fs * se) * u * 170.0 * nu / (115600.0 * ac * se);
        // The lumped form has no travel time, so its delays are fixed and do not follow the throat
        // or cup length.
        d[1] = 2;
        d[2] = 3;
        d[3] = 4;
    }
    else
        return;
    // The lumped set divides by 0 at a loss of 1 (the process then bypasses the filter), and a
    // cup of radius 0 has no area: such sets leave the plain pass-through.
    for (double v : c)
        if (!isfinite(v))
        {
            brass_no_mouthpiece_filter(x);
            return;
        }
    memcpy(x->radiation_coef, c, sizeof c);
    memcpy(x->radiation_delay, d, sizeof d);
}

// Z of a bore behind the mouthpiece: the throat in series, the cup in parallel.
static split_poly brass_mouthpiece_impedance(const t_brass *x, const mouthpiece &mp,
                                             const split_poly &nb, const split_poly &db,
                                             split_poly *dz)
{
    // Takes the bore impedance as nb / db and returns the new numerator, with the new denominator
    // through dz. plus and minus are the two halves of the bilinear transform, (1 - z^-1) / (1 +
    // z^-1) standing for a derivative.
    static const double plus[2] = {1.0, 1.0}, minus[2] = {1.0, -1.0};
    const double fs = x->rate, rt = x->tube_radius.getValue(), u = BRASS_PI * rt * rt;
    const double v = mp.loss_v, d0 = (1.0 - v) * (mp.length / 340.0) * 2.0 * fs;
    const double nt[2] = {(u / mp.throat_area) * (d0 + v), (u / mp.throat_area) * (v - d0)};
    // Throat in series: n1 / d1 equals nb / db + nt / (1 + z^-1), brought to a common denominator.
    const split_poly n1 = brass_plus(brass_times(db, nt, 2, 1.0), brass_times(nb, plus, 2, 1.0));
    const split_poly d1 = brass_times(db, plus, 2, 1.0);
    // Cup in parallel: its admittance (1 - z^-1) / (kc (1 + z^-1)) is added to d1 / n1 and the sum
    // is inverted, which puts kc in the numerator and in one term of the denominator.
    const double kc = 340.0 * u / (mp.cup_volume * 2.0 * fs);
    *dz = brass_plus(brass_times(d1, plus, 2, kc), brass_times(n1, minus, 2, 1.0));
    return brass_times(n1, plus, 2, kc);
}

// The note's impedance filters from the loss fit (m, g) and its delay; false when the result is
// not finite.
static bool brass_note_filters(t_brass *x, const mouthpiece &mp, int note, double m, double g,
                               double apex)
{
    const double ap = x->ap.getValue(), fs = x->rate;
    double q[6] = {0}, r[6] = {0}, s[6] = {0}, p[6] = {0};
    const bool cone = x->tube_theta != 0.0;
    // Cylinder alone: with ap at 0 this is (1 - m z^-1 - g z^-(d+1)) / (1 - m z^-1 + g z^-(d+1)).
    // S and P hold the denominator with its sign turned and without the leading 1.
    if (!mp.in_notes && !cone)
    {
        q[0] = 1.0, q[1] = ap - m, q[2] = -ap * m;
        r[0] = -ap * g, r[1] = -g;
        s[1] = m - ap, s[2] = ap * m;
        p[0] = -ap * g, p[1] = -g;
    }
    else if (!mp.in_notes)
    {
        const double ra = 170.0 / (fs * apex), h = 1.0 / (1.0 + ra);
        q[0] = h, q[1] = -(1.0 + m) * h, q[2] = m * h;
        r[0] = -g * h, r[1] = g * h;
        s[1] = ((1.0 + ra) * m + (1.0 - ra)) * h, s[2] = -(1.0 - ra) * m * h;
        p[0] = -g * (1.0 - ra) * h, p[1] = g * (1.0 - ra) * h;
    }
    else
    {
        static const double plus[2] = {1.0, 1.0}, minus[2] = {1.0, -1.0};
        // With a mouthpiece the plain cylinder is set up as numerator and denominator first; cone,
        // throat and cup are then applied to that pair.
        split_poly nb{}, db{};
        nb.direct[0] = db.direct[0] = 1.0;
        nb.direct[1] = db.direct[1] = ap - m;
        nb.direct[2] = db.direct[2] = -ap * m;
        nb.delayed[0] = -g * ap, nb.delayed[1] = -g;
        db.delayed[0] = g * ap, db.delayed[1] = g;
        if (cone)
        {
            const double xa = 2.0 * fs * apex / 340.0;
            // The cone puts a term in parallel with the cylinder. The new numerator is held apart
            // because the next line still needs the old one.
            const split_poly nc = brass_times(nb, minus, 2, xa);
            db = brass_plus(brass_times(nb, plus, 2, 1.0), brass_times(db, minus, 2, xa));
            nb = nc;
        }
        split_poly dz;
        const split_poly nz = brass_mouthpiece_impedance(x, mp, nb, db, &dz);
        // Dividing by the first denominator coefficient gives it the leading 1 that the form 1 - S
        // - z^-d P expects; that is also why S has nothing at index 0.
        const double k = 1.0 / dz.direct[0];
        // The direct parts reach z^-5 and need six places, while the delayed parts reach z^-4 at
        // most and leave the last place at 0.
        for (int i = 0; i < 6; ++i)
        {
            q[i] = nz.direct[i] * k;
            s[i] = i == 0 ? 0.0 : -dz.direct[i] * k;
            r[i] = i < 5 ? nz.delayed[i] * k : 0.0;
            p[i] = i < 5 ? -dz.delayed[i] * k : 0.0;
        }
    }
    // The gain goes to the numerator parts Q and R alone, so it scales the impedance without
    // moving its poles.
    const double gain = x->embouchure_gain.getValue();
    for (int i = 0; i < 6; ++i)
    {
        q[i] *= gain;
        r[i] *= gain;
        if (!isfinite(q[i]) || !isfinite(r[i]) || !isfinite(s[i]) || !isfinite(p[i]))
            return false;
    }
    // Reached once all four sets have passed the test, so a note never mixes old and new filters.
    memcpy(x->bore_filters[0][note], q, sizeof q);
    memcpy(x->bore_filters[1][note], r, sizeof r);
    memcpy(x->bore_filters[2][note], s, sizeof s);
    memcpy(x->bore_filters[3][note], p, sizeof p);
    return true;
}

// Steps 2 to 9 for one note; the unrounded delay through `delay`, or false when the loss fit
// has no real solution and the note keeps what it had.
static bool brass_note_model(t_brass *x, const mouthpiece &mp, double k, int note, double *delay)
{
    // Stored before the fit, so it holds the requested length even when the function then returns
    // false.
    x->note_resonance[note] = k;
    const double fs = x->rate, rt = x->tube_radius.getValue(), theta = x->tube_theta;
    double w1, w2, rw, apex = 1e10;
    if (theta != 0.0)
    {
        const double j = rt / sin(theta / 2.0);
        apex = j;
        w1 = 85.0 * (37.69911184307748 * k + 16.0 * k + 88.82643960980404 * j) /
             ((9.42477796076937 * j + 4.0 * j + 4.0 * k) * k);
        w2 = 85.0 * (87.96459430051412 * k + 16.0 * k + 483.6106156533776 * j) /
             ((4.0 * k + 4.0 * j + 21.99114857512853 * j) * k);
        rw = (0.41666666666666663 * k / j + 1.0) * rt;
    }
    else
    {
        // Angular frequencies of the first resonance and of three times that. For note 69 without
        // a mouthpiece k is 0.1932, which gives about 2765 radians per second, or 440 Hz.
        w1 = 534.0707511102643 / k;
        w2 = 3.0 * w1;
        rw = rt;
    }
    // With a mouthpiece the two fitting points are its own resonance and that of the bore, put in
    // rising order.
    const double f1 = mp.in_notes ? (mp.helmholtz < w1 ? mp.helmholtz : w1) : w1;
    const double f2 = mp.in_notes ? (mp.helmholtz > w1 ? mp.helmholtz : w1) : w2;
    double t1 = 1.0, t2 = 1.0, rho = x->tube_radius_rad.getValue();
    if (x->radiation_sign == -1.0)
    {
        const double top = 85.0 / (440.0 * brass_note_ratio((int)x->overblow_note.getValue()));
        const double nr = floor((top > 170.0 / fs ? top : 170.0 / fs) / k);
        rho = rt + (2.0 * nr + 1.0) * k * sin(theta / 2.0);
        for (int i = 0; i < 2; ++i)
        {
            const double f = i == 0 ? f1 : f2, x1 = f * rho * 340.0, x2 = (f * rho) * (f * rho);
            const double t = (0.0625 * x2 * x2 - 0.12386311000000005 * x1 * x1 + 1.336336e10) /
                             (0.0625 * x2 * x2 + 0.87613689 * x1 * x1 + 1.336336e10);
            (i == 0 ? t1 : t2) = t;
        }
    }
    // Pole and gain add up to 1, so this one-pole low pass has a gain of 1 at 0 Hz. A radius of
    // 0.0025 at 48000 Hz gives a pole of about 0.178.
    const double a = rho * 0.6133 * fs / (340.0 + rho * 0.6133 * fs);
    x->output_pole[note] = a;
    x->output_gain[note] = 1.0 - a;
    x->cone_apex_distance = apex;
    const double beta = x->tube_losses_gain.getValue() * 2.0 / (rw * 6269.290230959164) *
                        (0.00029465727652959385 * k) * (-340.0);
    // t1 and t2 are squared magnitudes. beta is negative, so the wall loss lowers them, and lowers
    // the higher frequency more.
    t1 *= exp(sqrt(2.0 * f1) * beta);
    t2 *= exp(sqrt(2.0 * f2) * beta);
    // Fits g / (1 - m z^-1) so that its squared magnitude is t1 at f1 and t2 at f2, which leads to
    // a quadratic in m.
    const double c1 = cos(f1 / fs), c2 = cos(f2 / fs), b = c1 * t1 - c2 * t2, dt = t1 - t2;
    // Equal losses would divide by 0, and b * b below dt * dt leaves no real root; the negated
    // comparison turns away a NaN as well.
    if (dt == 0.0 || !(b * b >= dt * dt))
        return false;
    // The two roots multiply to 1. For a positive b the one with the minus sign lies inside the
    // unit circle, which keeps the loss filter stable.
    const double bp = b - sqrt(b * b - dt * dt), m = bp / dt;
    const double g = sqrt((c1 - c2) * 2.0 * t1 * t2 * bp) * x->extremity_sign / dt;
    // Travel time there and back in samples, less the group delay the loss filter adds at f1, so
    // that the whole loop stays in tune. For note 69 at 48000 Hz the first term is about 54.5.
    const double dn = k * fs / 170.0 - (m - c1) * m / ((2.0 * c1 - m) * m - 1.0);
    if (!isfinite(g) || !isfinite(dn) || !brass_note_filters(x, mp, note, m, g, apex))
        return false;
    // Written after the filters were accepted, so the delay and the filters of a note belong
    // together.
    x->bore_delay[note] = brass_clamp_delay(floor(dn + 0.5));
    *delay = dn;
    return true;
}

// Recomputes one note for a length chosen by the caller, which is used as given, without the lower
// limit applied below. The secondary delay and the mouthpiece filter of the radiated sound are not
// updated.
void brass_compute_note_impedance(t_brass *x, double length, int note)
{
    double delay;
    brass_note_model(x, brass_mouthpiece(x), length, note, &delay);
}

void brass_compute_impedance(t_brass *x)
{
    const mouthpiece mp = brass_mouthpiece(x);
    brass_mouthpiece_filter(x, mp);
    const int overblow = (int)x->overblow_note.getValue();
    for (int n = 0; n < BRASS_NOTES; ++n)
    {
        // Starts from a quarter-wave length, 0.1932 for note 69 and half that for note 81, and
        // takes off what throat and cup already contribute.
        double k = 85.0 / (440.0 * brass_note_ratio(n)) - mp.length - mp.cup_end;
        // From the overblow note upward the bore is three times as long and the note sounds on its
        // third harmonic: note 69 gets 0.5795 instead of 0.1932.
        if (n >= overblow)
            k *= 3.0;
        // For high notes the mouthpiece can use up the whole length. The limit equals one sample
        // of travel, about 0.0035 at 48000 Hz, and the negated comparison catches a NaN too.
        if (!(k >= 170.0 / x->rate))
            k = 170.0 / x->rate;
        double dn;
        if (!brass_note_model(x, mp, k, n, &dn))
            continue;
        // Undoes the factor of three for overblown notes. It divides the unrounded delay, so the
        // result is rounded once rather than twice.
        x->secondary_bore_delay[n] = n < overblow
                                         ? x->bore_delay[n]
                                         : brass_clamp_delay(floor(dn * 0.33333333333333337 + 0.5));
    }
}
