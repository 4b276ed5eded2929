/*
 * Turns a tempo, or the measured spacing of clock edges, into a phase step per sample and
 * accumulates it into a wrapping phase. The tempo setters all end in updateIncrement, which leaves
 * the step alone while externalSync is set; advance then derives it at clock edges instead.
 * advance has to run once per sample, since it counts its own calls as time, and it serves the
 * restart that init or a trigger edge leaves pending.
 */
#include "modules/dsp/TempoClock.h"

#include "modules/dsp/tempo_divisions.h"

#include <math.h>

namespace
{
// One cycle spans 240 x cycleLength clock periods, whatever the division's label says.
const float periodsPerCycleLength = 240.0f;
const float maximumStep = 0.49999f; // a step never reaches half a cycle

// The whole part of a non-negative tempo, held inside the int range.
int32_t whole_part(float v)
{
    return v < 2147483520.0f ? (int32_t)v : 2147483520;
}
} // namespace

void TempoClock::init(float newSampleRate)
{
    sampleRate = newSampleRate;
    phase = 0.0f;
    // A rate that is no positive number would divide by zero: the clock stands still instead.
    increment = sampleRate > 0.0f ? fminf(sampleRate * 0.5f, 2.0f) / sampleRate : 0.0f;
    startPhase = 0.0f;
    bpm = 120;
    bpmTenths = 0;
    tempo = 120.0f;
    cycleLength = 1.0f;
    restartOnTrigger = false;
    lastTrigger = 0.0f;
    restartPending = true;
    skipNextPeriod = false;
    externalSync = false;
    samplesSinceClock = 0;
}

void TempoClock::setTempo(float newTempo)
{
    if (!(newTempo >= 0.0f))
        newTempo = 0.0f;
    tempo = newTempo;
    bpm = whole_part(newTempo);
    const float fraction = newTempo - (float)bpm;
    bpmTenths = isfinite(fraction) ? (int32_t)(10.0f * fraction + 0.4f) : 0;
    // Carries rounded-up tenths into the whole part: 120.97 gives 9.7 + 0.4, so 10 tenths, kept as
    // 121 and 0, while tempo itself stays 120.97.
    if (bpmTenths >= 10)
    {
        bpmTenths = 0;
        ++bpm;
    }
    updateIncrement();
}

void TempoClock::setTempoInteger(int wholeBpm)
{
    bpm = wholeBpm < 0 ? 0 : wholeBpm;
    tempo = (float)bpm + (float)bpmTenths * 0.1f;
    updateIncrement();
}

void TempoClock::setTempoTenths(int tenths)
{
    bpmTenths = tenths < 0 ? 0 : (tenths > 9 ? 9 : tenths);
    tempo = (float)bpmTenths * 0.1f + (float)bpm;
    updateIncrement();
}

void TempoClock::updateIncrement()
{
    if (externalSync)
        return;
    if (!(sampleRate > 0.0f))
    {
        increment = 0.0f;
        return;
    }
    increment = fminf(tempo / 60.0f, sampleRate * 0.5f) / sampleRate;
}

void TempoClock::setExternalSync(bool on)
{
    // Only the change from off to on restarts the measurement, so followDivision can be called
    // repeatedly without losing the count.
    if (on && !externalSync)
    {
        skipNextPeriod = true;
        samplesSinceClock = 0;
    }
    externalSync = on;
}

void TempoClock::followDivision(int index, float freeTempo)
{
    if (index <= 0 || index >= TEMPO_DIVISION_COUNT)
    {
        if (externalSync)
        {
            // Sync goes off before setTempo; otherwise updateIncrement would return early and keep
            // the measured step.
            setExternalSync(false);
            setTempo(freeTempo);
        }
        return;
    }
    cycleLength = 0.25f * tempo_division_beats()[index];
    setExternalSync(true);
}

float TempoClock::advance(float clock, float trigger, float rateFactor)
{
    if (restartOnTrigger && trigger > 0.5f && lastTrigger <= 0.5f)
        restartPending = true;
    const bool restart = restartPending;
    if (externalSync)
    {
        // Taken before counting, n is one less than the edge spacing: edges 100 samples apart give
        // n = 99 and, with cycleLength 1, a step of 1 / 24000.
        const int32_t n = samplesSinceClock;
        if (samplesSinceClock < INT32_MAX)
            ++samplesSinceClock;
        if (clock > 0.5f && lastClock <= 0.5f)
        {
            if (skipNextPeriod)
                skipNextPeriod = false;
            else
                increment = 1.0f / (((float)n + 1.0f) * periodsPerCycleLength * cycleLength);
            samplesSinceClock = 0;
        }
    }
    float d = increment * rateFactor;
    if (!(d > 0.0f)) // NaN included
        d = 0.0f;
    else if (d > maximumStep)
        d = maximumStep;
    phase += d;
    if (phase > 1.0f)
        phase -= 1.0f;
    // Applied after the step, so this sample returns exactly startPhase and its own step is
    // dropped.
    if (restart)
    {
        phase = startPhase;
        restartPending = false;
    }
    lastClock = clock;
    lastTrigger = trigger;
    return phase;
}
