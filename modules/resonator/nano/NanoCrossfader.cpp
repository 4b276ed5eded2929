/*
 * Blends two inputs with gains derived from one position, gliding the gains rather than the
 * position.
 */
#include "modules/resonator/nano/NanoCrossfader.h"

#include "modules/resonator/nano/NanoGlide.h"

namespace
{
float dryGain(float m)
{
    // At 0.5 dry is 0.25 while wet stays at 1; at -0.5 it is the reverse.
    return m > 0.0f ? (1.0f - m) * (1.0f - m) : 1.0f;
}

float wetGain(float m)
{
    return m < 0.0f ? (1.0f + m) * (1.0f + m) : 1.0f;
}
} // namespace

void NanoCrossfader::init(float)
{
    kValue.init("kValue", kNanoLowest, kNanoHighest, kNanoRampImmediate, 0.0f);
    input1 = nanoSharedContext();
    input2 = nanoSharedContext();
}

void NanoCrossfader::render(int n)
{
    if (!nanoFrameCountValid(n))
        return;
    // Read before update, so the glide starts at the previous position.
    const float m0 = kValue.current;
    kValue.update();
    const float m1 = kValue.current;
    const NanoGlide dry(dryGain(m0), dryGain(m1), n);
    const NanoGlide wet(wetGain(m0), wetGain(m1), n);
    for (int i = 0; i < n; ++i)
        output[i] = input1[i] * dry.at(i) + input2[i] * wet.at(i);
}
