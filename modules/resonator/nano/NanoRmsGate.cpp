/*
 * Passes, holds or silences a block as a whole, decided from its peak and the supplied RMS level.
 * The gain doubles as the hold timer: it decays while the gate is closed but is applied to the
 * signal only when the gate reopens. reset() restores the open state.
 */
#include "modules/resonator/nano/NanoRmsGate.h"

#include "modules/resonator/nano/NanoSilence.h"

#include <math.h>

void NanoRmsGate::init(float newSampleRate)
{
    kRMSInput.init("kRMSInput", 0.0f, kNanoHighest, kNanoRampImmediate, 0.0f);
    kGateLevel.init("kGateLevel", 0.0f, kNanoHighest, kNanoRampImmediate, 0.0f);
    kPeakWakeLevel.init("kPeakWakeLevel", 0.0f, kNanoHighest, kNanoRampImmediate, 100000.0f);
    kReleaseFactorPerSecond.init("kReleaseFactorPerSecond", 0.0f, 1.0f, kNanoRampImmediate, 1e-5f);
    input = nanoSharedContext();
    sampleRate = newSampleRate;
    gain = 1.0f;
    // With 1e-5 per second the gain takes 1.4 seconds to fall from 1 to 1e-7, where the hold ends.
    releaseFactor = (float)pow(1e-5, 1.0 / (double)sampleRate);
    silencedCount = 0;
}

void NanoRmsGate::updateReleaseFactor()
{
    releaseFactor = (float)pow((double)kReleaseFactorPerSecond.current, 1.0 / (double)sampleRate);
}

void NanoRmsGate::reset()
{
    gain = 1.0f;
    silencedCount = 0;
    kReleaseFactorPerSecond.latch(*kReleaseFactorPerSecond.source);
    updateReleaseFactor();
}

void NanoRmsGate::render(int n)
{
    if (!nanoFrameCountValid(n))
        return;
    kRMSInput.update();
    kGateLevel.update();
    kPeakWakeLevel.update();
    // pow() runs again only when the port reports a change, not for each block.
    if (kReleaseFactorPerSecond.update())
        updateReleaseFactor();
    float peak = 0.0f;
    for (int j = 0; j < n; ++j)
        peak = fmaxf(peak, fabsf(input[j]));
    // Reaching a level counts as open, so with both RMS ports at their default of 0 the gate stays
    // open.
    if (peak >= kPeakWakeLevel.current || kRMSInput.current >= kGateLevel.current)
    {
        if (gain < 1.0f)
        {
            // Reopening fades in over the block.
            const float step = (1.0f - gain) / (float)n;
            for (int j = 0; j < n; ++j)
            {
                gain += step;
                output[j] = gain * input[j];
            }
            // Sets the exact value, so rounding in the sum cannot trigger another fade next block.
            gain = 1.0f;
        }
        else
            for (int j = 0; j < n; ++j)
                output[j] = input[j];
        silencedCount = 0;
    }
    else if (gain > 1e-7f)
    {
        // Holding: the gain only counts the time down, the signal passes unchanged.
        for (int j = 0; j < n; ++j)
        {
            gain *= releaseFactor;
            output[j] = input[j];
        }
        silencedCount = 0;
    }
    else
    {
        // Has to come before nanoSilence(), which raises silencedCount to n and would make this
        // test fail.
        gain = silencedCount < n ? 0.0f : gain;
        nanoSilence(output, silencedCount, n);
    }
}
