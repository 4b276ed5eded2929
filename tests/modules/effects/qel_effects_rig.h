// Fixtures for the QEL effect tests: whole runs through a lone module in blocks of at most 512,
// state lines loaded as from state text, sine probes, and the cookbook's response worked out
// independently in double precision.
#pragma once

#include "parameters/Parameter.h"
#include "tests/modules/control/control_bench.h"

#include <algorithm>
#include <complex>
#include <math.h>
#include <sstream>
#include <string>
#include <vector>

// Loads "name value" lines as the default state loader reads them (a value from state text).
inline void load_lines(t_module *m, const std::string &lines)
{
    std::istringstream in(lines + "}\n");
    m->load_state(m, in);
}

inline std::string saved_state(t_module *m)
{
    std::ostringstream out;
    m->save_state(m, out, "");
    return out.str();
}

// Renders the inputs (one vector per port, all of one length) and returns every output.
inline std::vector<std::vector<float>>
run(ModuleBench &b, const std::vector<std::vector<float>> &inputs, int block = 512)
{
    const size_t n = inputs.empty() ? 0 : inputs[0].size();
    std::vector<std::vector<float>> outputs((size_t)b.m->num_outputs);
    for (size_t done = 0; done < n; done += (size_t)block)
    {
        const size_t k = std::min((size_t)block, n - done);
        for (size_t p = 0; p < inputs.size(); ++p)
            std::copy(inputs[p].begin() + (long)done, inputs[p].begin() + (long)(done + k),
                      b.in[p].begin());
        b.process((int)k);
        for (size_t p = 0; p < outputs.size(); ++p)
            outputs[p].insert(outputs[p].end(), b.out[p].begin(), b.out[p].begin() + (long)k);
    }
    return outputs;
}

inline std::vector<float> sine(double frequency, double rate, size_t n, double amplitude = 1.0)
{
    std::vector<float> s(n);
    for (size_t i = 0; i < n; ++i)
        s[i] = (float)(amplitude * sin(6.283185307179586 * frequency * (double)i / rate));
    return s;
}

// Largest magnitude from sample `from` on.
inline float peak_from(const std::vector<float> &v, size_t from)
{
    float p = 0.0f;
    for (size_t i = from; i < v.size(); ++i)
        p = std::max(p, fabsf(v[i]));
    return p;
}

// |H| at frequency f of the audio-EQ cookbook section (shelves in their Q form), types as the
// equalisers number them: 0 none, 1 low shelf, 2 high-pass, 3 peak, 4 low-pass, 5 high shelf.
inline double cookbook_magnitude(int type, double gain, double f0, double q, double rate, double f)
{
    const double w0 = 2.0 * M_PI * f0 / rate, c = cos(w0), alpha = sin(w0) / (2.0 * q);
    const double A = pow(10.0, gain / 40.0), sq = 2.0 * sqrt(A) * alpha;
    double b[3] = {1, 0, 0}, a[3] = {1, 0, 0};
    switch (type)
    {
        case 1:
            b[0] = A * ((A + 1) - (A - 1) * c + sq), b[1] = 2 * A * ((A - 1) - (A + 1) * c);
            b[2] = A * ((A + 1) - (A - 1) * c - sq), a[0] = (A + 1) + (A - 1) * c + sq;
            a[1] = -2 * ((A - 1) + (A + 1) * c), a[2] = (A + 1) + (A - 1) * c - sq;
            break;
        case 2:
            b[0] = b[2] = (1 + c) / 2, b[1] = -(1 + c), a[0] = 1 + alpha, a[1] = -2 * c;
            a[2] = 1 - alpha;
            break;
        case 3:
            b[0] = 1 + alpha * A, b[1] = -2 * c, b[2] = 1 - alpha * A, a[0] = 1 + alpha / A;
            a[1] = -2 * c, a[2] = 1 - alpha / A;
            break;
        case 4:
            b[0] = b[2] = (1 - c) / 2, b[1] = 1 - c, a[0] = 1 + alpha, a[1] = -2 * c;
            a[2] = 1 - alpha;
            break;
        case 5:
            b[0] = A * ((A + 1) + (A - 1) * c + sq), b[1] = -2 * A * ((A - 1) + (A + 1) * c);
            b[2] = A * ((A + 1) + (A - 1) * c - sq), a[0] = (A + 1) - (A - 1) * c + sq;
            a[1] = 2 * ((A - 1) - (A + 1) * c), a[2] = (A + 1) - (A - 1) * c - sq;
            break;
        default:
            break;
    }
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * f / rate), z2 = z1 * z1;
    return std::abs((b[0] + b[1] * z1 + b[2] * z2) / (a[0] + a[1] * z1 + a[2] * z2));
}
