#include "modules/resonator/nano/NanoLimiter.h"

#include <math.h>

namespace
{
// Far above any level worth limiting, and low enough that the follower state (up to the level over
// 1 + a1) stays finite for any attack or release the object sets.
const float LEVEL_LIMIT = 1e30f;
} // namespace

NanoOnePoleSet nanoOnePoleSet(float angle)
{
    const float t = sinf(angle) / cosf(angle);
    NanoOnePoleSet set;
    set.g = t / (t + 1.0f);
    set.a1 = (t - 1.0f) / (t + 1.0f);
    set.k = set.g - set.a1 * set.g;
    return set;
}

void NanoLimiter::init(float newSampleRate)
{
    kThreshold.init("kThreshold", 0.0f, 1.0f, kNanoRampImmediate, 0.70710677f);
    kAttack.init("kAttack", 1.1754944e-38f, kNanoHighest, kNanoRampImmediate, 0.0002f);
    kAttack.dirty = false; // init computes the attack set itself
    kRelease.init("kRelease", 1.1754944e-38f, kNanoHighest, kNanoRampImmediate, 0.4f);
    limiter_active = {"limiter_active", 0.0f};
    clip = {"clip", 0.0f};
    sampleRate = newSampleRate;
    attack = nanoOnePoleSet(706.8584f / sampleRate);
    reset();
}

void NanoLimiter::reset()
{
    w = 0.0f;
    previousA1 = 0.0f;
    y = 1.0f;
    delayedLeft = 0.0f;
    delayedRight = 0.0f;
    limiter_active.value = 0.0f;
    clip.value = 0.0f;
}

void NanoLimiter::updateAttack()
{
    if (kAttack.update())
        attack = nanoOnePoleSet(0.14137167f / (sampleRate * kAttack.current));
}

void NanoLimiter::updateRelease()
{
    if (kRelease.update())
        release = nanoOnePoleSet(0.67858404f / (sampleRate * kRelease.current));
}

static float clipped(float x, bool &clipFlag)
{
    if (fabs((double)x) > 1.0)
    {
        clipFlag = true;
        return x > 0.0f ? 1.0f : -1.0f;
    }
    return x;
}

void NanoLimiter::render(int n)
{
    if (!nanoFrameCountValid(n))
        return;
    kThreshold.update();
    updateAttack();
    updateRelease();
    const float inverseThreshold = 1.0f / kThreshold.current;
    bool limiting = false;
    bool clipping = false;
    for (int j = 0; j < n; ++j)
    {
        const float left = inputLeft[j];
        const float right = inputRight[j];
        float x = fabsf(left) > fabsf(right) ? fabsf(left * inverseThreshold)
                                             : fabsf(right * inverseThreshold);
        x = x > 1.0f ? x : 1.0f;
        // An infinite level (a threshold of 0, an infinite sample) would leave the follower
        // infinite and the gain at 0 for good; held here, the follower keeps finite and recovers.
        x = x < LEVEL_LIMIT ? x : LEVEL_LIMIT;
        const NanoOnePoleSet &set = x > y ? attack : release;
        // Keep the follower's output continuous when its pole changes.
        if (set.a1 != previousA1)
            w = w * (previousA1 + 1.0f) / (set.a1 + 1.0f);
        y = set.g * x + set.k * w;
        previousA1 = set.a1;
        w = x - set.a1 * w;
        const float gain = y > 1.0f ? 1.0f / y : 1.0f;
        outputLeft[j] = clipped(delayedLeft * gain, clipping);
        outputRight[j] = clipped(delayedRight * gain, clipping);
        delayedLeft = left;
        delayedRight = right;
        if (gain < 0.98f)
            limiting = true;
    }
    limiter_active.value = limiting ? 1.0f : 0.0f;
    clip.value = clipping ? 1.0f : 0.0f;
}
