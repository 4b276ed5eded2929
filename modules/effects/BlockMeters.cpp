/*
 * Turns the samples gathered by feed into falling dB readings and reports them through the owner's
 * parameters. endBlock updates the displays and re-arms idling; idle then lowers the RMS readings
 * block by block, or switches itself off until the next endBlock if they were already at rest.
 * Displays hold the running levels, while the parameters hold what was last shown.
 */
#include "modules/effects/BlockMeters.h"

#include "modular/StandardModule.h"

#include <math.h>

namespace
{
const float rmsFall = 4.3333335f; // dB per second
const float peakFall = 8.666667f; // dB per second
const float peakHoldTime = 0.1f;  // seconds
const float restingReading = -80.0f;

// 10 log10(max(x, 1e-23)) + 20, held at 20 above full scale.
float readingOf(float x)
{
    // The floor gives -230 + 20 = -210 and avoids the logarithm of 0; a mean square of 0.25 reads
    // about 13.98.
    const float term = 10.0f * log10f(x > 1e-23f ? x : 1e-23f);
    return (term > 0.0f ? 0.0f : term) + 20.0f;
}
} // namespace

void BlockMeters::init(StandardModule *newOwner, float newSampleRate, int newSides,
                       DirectParameter *const *rms, DirectParameter *const *peak)
{
    owner = newOwner;
    sampleRate = newSampleRate;
    count = newSides < 0 ? 0 : (newSides > maxSides ? maxSides : newSides);
    for (int k = 0; k < count; ++k)
    {
        // Clears displays, hold and block peak, so init can be repeated for a new sample rate.
        sides[k] = Side{};
        sides[k].detector.init(sampleRate, 4.0f);
        sides[k].rms = rms[k];
        sides[k].peak = peak[k];
    }
}

void BlockMeters::take(DirectParameter *reading, float value)
{
    if (reading->value != value)
        reading->setValue(value);
}

void BlockMeters::reportAll()
{
    for (int k = 0; k < count; ++k)
        owner->notifyParameter(sides[k].rms);
    for (int k = 0; k < count; ++k)
        owner->notifyParameter(sides[k].peak);
}

void BlockMeters::endBlock(int numFrames)
{
    processed = idleActive = true;
    const float seconds = (float)numFrames / sampleRate;
    // The fall follows the block length: 441 frames at 44100 Hz allow about 0.043 dB.
    const float fall = (float)numFrames * rmsFall / sampleRate;
    const float peakStep = (float)numFrames * peakFall / sampleRate;
    for (int k = 0; k < count; ++k)
    {
        Side &s = sides[k];
        const float rms = numFrames > 0 ? readingOf(s.detector.getMeanSquare()) : -210.0f;
        // A louder value shows at once; a quieter one lowers the display by at most `fall`.
        s.rmsDisplay = fmaxf(rms, s.rmsDisplay - fall);
        const float p = s.blockPeak;
        // A peak of 1e-11 reads -220 + 20 = -200, so the value for silence joins on without a
        // step.
        const float pk = p >= 1e-11f ? readingOf(p * p) : -200.0f;
        // The peak is compared with the display after one step of fall, so a peak just under the
        // display also takes over and restarts the hold. With 512 frames at 44100 Hz, the hold
        // lasts nine quieter blocks and the tenth begins the fall.
        if (pk > s.peakDisplay - peakStep)
        {
            s.peakDisplay = pk;
            s.peakHold = peakHoldTime;
        }
        else if (s.peakHold <= 0.0f)
            s.peakDisplay -= peakStep;
        else
            s.peakHold -= seconds;
        s.blockPeak = 0.0f;
        take(s.rms, s.rmsDisplay);
        take(s.peak, s.peakDisplay);
    }
    reportAll();
}

void BlockMeters::idle(int numFrames)
{
    if (!idleActive)
        return;
    // True only in the first idle block after a processed one; the rest test and the peak drop
    // below act in that block alone.
    const bool first = processed;
    processed = false;
    bool resting = true;
    for (int k = 0; k < count; ++k)
        resting = resting && sides[k].rms->value <= restingReading;
    if (first && resting)
    {
        idleActive = false;
        for (int k = 0; k < count; ++k)
        {
            take(sides[k].rms, restingReading);
            take(sides[k].peak, restingReading);
        }
        reportAll();
        return;
    }
    const float fall = (float)numFrames * rmsFall / sampleRate;
    for (int k = 0; k < count; ++k)
    {
        Side &s = sides[k];
        // Stops at -210, the lowest value readingOf can give.
        s.rmsDisplay = fmaxf(s.rmsDisplay - fall, -210.0f);
        take(s.rms, s.rmsDisplay);
    }
    for (int k = 0; k < count; ++k)
        owner->notifyParameter(sides[k].rms);
    if (!first)
        return;
    // Only the readings drop; peakDisplay keeps its level for the next endBlock to continue from.
    for (int k = 0; k < count; ++k)
        take(sides[k].peak, restingReading);
    for (int k = 0; k < count; ++k)
        owner->notifyParameter(sides[k].peak);
}

void BlockMeters::resetDisplays()
{
    for (int k = 0; k < count; ++k)
    {
        sides[k].rmsDisplay = sides[k].peakDisplay = -100.0f;
        sides[k].peakHold = 0.0f;
    }
}
