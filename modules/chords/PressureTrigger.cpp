#include "modules/chords/PressureTrigger.h"

#include "modular/MidiEventList.h"

namespace
{
const uint8_t pressureStatus = 0xD6; // channel pressure on channel 7

uint8_t pressureByte(float v)
{
    const float x = v * 127.0f;
    return (uint8_t)(x > 0.0f ? (x < 127.0f ? (int)x : 127) : 0);
}
} // namespace

void PressureTrigger::setup(int sampleRate)
{
    // Below 1 kHz a period would round to no samples at all; one sample keeps the ticks moving.
    period = (int)((float)sampleRate * 0.001f);
    if (period < 1)
        period = 1;
    envelope.setSampleRate((float)(sampleRate / period));
    envelope.addSegment(1.0f, 0.1f, 0, false);
    envelope.addSegment(0.0f, 0.3f, 0, false);
    nextTick = 0;
    lastRawPressure = 0;
    triggeredSinceTick = false;
}

void PressureTrigger::tickUntil(int time, MidiEventList &out)
{
    for (; nextTick < time; nextTick += period)
    {
        if (!envelope.isIdle())
            out.add((uint32_t)nextTick, pressureStatus, pressureByte(envelope.tick()), 0);
        triggeredSinceTick = false;
    }
}

void PressureTrigger::trigger(int time, MidiEventList &out)
{
    if (!triggeredSinceTick)
        envelope.previousGate = false; // every trigger is a fresh gate edge
    triggeredSinceTick = true;
    out.add((uint32_t)time, pressureStatus, pressureByte(envelope.gate(true, 0.0f)), 0);
}

void PressureTrigger::run(const MidiEventList &input, int n, int threshold, MidiEventList &out)
{
    out.clear();
    for (int64_t i = 0; i < input.size(); ++i)
    {
        const t_midi_event &e = input.eventAt(i);
        if (e.time >= (uint32_t)n)
            continue;
        tickUntil((int)e.time, out);
        if (e.status != pressureStatus)
        {
            out.insert(e);
            continue;
        }
        if (lastRawPressure < threshold && e.data1 >= threshold)
            trigger((int)e.time, out);
        lastRawPressure = e.data1;
    }
    tickUntil(n, out);
    // Carried as an offset into the next block, so short blocks still tick once per period.
    nextTick -= n;
}
