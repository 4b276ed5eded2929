/*
 * Computes a four-pole ladder low-pass sample by sample from four states. The setters only hand
 * values to the ports; update has to follow them to turn a moved port into new coefficients, which
 * process then uses unchanged for its whole block. The states carry over from one block to the
 * next.
 */
#include "modules/voice/NanoLadderFilter.h"

#include "modules/voice/nano_ports.h"

#include <math.h>

namespace
{
float feedbackBound(float x)
{
    return x < 0.0f ? 0.0f : (x > 4.0f ? 4.0f : x);
}
} // namespace

void NanoLadderFilter::init(float newSampleRate)
{
    sampleRate = newSampleRate;
    nano_port_init(kCutoff, "kCutoff", 0.01f, sampleRate * 0.5f, 1000.0f);
    nano_port_init(kQ, "kQ", 0.0f, 4.0f, 3.0f);
    // Both ports are updated without asking whether they moved, so coefficients exist before the
    // first process call.
    kCutoff.update();
    kQ.update();
    computeCoefficients();
    reset();
}

void NanoLadderFilter::setCutoff(float fc)
{
    nano_port_set(kCutoff, fc);
}

void NanoLadderFilter::setFeedback(float feedback)
{
    nano_port_set(kQ, feedback);
}

void NanoLadderFilter::update()
{
    if (!nano_port_moved(kCutoff) && !nano_port_moved(kQ))
        return;
    kCutoff.update();
    kQ.update();
    computeCoefficients();
}

void NanoLadderFilter::computeCoefficients()
{
    // Bounded here as well as by the port, so no control drives it past self-oscillation.
    k = feedbackBound(kQ.current);
    g = tanf(3.1415927f * kCutoff.current / sampleRate);
    const float p = 1.0f + g;
    // At a quarter of the sample rate g is 1 and p is 2; with k = 4, d = 4 + 16 = 20 and c1 to c4
    // are 0.8, 0.4, 0.2 and 0.1.
    const float d = k * g * g * g * g + p * p * p * p;
    c1 = 2.0f * p * p * p / d;
    c2 = 2.0f * g * p * p / d;
    c3 = 2.0f * g * g * p / d;
    c4 = 2.0f * g * g * g / d;
    ++recomputeCount;
}

void NanoLadderFilter::process(int count)
{
    if (input == nullptr)
        return;
    if (count > frameCapacity)
        count = frameCapacity;
    float a = s1, b = s2, c = s3, e = s4;
    const float gain = 1.75f * g;
    for (int j = 0; j < count; ++j)
    {
        const float u = gain * input[j] + e;
        const float y = c1 * a + c2 * b + c3 * c + c4 * u;
        const float n1 = y - a;
        const float n2 = (c1 - 1.0f) * b + c2 * c - k * c4 * a + c3 * u;
        const float n3 = (c1 - 1.0f) * c - k * c3 * a - k * c4 * b + c2 * u;
        // e can be overwritten in place because u already holds its old value; a, b and c must
        // stay old until this line is done, hence n1 to n3.
        e = -e - k * c2 * a - k * c3 * b - k * c4 * c + c1 * u;
        a = n1;
        b = n2;
        c = n3;
        output[j] = y;
    }
    // The states feed each other, so one that is not finite clears all four; otherwise it would
    // spoil every later block.
    if (!nano_states_finite(a, b) || !nano_states_finite(c, e))
        a = b = c = e = 0.0f;
    s1 = a;
    s2 = b;
    s3 = c;
    s4 = e;
}
