// Measuring the equalisers from rendered signals: tones, impulses and noise through a lone
// module, levels in dB, state text loaded as a graph would load it, and parameter readings.
#pragma once

#include "modular/module_parameters.h"
#include "tests/modules/effects/effect_signals.h"

#include <math.h>
#include <sstream>
#include <stdint.h>
#include <string>
#include <vector>

// cos(2 pi f i / rate): a constant at 0 Hz, +-1 at half the rate.
inline std::vector<float> cosine(double frequency, double rate, size_t n)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = (float)cos(6.283185307179586 * frequency * (double)i / rate);
    return x;
}

inline std::vector<float> impulse_at(size_t at, size_t n)
{
    std::vector<float> x(n, 0.0f);
    x[at] = 1.0f;
    return x;
}

// Uniform in [-0.5, 0.5), the same sequence on every call.
inline std::vector<float> noise(size_t n)
{
    std::vector<float> x(n);
    uint32_t state = 12345u;
    for (float &v : x)
    {
        state = state * 1664525u + 1013904223u;
        v = (float)(state >> 8) / 16777216.0f - 0.5f;
    }
    return x;
}

// Output over input level of a tone through output 1, in dB, over whole periods after the
// first half second has let the filter settle.
inline double gain_db(ModuleBench &b, double frequency, double rate)
{
    const size_t settle = (size_t)(rate / 2.0);
    size_t window = (size_t)rate / 4;
    if (frequency > 0.0 && frequency < rate / 2.0)
    {
        const double periods = fmax(1.0, floor(frequency / 4.0)); // about a quarter second
        window = (size_t)lround(periods * rate / frequency);
    }
    const std::vector<float> x = cosine(frequency, rate, settle + window);
    const std::vector<float> y = render_blocks(b, x);
    double in = 0.0, out = 0.0;
    for (size_t i = settle; i < x.size(); ++i)
    {
        in += (double)x[i] * x[i];
        out += (double)y[i] * y[i];
    }
    return 10.0 * log10(out / in);
}

inline void load_state(t_module *m, const std::string &lines)
{
    std::istringstream in(lines + "\n}\n");
    m->load_state(m, in);
}

// The target value in the parameter's own units, as a value query reads it.
inline float plain_value(t_module *m, int id)
{
    t_message reply{};
    reply.id = id;
    module_query_parameter(m, id, &reply);
    return reply.value.f;
}

// The text of a text parameter, as get_parameter hands it out.
inline std::string text_of(t_module *m, int id)
{
    t_message reply{};
    if (m->get_parameter(m, id, &reply) != 0 || reply.kind != MESSAGE_BYTES)
        return "<none>";
    return *(const std::string *)reply.value.p;
}

// The largest magnitude of a signal; infinite when a sample is not finite.
inline float peak_level(const std::vector<float> &x)
{
    float peak = 0.0f;
    for (float v : x)
        peak = isfinite(v) ? fmaxf(peak, fabsf(v)) : INFINITY;
    return peak;
}

// The largest difference between two signals from frame `from` on.
inline float largest_difference(const std::vector<float> &a, const std::vector<float> &b,
                                size_t from = 0)
{
    float d = 0.0f;
    for (size_t i = from; i < a.size() && i < b.size(); ++i)
        d = fmaxf(d, fabsf(a[i] - b[i]));
    return d;
}
