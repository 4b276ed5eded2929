/*
 * Splits a bend into a downward and an upward path and fades between their gains. For each frame
 * process() adds the smoothed pitch to the bend, fills the path that the sign selects and lets
 * headFor() aim the crossfade at it.
 */
#include "modules/control/TindelVoskPitchWheelHandler.h"

void TindelVoskPitchWheelHandler::setup(std::istream &)
{
    crossfade.current = crossfade.target = 1.0f;
    crossfade.increment = 0.0f;
    crossfade.remaining = 0;
    crossfade.rampLength = (int)((float)sampleRate * 0.1f);
    pitch.init(2, "pitch", 0.0f, (int)((float)sampleRate * 0.05f), 0.0f, 4.0f);
    addParameter(&pitch, 0);
    jumpPending = true;
}

void TindelVoskPitchWheelHandler::headFor(float x)
{
    // Called on every frame, so a ramp is started only when the side changes.
    if (crossfade.target == x)
        return;
    crossfade.rampTo(x);
}

void TindelVoskPitchWheelHandler::resetSmoothing()
{
    StandardModule::resetSmoothing();
    crossfade.snapToTarget();
    jumpPending = true;
}

void TindelVoskPitchWheelHandler::process(int numFrames)
{
    const float *note = inputBuffer(1);
    const float *bend = inputBuffer(2);
    float *down = outputBuffer(1);
    float *up = outputBuffer(2);
    float *downGain = outputBuffer(3);
    float *upGain = outputBuffer(4);
    if (note == nullptr || bend == nullptr || down == nullptr || up == nullptr ||
        downGain == nullptr || upGain == nullptr)
        return;
    // Still pending after a block that returned early for want of a buffer.
    if (jumpPending)
    {
        StandardModule::resetSmoothing();
        jumpPending = false;
    }
    for (int i = 0; i < numFrames; ++i)
    {
        const float c = crossfade.current;
        float p = pitch.getValue() + pitch.autoModulator.getValue();
        p = p < 0.0f ? 0.0f : (p > 4.0f ? 4.0f : p);
        // With a pitch of 2, a bend of -3 gives d = -1 and lowers the note by 1; a bend of 0.5
        // sends 2.5 up.
        const float d = p + bend[i];
        if (d <= 0.0f)
        {
            down[i] = note[i] + d;
            up[i] = 0.0f;
            headFor(1.0f);
        }
        else
        {
            down[i] = note[i];
            up[i] = d;
            headFor(0.0f);
        }
        downGain[i] = c;
        upGain[i] = 1.0f - c;
        crossfade.step();
        stepSmoothers();
    }
}
