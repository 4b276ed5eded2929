#include "modules/dsp/bessel.h"

#include <math.h>

float bessel_j0(float x)
{
    const float a = fabsf(x);
    if (a < 8.0f)
    {
        const float y = x * x;
        const float numerator =
            5.756849e10f +
            y * (-1.3362591e10f +
                 y * (6.5161965e8f + y * (-11214424.0f + y * (77392.33f + y * (-184.90524f)))));
        const float denominator =
            5.756849e10f +
            y * (1.029533e9f + y * (9494681.0f + y * (59272.65f + y * (267.85327f + y))));
        return numerator / denominator;
    }
    const float z = 8.0f / a;
    const float w = z * z;
    const float t = a - 0.7853982f;
    const float p = 1.0f + w * (-0.0010986286f +
                                w * (2.7345104e-05f + w * (-2.0733708e-06f + w * 2.0938872e-07f)));
    const float q =
        -0.015625f +
        w * (0.00014304888f + w * (-6.9111475e-06f + w * (7.621095e-07f - w * 9.349352e-08f)));
    return sqrtf(0.63661975f / a) * (cosf(t) * p - z * sinf(t) * q);
}

float bessel_j1(float x)
{
    const float a = fabsf(x);
    if (a < 8.0f)
    {
        const float y = x * x;
        const float numerator =
            x *
            (7.2362615e10f +
             y * (-7.8950595e9f +
                  y * (2.4239685e8f + y * (-2972611.5f + y * (15704.482f + y * (-30.160366f))))));
        const float denominator =
            1.4472523e11f +
            y * (2.3005353e9f + y * (18583304.0f + y * (99447.44f + y * (376.99915f + y))));
        return numerator / denominator;
    }
    const float z = 8.0f / a;
    const float w = z * z;
    const float t = a - 2.3561945f;
    const float p = 1.0f + w * (0.00183105f +
                                w * (-3.5163965e-05f + w * (2.4575202e-06f - w * 2.4033702e-07f)));
    const float q =
        0.046875f +
        w * (-0.00020026909f + w * (8.449199e-06f + w * (-8.822899e-07f + w * 1.05787414e-07f)));
    const float value = sqrtf(0.63661975f / a) * (cosf(t) * p - z * sinf(t) * q);
    return x < 0.0f ? -value : value;
}

float bessel_jn(int n, float x)
{
    if (x == 0.0f)
        return 0.0f;
    const float a = fabsf(x);
    const float tox = 2.0f / a;
    float result = 0.0f;
    if (a > (float)n)
    {
        float previous = bessel_j0(a);
        float current = bessel_j1(a);
        for (int k = 1; k < n; ++k)
        {
            const float next = (float)k * tox * current - previous;
            previous = current;
            current = next;
        }
        result = current;
    }
    else
    {
        // Miller's downward recurrence from an even start well above n, normalised by the sum
        // J0 + 2 (J2 + J4 + ...) = 1.
        const int m = 2 * (int)(((float)n + sqrtf(40.0f * (float)n)) * 0.5f);
        float bj = 1.0f;
        float bjp = 0.0f;
        float bjm = 0.0f;
        float sum = 0.0f;
        bool addToSum = false;
        for (int k = m; k >= 1; --k)
        {
            bjm = (float)k * tox * bj - bjp;
            if (fabsf(bjm) > 1e10f)
            {
                bjm *= 1e-10f;
                bj *= 1e-10f;
                result *= 1e-10f;
                sum *= 1e-10f;
            }
            if (addToSum)
                sum += bjm;
            addToSum = !addToSum;
            if (k == n)
                result = bj;
            bjp = bj;
            bj = bjm;
        }
        if (m == 0)
            return 0.0f;
        result = result / (2.0f * sum - bjm);
    }
    return (x < 0.0f && (n & 1)) ? -result : result;
}

float bessel_j(int n, float x)
{
    if (n == 0)
        return bessel_j0(x);
    if (n == 1)
        return bessel_j1(x);
    return bessel_jn(n, x);
}
