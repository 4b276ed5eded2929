/*
 * Turns creation text, state tokens and messages into checked numbers, and turns tuning values
 * into gains, delays and filter coefficients. Nothing is remembered between calls: results go to
 * the return value or the caller's storage. The two gain functions share one target formula, and
 * the fractional split relies on the Lagrange function for its coefficients.
 */
#include "modules/guitar/guitar_string_shell.h"

#include "modular/message.h"
#include "parameters/Parameter.h"
#include "platform/text_scan.h"

#include <math.h>
#include <ostream>
#include <string.h>

bool gs_read_creation_text(const char *text, float *rate, int *semitones, char name[64])
{
    if (text == nullptr)
        return false;
    int buffer_size = 0;
    *semitones = 0;
    name[0] = '\0';
    const int fields = text_scan(text, "%f %d %d %63s", rate, &buffer_size, semitones, name);
    if (fields < 2)
        return false;
    // With "44100 64 name" the third conversion stops at the letters, so two fields are read and
    // the second scan skips both numbers to fetch the name. Three fields mean an offset without a
    // name, which is refused.
    if (fields == 2)
    {
        *semitones = 0;
        if (text_scan(text, "%*f %*d %63s", name) != 1)
            return false;
    }
    else if (fields == 3)
        return false;
    return isfinite(*rate) && *rate > 0.0f && name[0] != '\0';
}

float gs_effective_value(Parameter *p, const Parameter *offset)
{
    const float remembered = p->getMidiValueFloat(), plain = p->getValue();
    float m = remembered + offset->getValue();
    // A sum of 100 + 40 is held to 127; a NaN fails both comparisons and becomes 0.
    m = m > 127.0f ? 127.0f : (m >= 0.0f ? m : 0.0f);
    p->setMidiValueFloat(m);
    const float e = p->getValue();
    p->setMidiValueFloat(remembered);
    // A value between two MIDI steps (a default such as 4.3) would come back on the step.
    if (p->getValue() != plain)
        p->setValue(plain);
    return e;
}

// The squares of the two gains add up to 2 for every b; b = 0.5 gives 1 and 1.
static void gs_gain_targets(float b, float *g1, float *g2)
{
    *g1 = 1.4142135f * cosf(1.5707964f * b);
    *g2 = 1.4142135f * sinf(1.5707964f * b);
}

void gs_snap_gains(t_smooth_var gains[2], float b)
{
    float g[2];
    gs_gain_targets(b, &g[0], &g[1]);
    for (int k = 0; k < 2; ++k)
        gains[k] = t_smooth_var{g[k], g[k], 0.0f, 0, GS_RAMP_LENGTH};
}

void gs_aim_gains(t_smooth_var gains[2], float b)
{
    float g[2];
    gs_gain_targets(b, &g[0], &g[1]);
    for (int k = 0; k < 2; ++k)
    {
        gains[k].rampLength = GS_RAMP_LENGTH;
        gains[k].rampTo(g[k]);
    }
}

float gs_playable_semitones(float semitones, float rate)
{
    // At a rate of 48000 the range is about -53.6 to 54.2 semitones. The rate must be positive for
    // the logarithms to exist.
    if (!isfinite(semitones))
        return 0.0f;
    // f0 = 261.625·2^(s/12) and the half period fs/(2·f0) must lie in (4, 2030).
    const float lowest = 12.0f * log2f(rate / (2.0f * 2029.0f * 261.625f));
    const float highest = 12.0f * log2f(rate / (2.0f * 4.0f * 261.625f));
    return semitones < lowest ? lowest : (semitones > highest ? highest : semitones);
}

void gs_write_line(std::ostream &out, const char *indent, const char *name, int width, float value)
{
    char field[160];
    const int n = text_printf(field, sizeof field, " %s", name);
    std::string line = indent;
    line += field;
    for (int k = n; k < width; ++k)
        line += ' ';
    char number[64];
    text_printf(number, sizeof number, "%g", (double)value);
    line += number;
    line += '\n';
    out << line;
}

