/*
 * Feeds a stereo pair frame by frame to a two-channel BlockMeters, which is given the four reading
 * parameters at set-up; a processed block ends with endBlock, an idle one goes to idle instead.
 */
#include "modules/effects/MiniVuMeter.h"

#include "modular/module_parameters.h"

namespace
{
const int readingFlags = PARAM_NOT_LOADED | PARAM_NOT_SAVED | PARAM_NOT_SETTABLE;
}

void MiniVuMeter::setup(std::istream &)
{
    leftRms.init(leftRmsId, "LeftRMS", -80.0f);
    rightRms.init(rightRmsId, "RightRMS", -80.0f);
    leftPeak.init(leftPeakId, "LeftPeak", -80.0f);
    rightPeak.init(rightPeakId, "RightPeak", -80.0f);
    for (DirectParameter *p : {&leftRms, &rightRms, &leftPeak, &rightPeak})
        addParameter(p, readingFlags);
    // Index 0 is left and 1 is right in both arrays, matching the channel numbers passed to feed.
    DirectParameter *const rms[] = {&leftRms, &rightRms};
    DirectParameter *const peak[] = {&leftPeak, &rightPeak};
    meters.init(this, (float)sampleRate, 2, rms, peak);
    enableIdleProcessing(true);
}

// No parameter here steers the metering, so a change needs no response.
void MiniVuMeter::parameterChanged(int, intptr_t) {}

void MiniVuMeter::resetSmoothing()
{
    StandardModule::resetSmoothing();
    meters.resetDisplays();
}

void MiniVuMeter::process(int numFrames)
{
    const float *left = inputBuffer(1);
    const float *right = inputBuffer(2);
    if (left != nullptr && right != nullptr)
        for (int i = 0; i < numFrames; ++i)
        {
            meters.feed(0, left[i]);
            meters.feed(1, right[i]);
        }
    // With a channel missing nothing was fed, so the block is closed with 0 frames.
    meters.endBlock(left != nullptr && right != nullptr ? numFrames : 0);
}

void MiniVuMeter::processIdle(int numFrames)
{
    meters.idle(numFrames);
}
