// One trapezoidal state-variable section in state-space form, both integrator states held at half
// their usual value: y = c1 s1 + c2 s2 + d x, then the states advance from their old values.
#pragma once

struct SvfSection
{
    float a11 = 0.0f, a12 = 0.0f, a21 = 0.0f, a22 = 0.0f;
    float b1 = 0.0f, b2 = 0.0f;
    float c1 = 0.0f, c2 = 0.0f, d = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;
    float k = 0.0f, e = 0.0f; // damping 1/Q and normaliser, as last computed

    // The state matrix and input column for the prewarped g = tan(pi f / rate) and damping k;
    // the output row is the response's own.
    void setMatrix(float g, float damping)
    {
        k = damping;
        e = 1.0f / (1.0f + g * k + g * g);
        a11 = (1.0f + g * k - g * g) * e;
        a12 = 2.0f * g * e;
        a21 = -2.0f * g * e;
        a22 = (1.0f - g * k - g * g) * e;
        b1 = g * g * e;
        b2 = g * e;
    }

    float tick(float x)
    {
        const float y = c1 * s1 + c2 * s2 + d * x;
        const float n1 = a11 * s1 + a12 * s2 + b1 * x;
        s2 = a21 * s1 + a22 * s2 + b2 * x;
        s1 = n1;
        return y;
    }
};
