/*
 * Scales a stereo pair by a ramped gain taken from controller events on the third input. An active
 * block first reads its events, which aim the ramp, then multiplies by a constant if the ramp has
 * arrived or by a stepping value if not. An inactive block copies its input and leaves both events
 * and ramp alone.
 */
#include "modules/effects/StereoGainVolumeCC7.h"

#include "modular/MidiEventList.h"

void StereoGainVolumeCC7::setup(std::istream &)
{
    gain = t_smooth_var{1.0f, 1.0f, 0.0f, 0, (int)(sampleRate * 0.001)};
    active.init(activeId, "Active", 0.0f, 0.0f, 1.0f);
    midiCc.init(midiCcId, "MidiCC", 7.0f, 0.0f, 127.0f);
    addParameter(&active, 0);
    addParameter(&midiCc, 0);
    setInputEventPort(3);
}

void StereoGainVolumeCC7::resetSmoothing()
{
    StandardModule::resetSmoothing();
    gain.snapToTarget();
}

// Every matching controller before the block's end, in order: the last one sets the ramp.
void StereoGainVolumeCC7::takeControllers(int numFrames)
{
    const MidiEventList *events = midiInput(3);
    if (events == nullptr)
        return;
    for (int64_t i = 0; i < events->size(); ++i)
    {
        const t_midi_event &e = events->eventAt(i);
        // Stopping at the first event past the block relies on the list being in time order.
        if (e.time >= (uint32_t)numFrames)
            break;
        // The mask drops the channel and keeps the control-change kind. The number is compared as
        // a float, so a fractional MidiCC matches nothing.
        if ((e.status & 0xF0) != 0xB0 || (float)e.data1 != midiCc.value)
            continue;
        // The factor is 1 / 127: a value of 64 gives 0.504, squared 0.254, about -12 dB.
        const float v = (float)e.data2 * 0.007874016f;
        gain.rampTo(v * v);
    }
}

void StereoGainVolumeCC7::process(int numFrames)
{
    const float *inLeft = inputBuffer(1);
    const float *inRight = inputBuffer(2);
    float *left = outputBuffer(1);
    float *right = outputBuffer(2);
    if (inLeft == nullptr || inRight == nullptr || left == nullptr || right == nullptr)
        return;
    if (active.value == 0.0f)
    {
        for (int i = 0; i < numFrames; ++i)
        {
            left[i] = inLeft[i];
            right[i] = inRight[i];
        }
        return;
    }
    takeControllers(numFrames);
    if (gain.current == gain.target)
    {
        const float g = gain.current;
        for (int i = 0; i < numFrames; ++i)
        {
            left[i] = inLeft[i] * g;
            right[i] = inRight[i] * g;
        }
        return;
    }
    for (int i = 0; i < numFrames; ++i)
    {
        left[i] = inLeft[i] * gain.current;
        right[i] = inRight[i] * gain.current;
        gain.step();
    }
}
