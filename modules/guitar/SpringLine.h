// One spring of the spring reverb: a bidirectional waveguide of two delay rings. The input end
// reflects with inversion, a scattering junction sits J frames along the line, and at the far
// end the wave passes a dispersion allpass and returns through a one-pole low-pass reflection.
// All four rings are part of the record, so a line never allocates.
#pragma once

struct SpringLine
{
    static constexpr int size = 16384;
    static constexpr int mask = size - 1;

    // Rate, a 30 ms line and cleared rings.
    void prepare(float rate);
    void setCutOff(float frequency);
    void setSurfaceRatio(float ratio);
    void setLengthRatio(float ratio);
    void setDelay(float seconds);
    void clear();
    float tick(float h);

    float forward[size];  // F
    float backward[size]; // B
    float allpassIn[size];
    float allpassOut[size];
    int forwardWrite, forwardRead, backwardRead, backwardWrite, historyWrite;
    int length;         // L, frames
    int junctionOffset; // J, frames
    float fs, reciprocal;
    float delay, cutOff, omega, dampingCoef, surfaceRatio, junctionReflection, lengthRatio;
    float diffG;
    int diffDelay;
    float c, d; // the reflection low-pass
    float reflectionState;
};
