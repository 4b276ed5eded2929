// Phase generator of the tempo-synchronised LFOs and effects: a cycle phase in [0, 1] advanced
// once per sample, free-running at a tempo (one cycle per beat) or locked to the rising edges of
// a clock input, one cycle per 240 x cycleLength clock periods. Embedded by value; allocates
// nothing. Clock and trigger edges are rising crossings of 0.5.
#pragma once

#include <stdint.h>

struct TempoClock
{
    float sampleRate = 44100.0f;
    float phase = 0.0f;     // 0 to 1; a step that lands exactly on 1 stays there
    float increment = 0.0f; // cycles per sample, never negative
    float startPhase = 0.0f;
    int32_t bpm = 120;        // whole part of the tempo
    int32_t bpmTenths = 0;    // 0 to 9
    float tempo = 120.0f;     // beats per minute
    float cycleLength = 1.0f; // whole notes per cycle, under external sync
    bool restartOnTrigger = false;
    float lastTrigger = 0.0f;
    bool restartPending = true;
    bool skipNextPeriod = false; // the next clock edge only starts a new measurement
    bool externalSync = false;
    float lastClock = 0.0f; // left alone by init
    int32_t samplesSinceClock = 0;

    // Free-running at 120 beats per minute with a restart pending.
    void init(float newSampleRate);
    // Negative values and NaN give 0. Under external sync the measured increment stays.
    void setTempo(float newTempo);
    void setTempoInteger(int wholeBpm);
    void setTempoTenths(int tenths);
    void updateIncrement();
    // Switching on makes the next clock edge only start the count; it asks for no restart.
    void setExternalSync(bool on);
    // A tempo division of the table (1 to 24) locks the clock to the clock input, one cycle per
    // 0.25 x the division's quarter notes; any other index, while locked, frees it at freeTempo.
    void followDivision(int index, float freeTempo);
    // One sample: clock and trigger input samples and a rate factor; returns the new phase.
    float advance(float clock, float trigger, float rateFactor);
};
