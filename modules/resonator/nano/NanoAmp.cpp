/*
 * Multiplies a block by a gain port and spreads a change of gain over the block in which it is
 * noticed. The gain is fetched from the port's source when render starts, so a value latched
 * before the call already counts.
 */
#include "modules/resonator/nano/NanoAmp.h"

#include "modules/resonator/nano/NanoGlide.h"

void NanoAmp::init(float)
{
    kAmp.init("kAmp", kNanoLowest, kNanoHighest, kNanoRampImmediate, 1.0f);
    kReset.init("kReset", kNanoLowest, kNanoHighest, kNanoRampImmediate, 0.0f);
    input = nanoSharedContext();
}

void NanoAmp::render(int n)
{
    if (!nanoFrameCountValid(n))
        return;
    kAmp.latch(*kAmp.source);
    // Kept before advance as the start of the glide: after a latch from 1 to 2, g0 is 1 and g1 is
    // 2.
    const float g0 = kAmp.current;
    float gain = g0;
    bool glide = false;
    if (g0 == kAmp.value)
        kAmp.dirty = false;
    else
    {
        kAmp.advance();
        kAmp.dirty = false;
        const float g1 = kAmp.current;
        if (g1 != g0)
        {
            gain = g1;
            glide = true;
            // A raised reset makes this change a jump; once raised, it is left as it stands.
            if (kReset.current < 0.5f)
            {
                // kReset is looked at only when the gain really moved.
                kReset.update();
                glide = kReset.current < 0.5f;
            }
        }
    }
    if (glide)
    {
        const NanoGlide g(g0, gain, n);
        for (int i = 0; i < n; ++i)
            output[i] = input[i] * g.at(i);
        return;
    }
    for (int i = 0; i < n; ++i)
        output[i] = input[i] * gain;
    kAmp.latch(*kAmp.source);
    if (kAmp.current != kAmp.value)
        kAmp.advance();
}