bool gs_loaded_value(const char *token, const t_gs_param_row &row, float *out)
{
    double v = 0.0;
    if (text_scan(token, "%lf", &v) != 1)
        v = 0.0;
    const float f = (float)v;
    if (!isfinite(f))
        return false;
    // A row may list its larger bound as the minimum, so the bounds are sorted before clamping.
    const float lo = fminf(row.minimum, row.maximum), hi = fmaxf(row.minimum, row.maximum);
    *out = f < lo ? lo : (f > hi ? hi : f);
    return true;
}

bool gs_message_midi(const t_message *message, int *v)
{
    float f = 0.0f;
    // NaN is turned away here because converting it to int is undefined; 64.9 becomes 64 below.
    if (!message_midi_value(message, &f) || f != f)
        return false;
    f = f > 127.0f ? 127.0f : (f >= 0.0f ? f : 0.0f);
    *v = (int)f;
    return true;
}

// Evaluates both polynomials on the unit circle and divides the negated phase difference by w, so
// w must not be 0. A numerator {0, 1} over {1} has phase -w and gives one sample. The angles are
// not unwrapped: a phase beyond ±pi shifts the result by a multiple of 2·pi/w.
float gs_phase_delay(const float *num, int n_num, const float *den, int n_den, float w)
{
    double re = 0.0, im = 0.0;
    for (int k = 0; k < n_num; ++k)
    {
        re += num[k] * cos(k * w);
        im -= num[k] * sin(k * w);
    }
    const double arg_n = atan2(im, re);
    re = im = 0.0;
    for (int k = 0; k < n_den; ++k)
    {
        re += den[k] * cos(k * w);
        im -= den[k] * sin(k * w);
    }
    const double arg_d = atan2(im, re);
    return (float)(-(arg_n - arg_d) / w);
}

// At a whole K one coefficient is 1 and the rest are 0; K = 2 leaves only h[2].
void gs_lagrange(float K, float h[5])
{
    h[0] = (K - 1.0f) * (K - 2.0f) * (K - 3.0f) * (K - 4.0f) * 0.041666668f;
    h[1] = -K * (K - 2.0f) * (K - 3.0f) * (K - 4.0f) * 0.16666667f;
    h[2] = K * (K - 1.0f) * (K - 3.0f) * (K - 4.0f) * 0.25f;
    h[3] = -K * (K - 1.0f) * (K - 2.0f) * (K - 4.0f) * 0.16666667f;
    h[4] = K * (K - 1.0f) * (K - 2.0f) * (K - 3.0f) * 0.041666668f;
}

void gs_fractional_split(float d, int32_t *offset_a, int32_t *offset_b, float h[5])
{
    float K;
    if (d > 0.75f)
        *offset_a = 1, *offset_b = 3, K = 2.0f * d;
    else if (d > 0.25f)
        *offset_a = 2, *offset_b = 2, K = 2.0f * d + 1.0f;
    else
        *offset_a = 3, *offset_b = 1, K = 2.0f * d + 2.0f;
    gs_lagrange(K, h);
}

void gs_dispersion_design(t_gs_dispersion *d, float b, float s, bool threshold)
{
    float g = 0.0f;
    if (!threshold || b >= 0.025f)
    {
        const float r = (b * s + 4.0f) * 0.25f;
        // With b = 0.1 and s = 40, r is 2 and g is -1/3. A positive r keeps g between -1 and 1, so
        // the sections are stable.
        g = (1.0f - r) / (1.0f + r);
    }
    const float g2 = g * g, g3 = g2 * g, g4 = g3 * g;
    const float num[5] = {g4, 4.0f * g3, 6.0f * g2, 4.0f * g, 1.0f};
    // The denominator is the numerator reversed, which makes the gain 1 at every frequency.
    for (int k = 0; k < 5; ++k)
    {
        d->b[k] = num[k];
        d->a[k] = num[4 - k];
    }
}

t_gs_first_order gs_bilinear_lowpass(float h)
{
    // The gain at zero frequency is 1 for any positive h; h = 1 gives a1 = 0 and the mean of two
    // samples.
    return t_gs_first_order{h / (h + 1.0f), h / (h + 1.0f), 1.0f, (h - 1.0f) / (h + 1.0f)};
}
