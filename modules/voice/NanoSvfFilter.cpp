#include "modules/voice/NanoSvfFilter.h"

#include "modules/voice/nano_ports.h"

#include <float.h>
#include <math.h>

void NanoSvfFilter::init(float newSampleRate, Response newResponse, int newSections)
{
    sampleRate = newSampleRate;
    response = newResponse;
    sections = newSections == 2 ? 2 : 1;
    nano_port_init(kCutoff, "kCutoff", 0.01f, sampleRate * 0.5f, 1000.0f);
    nano_port_init(kQ, "kQ", 1e-5f, FLT_MAX, 0.70710677f);
    nano_port_init(kGain, "kGain", 0.0f, FLT_MAX, 1.0f);
    update();
}

void NanoSvfFilter::setCutoff(float fc)
{
    nano_port_set(kCutoff, fc);
}

void NanoSvfFilter::setQ(float q)
{
    nano_port_set(kQ, q);
}

void NanoSvfFilter::update()
{
    if (!nano_port_moved(kGain) && !nano_port_moved(kQ) && !nano_port_moved(kCutoff))
        return;
    kGain.update();
    kQ.update();
    kCutoff.update();
    computeCoefficients();
}

void NanoSvfFilter::computeCoefficients()
{
    const float fc = kCutoff.current;
    const float w = fc >= 10.0f ? fminf(fc, 0.49f * sampleRate) : 10.0f;
    const float g = tanf(3.1415927f * w / sampleRate);
    // A cascade of two low- or high-pass sections peaks at Q with sqrt Q in each.
    const bool split = sections == 2 && (response == lowPass || response == highPass);
    const float qs = split ? sqrtf(kQ.current) : kQ.current;
    Section &s = first;
    s.k = 1.0f / fminf(qs, 100.0f);
    s.e = 1.0f / (1.0f + g * s.k + g * g);
    s.a11 = (1.0f + g * s.k - g * g) * s.e;
    s.a12 = 2.0f * g * s.e;
    s.a21 = -2.0f * g * s.e;
    s.a22 = (1.0f - g * s.k - g * g) * s.e;
    s.b1 = g * g * s.e;
    s.b2 = g * s.e;
    switch (response)
    {
        case lowPass:
            s.c1 = 1.0f + s.a11;
            s.c2 = 2.0f * g * s.e;
            s.d = g * g * s.e;
            break;
        case bandPass:
            s.c1 = -2.0f * g * s.e;
            s.c2 = 1.0f + s.a22;
            s.d = g * s.e;
            break;
        case notch:
            s.c1 = 2.0f * g * s.e * s.k;
            s.c2 = -(1.0f + s.a22) * s.k;
            s.d = 1.0f - s.k * g * s.e;
            break;
        case highPass:
            s.c1 = -2.0f * s.e;
            s.c2 = -2.0f * g * s.e - s.k * (1.0f + s.a22);
            s.d = s.e;
            break;
    }
    const float s1 = second.s1, s2 = second.s2;
    second = first;
    second.s1 = s1;
    second.s2 = s2;
}

namespace
{
inline float tick(float &s1, float &s2, float a11, float a12, float a21, float a22, float b1,
                  float b2, float c1, float c2, float d, float x)
{
    const float y = c1 * s1 + c2 * s2 + d * x;
    const float n1 = a11 * s1 + a12 * s2 + b1 * x;
    s2 = a21 * s1 + a22 * s2 + b2 * x;
    s1 = n1;
    return y;
}
} // namespace

void NanoSvfFilter::process(int count)
{
    if (input == nullptr)
        return;
    const Section c = first; // both sections share these coefficients
    float s1 = first.s1, s2 = first.s2, t1 = second.s1, t2 = second.s2;
    if (sections == 2)
        for (int j = 0; j < count; ++j)
        {
            const float y =
                tick(s1, s2, c.a11, c.a12, c.a21, c.a22, c.b1, c.b2, c.c1, c.c2, c.d, input[j]);
            output[j] = tick(t1, t2, c.a11, c.a12, c.a21, c.a22, c.b1, c.b2, c.c1, c.c2, c.d, y);
        }
    else
        for (int j = 0; j < count; ++j)
            output[j] =
                tick(s1, s2, c.a11, c.a12, c.a21, c.a22, c.b1, c.b2, c.c1, c.c2, c.d, input[j]);
    if (!nano_states_finite(s1, s2) || !nano_states_finite(t1, t2))
        s1 = s2 = t1 = t2 = 0.0f;
    first.s1 = s1;
    first.s2 = s2;
    second.s1 = t1;
    second.s2 = t2;
}

void NanoSvfFilter::reset()
{
    first.s1 = first.s2 = 0.0f;
    second.s1 = second.s2 = 0.0f;
}
