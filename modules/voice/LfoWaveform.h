// The waveform generator of the class-based LFOs: turns a cycle phase (normally 0 to 1) into one
// of eleven shapes in -1 to +1. The owner keeps the phase; the random kinds keep their own draws
// from the engine's 15-bit random source.
#pragma once

class LfoWaveform
{
public:
    enum Kind
    {
        square = 0,
        triangle = 1,
        sine = 2,
        rampUp = 3,
        rampDown = 4,
        heldRandom = 5,      // drawn by the owner
        randomRamp = 6,      // drawn by the owner
        sampleAndHold = 7,   // draws at each new cycle
        drawnRandomRamp = 8, // draws at each new cycle
        skewedTriangle = 9,
        invertedSquare = 10,
    };

    // Sine, pulse width 0.5, two draws: the first sets both random values, the second the held one.
    void init();
    void setPulseWidth(float p);
    void drawRandom();
    float value(float w);

    int kind = sine;
    float pulseWidth = 0.5f;
    float oneMinusPulseWidth = 0.5f;
    float heldValue = 0.0f;
    float previousValue = 0.0f;
    float fallSlope = -4.0f;
    float riseSlope = 4.0f;
    float fallOffset = 1.0f;
    float riseOffset = -3.0f;
    float lastPhase = 0.0f;
};
