/*
 * Evaluates Bessel functions of integer order and searches out their positive zeros. The formulas
 * for orders 0 and 1 seed the upward recurrence, while the downward one starts from an arbitrary
 * value and normalises itself. The zero search brackets sign changes of these functions and
 * refines them into a table. That table is the only shared state: it is filled once under a once
 * flag and only read afterwards.
 */
#include "modules/dsp/bessel.h"

#include <math.h>
#include <mutex>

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
    // Here a is at least 8, so z and w stay within 0 to 1, the range the two correction
    // polynomials work in; a = 16 gives z = 0.5 and w = 0.25.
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
        // The leading x makes the result odd without a sign test; near 0 the ratio of the constant
        // terms leaves x / 2.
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
    // The large-argument form was computed from |x|, so the odd symmetry of J1 is restored here.
    return x < 0.0f ? -value : value;
}

float bessel_jn(int n, float x)
{
    // Has to come before the division by a; every order from 1 up is 0 at the origin.
    if (x == 0.0f)
        return 0.0f;
    const float a = fabsf(x);
    const float tox = 2.0f / a;
    float result = 0.0f;
    // Climbing in order is numerically stable only while the order stays below a; past that,
    // rounding errors grow faster than the function. For n = 3 the loop makes J2, then J3.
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
        // The starting 1 is arbitrary because the final division removes the scale. For n = 5 the
        // start order m is 18.
        float bj = 1.0f;
        float bjp = 0.0f;
        float bjm = 0.0f;
        float sum = 0.0f;
        bool addToSum = false;
        for (int k = m; k >= 1; --k)
        {
            bjm = (float)k * tox * bj - bjp;
            // Keeps the growing values inside float range. Result and sum shrink by the same
            // factor, so their ratio holds; bjp needs no scaling because it is overwritten with bj
            // below.
            if (fabsf(bjm) > 1e10f)
            {
                bjm *= 1e-10f;
                bj *= 1e-10f;
                result *= 1e-10f;
                sum *= 1e-10f;
            }
            // bjm holds order k - 1, and m is even, so every second pass adds an even order,
            // ending with J0 at k = 1.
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
        // The sum holds J0 once, and bjm is now J0, so doubling and subtracting it gives J0 + 2
        // (J2 + J4 + ...).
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

namespace
{
constexpr int ZERO_ORDERS = 20;
constexpr int ZEROS_PER_ORDER = 20;
// Far more steps than the search ever needs; bounds it should a step fail to shrink.
constexpr int ROOT_SEARCH_LIMIT = 100;

float zero_table[ZERO_ORDERS * ZEROS_PER_ORDER];
std::once_flag zero_table_once;

float bessel_derivative(int n, float x)
{
    // The general formula would ask for order -1 here, which bessel_j does not cover.
    if (n == 0)
        return -bessel_j1(x);
    return (bessel_j(n - 1, x) - bessel_j(n + 1, x)) * 0.5f;
}

// Per order: bracket by unit steps from 1.0 (so the zero at the origin is never taken), bisect to
// 0.1, then refine by Newton from the upper end; the next bracket starts just above the zero.
void fill_zero_table()
{
    for (int n = 0; n < ZERO_ORDERS; ++n)
    {
        float a = 1.0f;
        for (int s = 0; s < ZEROS_PER_ORDER; ++s)
        {
            float b = a + 1.0f;
            float ja = bessel_j(n, a);
            float jb = bessel_j(n, b);
            // A positive product means no sign change yet. Neighbouring zeros lie about pi or more
            // apart, so a unit step cannot jump over two of them.
            for (int step = 0; step < ROOT_SEARCH_LIMIT && ja * jb > 0.0f; ++step)
            {
                a = b;
                ja = jb;
                b = b + 1.0f;
                jb = bessel_j(n, b);
            }
            // Four halvings take the unit bracket to 0.0625: for the first zero of J0, 2 to 3
            // shrinks to 2.375 to 2.4375, and Newton starts at 2.4375.
            for (int step = 0; step < ROOT_SEARCH_LIMIT && (double)(b - a) > 0.1; ++step)
            {
                const float c = (a + b) * 0.5f;
                const float jc = bessel_j(n, c);
                if (ja * jc > 0.0f)
                {
                    a = c;
                    ja = jc;
                }
                else
                    b = c;
            }
            float x = b;
            if (fabsf(b - a) > 0.0001f)
                for (int step = 0; step < ROOT_SEARCH_LIMIT; ++step)
                {
                    const float d = bessel_j(n, x) / bessel_derivative(n, x);
                    x -= d;
                    // The negated comparison also ends the loop when the step is NaN.
                    if (!(fabsf(d) > 0.0001f))
                        break;
                }
            zero_table[n * ZEROS_PER_ORDER + s] = x;
            a = x + 0.1f;
        }
    }
}
} // namespace

float bessel_zero(int order, int index)
{
    if (order < 0 || order >= ZERO_ORDERS || index < 1 || index > ZEROS_PER_ORDER)
        return ((float)index - 0.25f + (float)order * 0.5f) * 3.14159f;
    // The first in-range call pays for the search of all 400 zeros, and concurrent callers wait
    // until it is done.
    std::call_once(zero_table_once, fill_zero_table);
    return zero_table[order * ZEROS_PER_ORDER + (index - 1)];
}
