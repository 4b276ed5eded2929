/*
 * Computes one waveform value per call from the phase the owner passes in, and remembers that
 * phase and the random values between calls. setPulseWidth works out the skewed triangle's lines
 * ahead, so value only has to evaluate them. The kinds that draw for themselves detect a new cycle
 * by a falling phase, so their calls must follow the order of time.
 */
#include "modules/voice/LfoWaveform.h"

#include "modules/dsp/rand15.h"
#include "modules/dsp/sine_polynomial.h"

namespace
{
// In [-1, 1): the quotient in double precision, rounded once to single.
float draw()
{
    return (float)(2.0 * ((double)rand15() / 32768.0) - 1.0);
}
} // namespace

void LfoWaveform::init()
{
    kind = sine;
    pulseWidth = 0.5f;
    oneMinusPulseWidth = 0.5f;
    // These four equal what setPulseWidth(0.5) computes: b = 0.5 gives slopes of -4 and 4 and a
    // rise offset of -1 - 0.5 x 4 = -3.
    fallSlope = -4.0f;
    riseSlope = 4.0f;
    fallOffset = 1.0f;
    riseOffset = -3.0f;
    lastPhase = 0.0f;
    previousValue = heldValue = draw();
    heldValue = draw();
}

void LfoWaveform::setPulseWidth(float p)
{
    pulseWidth = p;
    oneMinusPulseWidth = 1.0f - p;
    // The skewed triangle meets its minimum at b, kept inside (0.05, 0.95) so both lines stay
    // finite; the switch between the lines stays at p.
    const float b = 0.9f * p + 0.05f;
    fallSlope = -2.0f / b;
    riseSlope = 2.0f / (1.0f - b);
    fallOffset = 1.0f;
    // Places the rising line at -1 for w = b and at 1 for w = 1. With p = 0.5, w = 0.75 gives 4 x
    // 0.75 - 3 = 0.
    riseOffset = -1.0f - b * riseSlope;
}

void LfoWaveform::drawRandom()
{
    previousValue = heldValue;
    heldValue = draw();
}

float LfoWaveform::value(float w)
{
    const float p = pulseWidth;
    float v = 0.0f;
    switch (kind)
    {
        case square:
            v = w < p ? -1.0f : 1.0f;
            break;
        case triangle:
            // With p = 0.25, w = 0.125 gives 0 on the way up and w = 0.625 gives 0 on the way
            // down. For phases from 0 up, w < p implies p > 0, so this division never meets a zero
            // width.
            if (w < p)
                v = 2.0f * w / p - 1.0f;
            else if (oneMinusPulseWidth > 0.0f)
                v = 2.0f * (p - w) / oneMinusPulseWidth + 1.0f;
            else
                v = -1.0f; // p = 1 at w = 1 would divide 0 by 0: the end of every other width
            break;
        case sine:
            v = sine_polynomial(w);
            break;
        case rampUp:
            v = 2.0f * w - 1.0f;
            break;
        case rampDown:
            v = (1.0f - w) * 2.0f - 1.0f;
            break;
        case heldRandom:
            v = heldValue;
            break;
        case randomRamp:
            v = (1.0f - w) * previousValue + heldValue * w;
            break;
        case sampleAndHold:
            if (w < lastPhase)
                drawRandom();
            v = heldValue;
            break;
        case drawnRandomRamp:
            // Drawing before the blend moves the old target into previousValue, so the new ramp
            // starts from the value the last one was heading for.
            if (w < lastPhase)
                drawRandom();
            v = heldValue * w + (1.0f - w) * previousValue;
            break;
        case skewedTriangle:
            if (w < p)
                v = fallSlope * w + fallOffset;
            else if (w < 1.0f)
                v = riseSlope * w + riseOffset;
            else
                v = 1.0f;
            break;
        case invertedSquare:
            v = w < p ? 1.0f : -1.0f;
            break;
        default:
            break;
    }
    // Stored for every kind, so a switch to a self-drawing kind compares with the phase of the
    // latest call.
    lastPhase = w;
    return v;
}
