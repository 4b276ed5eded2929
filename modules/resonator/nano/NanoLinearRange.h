// Maps a normalised 0..1 position onto low..high and back.
#pragma once

struct NanoLinearRange
{
    float value = 0.0f;
    float low = 0.0f;
    float high = 1.0f;
    float span = 1.0f;

    void init(float newLow, float newHigh);
    void setNormalized(float x);
    void setNormalizedZeroAtZero(float x); // x = 0 gives value 0
    // Stores x and returns its normalised position (0 for an empty range).
    float setValue(float x);
    float setValueZeroAtZero(float x); // x = 0 gives 0
};
