/*
 * Mixes two stereo strips sample by sample, each through gain, balance and an enable fade, then a
 * common master gain. A parameter change triggers no work of its own: process() reads the ramps as
 * they stand and calls retargetEnables() at the start of a block to turn the mute and solo values
 * into fades. The meters take the strips ahead of those fades and are closed once per block.
 */
#include "modules/effects/DoubleStereoMixer.h"

#include "modular/module_parameters.h"

namespace
{
const int readingFlags = PARAM_NOT_LOADED | PARAM_NOT_SAVED | PARAM_NOT_SETTABLE;

// The order is shared with setup(): entry k gets id 9 + k, the first four go to the meters as RMS
// and the last four as peaks.
const char *const readingNames[8] = {"Chan1LeftDB",     "Chan1RightDB",    "Chan2LeftDB",
                                     "Chan2RightDB",    "Chan1PeakLeftDB", "Chan1PeakRightDB",
                                     "Chan2PeakLeftDB", "Chan2PeakRightDB"};

// A balance that moves the side turned down into the other side.
void balance(float gain, float pan, float inLeft, float inRight, float &left, float &right)
{
    if (pan < 0.0f)
    {
        // Left plus right stays gain times the input sum: at pan -0.25 and gain 1, left is inLeft
        // + 0.25 inRight and right is 0.75 inRight.
        const float p = -pan;
        left = gain * (inLeft + p * inRight);
        right = gain * (1.0f - p) * inRight;
    }
    else if (pan > 0.0f)
    {
        left = gain * (1.0f - pan) * inLeft;
        right = gain * (pan * inLeft + inRight);
    }
    else
    {
        left = gain * inLeft;
        right = gain * inRight;
    }
}
} // namespace

void DoubleStereoMixer::setup(std::istream &)
{
    const int ramp = sampleRate / 100;
    gain1.init(gain1Id, "Gain1", 1.0f, ramp, 0.0f, 1.7e38f);
    gain2.init(gain2Id, "Gain2", 1.0f, ramp, 0.0f, 1.7e38f);
    pan1.init(pan1Id, "Pan1", 0.0f, ramp, -1.0f, 1.0f);
    pan2.init(pan2Id, "Pan2", 0.0f, ramp, -1.0f, 1.0f);
    master.init(masterId, "Master", 1.0f, ramp, 0.0f, 1.7e38f);
    mute1.init(mute1Id, "Mute1", 0.0f, 0.0f, 1.0f);
    mute2.init(mute2Id, "Mute2", 0.0f, 0.0f, 1.0f);
    soloBusState.init(soloBusStateId, "SoloBusState", 0.0f, 0.0f, 2.0f);
    for (Parameter *p : {(Parameter *)&gain1, (Parameter *)&gain2, (Parameter *)&pan1,
                         (Parameter *)&pan2, (Parameter *)&master, (Parameter *)&mute1,
                         (Parameter *)&mute2, (Parameter *)&soloBusState})
        addParameter(p, 0);
    for (int k = 0; k < 8; ++k)
    {
        readings[k].init(firstReadingId + k, readingNames[k], -80.0f);
        addParameter(&readings[k], readingFlags);
    }
    const int fade = (int)(sampleRate * 0.05);
    enable1 = t_smooth_var{1.0f, 1.0f, 0.0f, 0, fade};
    enable2 = t_smooth_var{1.0f, 1.0f, 0.0f, 0, fade};
    DirectParameter *const rms[] = {&readings[0], &readings[1], &readings[2], &readings[3]};
    DirectParameter *const peak[] = {&readings[4], &readings[5], &readings[6], &readings[7]};
    meters.init(this, (float)sampleRate, 4, rms, peak);
    enableIdleProcessing(true);
}

void DoubleStereoMixer::parameterChanged(int, intptr_t) {}

void DoubleStereoMixer::resetSmoothing()
{
    StandardModule::resetSmoothing();
    enable1.snapToTarget();
    enable2.snapToTarget();
    meters.processed = meters.idleActive = true;
}

void DoubleStereoMixer::retargetEnables()
{
    // Solo overrides the mutes: at 1, strip 1 stays open even with mute1 set. The mutes count only
    // at 0, where a non-zero value closes its strip.
    const int solo = (int)soloBusState.value;
    float e1 = 1.0f, e2 = 1.0f;
    if (solo == 1)
        e2 = 0.0f;
    else if (solo == 2)
        e1 = 0.0f;
    else
    {
        e1 = solo == 0 && mute1.value == 0.0f ? 1.0f : 0.0f;
        e2 = solo == 0 && mute2.value == 0.0f ? 1.0f : 0.0f;
    }
    // This runs in each processed block, so a fade starts only when the target changes; otherwise
    // a running one would be restarted.
    if (e1 != enable1.target)
        enable1.rampTo(e1);
    if (e2 != enable2.target)
        enable2.rampTo(e2);
}

void DoubleStereoMixer::process(int numFrames)
{
    const float *in1 = inputBuffer(1);
    const float *in2 = inputBuffer(2);
    const float *in3 = inputBuffer(3);
    const float *in4 = inputBuffer(4);
    float *left = outputBuffer(1);
    float *right = outputBuffer(2);
    if (in1 == nullptr || in2 == nullptr || in3 == nullptr || in4 == nullptr || left == nullptr ||
        right == nullptr)
    {
        // With a buffer absent the meters still get their end of block, for no samples.
        meters.endBlock(0);
        return;
    }
    retargetEnables();
    // Taken after retargetEnables(), so a fade started in this block already counts as motion and
    // gets stepped.
    const bool settled = smoothersAtRest() && enable1.remaining == 0 && enable2.remaining == 0;
    for (int i = 0; i < numFrames; ++i)
    {
        float l1, r1, l2, r2;
        balance(gain1.ramp.current, pan1.ramp.current, in1[i], in2[i], l1, r1);
        balance(gain2.ramp.current, pan2.ramp.current, in3[i], in4[i], l2, r2);
        const float e1 = enable1.current, e2 = enable2.current, m = master.ramp.current;
        left[i] = (l1 * e1 + l2 * e2) * m;
        right[i] = (r2 * e2 + r1 * e1) * m;
        meters.feed(0, l1);
        meters.feed(1, r1);
        meters.feed(2, l2);
        meters.feed(3, r2);
        if (settled)
            continue;
        stepSmoothers();
        enable1.step();
        enable2.step();
    }
    meters.endBlock(numFrames);
}

void DoubleStereoMixer::processIdle(int numFrames)
{
    // Writes no audio; only the meters move on.
    meters.idle(numFrames);
}
