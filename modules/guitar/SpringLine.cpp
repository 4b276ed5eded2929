/*
 * Simulates one spring by moving two waves through masked rings, one sample per tick. prepare
 * fixes the rate and the starting positions, the setters derive coefficients and offsets from it,
 * and tick then advances all five positions together, so the distances set by setDelay stay
 * constant. Changing the delay or the length ratio clears the rings, since the old samples would
 * lie at the wrong distances.
 */
#include "modules/guitar/SpringLine.h"

#include <string.h>

void SpringLine::prepare(float rate)
{
    fs = rate;
    reciprocal = 1.0f / fs;
    delay = 0.03f;
    length = (int)(0.03f * fs);
    forwardRead = backwardRead = 1;
    forwardWrite = backwardWrite = historyWrite = length;
    reflectionState = 0.0f;
    clear();
}

void SpringLine::setCutOff(float frequency)
{
    cutOff = frequency;
    omega = 6.2831855f * frequency;
    const float k = omega * reciprocal;
    // A bilinear one-pole low-pass with unity gain at DC, since 2c / (1 + d) = 1; dampingCoef
    // alone then sets the reflection's DC gain. At 48 kHz a cut-off of 12009 Hz gives k = 1.572, c
    // = 0.440 and d = -0.120.
    c = k / (k + 2.0f);
    d = (k - 2.0f) / (k + 2.0f);
}

void SpringLine::setSurfaceRatio(float ratio)
{
    surfaceRatio = ratio;
    // Equal surfaces (ratio 1) give 0 and no scattering; 0.807 gives -0.193 / 1.807 = -0.107. The
    // ratio must not be -1.
    junctionReflection = (ratio - 1.0f) / (ratio + 1.0f);
}

void SpringLine::setLengthRatio(float ratio)
{
    lengthRatio = ratio;
    junctionOffset = (int)((float)length * ratio);
    clear();
}

void SpringLine::setDelay(float seconds)
{
    delay = seconds;
    length = (int)(seconds * fs);
    // Each read position trails its write position by length - 1 frames. Masking also wraps
    // negative differences, so the length must stay within the 16384-sample ring.
    backwardWrite = (backwardRead + length - 1) & mask;
    forwardRead = (forwardWrite - length + 1) & mask;
    junctionOffset = (int)((float)length * lengthRatio);
    clear();
}

void SpringLine::clear()
{
    memset(forward, 0, sizeof forward);
    memset(backward, 0, sizeof backward);
    memset(allpassIn, 0, sizeof allpassIn);
    memset(allpassOut, 0, sizeof allpassOut);
}

float SpringLine::tick(float h)
{
    forward[forwardWrite] = h - backward[backwardRead];
    const float v = forward[forwardRead];
    allpassIn[historyWrite] = v;
    const int delayed = (historyWrite - diffDelay) & mask;
    const float a = diffG * (allpassOut[delayed] - v) + allpassIn[delayed];
    allpassOut[historyWrite] = a;
    // The allpass output replaces the line sample because the next tick reads it back at
    // forwardRead - 1 as the low-pass's previous input.
    forward[forwardRead] = a;
    const float reflected =
        dampingCoef * (c * a + c * forward[(forwardRead - 1) & mask]) - d * reflectionState;
    backward[backwardWrite] = reflected;
    reflectionState = reflected;

    // p was written junctionOffset ticks ago and q will be read junctionOffset - 1 ticks from now,
    // so both name the same place on the line.
    const int p = (forwardWrite - junctionOffset) & mask;
    const int q = (backwardRead + junctionOffset - 1) & mask;
    const float e = junctionReflection * (forward[p] - backward[q]);
    forward[p] += e;
    backward[q] += e;

    const float result = forward[forwardRead];
    forwardRead = (forwardRead + 1) & mask;
    backwardRead = (backwardRead + 1) & mask;
    forwardWrite = (forwardWrite + 1) & mask;
    backwardWrite = (backwardWrite + 1) & mask;
    historyWrite = (historyWrite + 1) & mask;
    return result;
}
