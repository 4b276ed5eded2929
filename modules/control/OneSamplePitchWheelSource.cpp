/*
 * Turns pitch wheel messages into one value a block: process() writes the stored bend first and
 * then lets the block's events change it, so a bend after frame 0 shows from the next block on.
 */
#include "modules/control/OneSamplePitchWheelSource.h"

#include "modular/MidiEventList.h"
#include "modules/control/pitch_bend.h"

void OneSamplePitchWheelSource::setup(std::istream &)
{
    pitchBendRange.init(1, "PitchBendRange", 1.0f);
    addParameter(&pitchBendRange, 0);
    enableIdleProcessing(true);
    setInputEventPort(1);
    bend = 0.0f;
}

void OneSamplePitchWheelSource::process(int numFrames)
{
    float *out = outputBuffer(1);
    if (out == nullptr)
        return;
    out[0] = bend * pitchBendRange.value / 12.0f;
    const MidiEventList *in = midiInput(1);
    // Without a list the last bend has still gone out.
    if (in == nullptr)
        return;
    for (int64_t i = 0; i < in->size(); ++i)
    {
        const t_midi_event &e = in->eventAt(i);
        // Stopping here relies on the list being in time order.
        if ((int64_t)e.time >= numFrames)
            break;
        if ((e.status & 0xF0) != 0xE0)
            continue;
        bend = pitch_bend_value(pitch_bend_raw(e.data1, e.data2));
        if (e.time == 0)
            out[0] = pitchBendRange.value / 12.0f * bend;
    }
}

void OneSamplePitchWheelSource::processIdle(int numFrames)
{
    process(numFrames);
}

void OneSamplePitchWheelSource::resetSmoothing()
{
    bend = 0.0f;
}
