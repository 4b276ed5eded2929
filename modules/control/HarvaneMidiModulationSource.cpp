/*
 * Turns MIDI events into step signals. Each event that changes a value first writes the old value
 * up to its own time, and the end of the block fills the rest with the latest one. Each output
 * keeps its value between blocks and how much of its buffer already holds it, so an output at rest
 * is not rewritten.
 */
#include "modules/control/HarvaneMidiModulationSource.h"

#include "modular/MidiEventList.h"
#include "modules/control/pitch_bend.h"

void HarvaneMidiModulationSource::setup(std::istream &)
{
    for (Output &o : outputs)
        o = Output();
    setInputEventPort(1);
}

void HarvaneMidiModulationSource::take(int k, int raw, float value, int time)
{
    Output &o = outputs[k];
    if (raw == o.last)
        return;
    float *out = outputBuffer(k + 1);
    if (out == nullptr)
        return;
    // After a change at time 4, one at time 10 writes samples 4 to 9 with the earlier value; the
    // new value starts at sample 10.
    for (int i = o.filled; i < time; ++i)
        out[i] = o.value;
    o.last = raw;
    o.value = value;
    o.filled = time;
    o.changed = true;
}

void HarvaneMidiModulationSource::process(int numFrames)
{
    for (Output &o : outputs)
    {
        o.filled = 0;
        o.changed = false;
    }
    if (const MidiEventList *in = midiInput(1))
        for (int64_t i = 0; i < in->size(); ++i)
        {
            const t_midi_event &e = in->eventAt(i);
            if ((int64_t)e.time >= numFrames)
                break;
            const int t = (int)e.time;
            const int kind = e.status & 0xF0;
            if (kind == 0xE0)
            {
                const int raw = pitch_bend_raw(e.data1, e.data2);
                take(0, raw, pitch_bend_value(raw), t);
            }
            else if (kind == 0xB0 && e.data1 == 1)
                take(1, e.data2, (float)e.data2 / 127.0f, t);
            else if (kind == 0xD0)
                take(2, e.data1, (float)e.data1 / 127.0f, t);
        }
    for (int k = 0; k < outputCount; ++k)
    {
        Output &o = outputs[k];
        float *out = outputBuffer(k + 1);
        if (out == nullptr || (!o.changed && o.steady >= numFrames))
            continue;
        for (int i = o.filled; i < numFrames; ++i)
            out[i] = o.value;
        // A change at sample 0 leaves one value in the whole block, which counts as steady. A
        // change at sample 10 leaves two values, so the next block must be written in full.
        o.steady = o.filled == 0 ? numFrames : 0;
    }
}
