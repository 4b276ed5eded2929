// Linear value kind with an exact zero: position 0 is the plain value 0 (so an exponential taper
// can switch fully off at MIDI 0), and the plain value 0 is position 0.
#pragma once

struct ParameterFloatZeroValue
{
    float value = 0.0f;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float range = 0.0f; // maximum - minimum

    void init(float newMinimum, float newMaximum, float defaultValue)
    {
        value = defaultValue;
        minimum = newMinimum;
        maximum = newMaximum;
        range = newMaximum - newMinimum;
    }
    float plainFrom(float n) const { return n == 0.0f ? 0.0f : n * range + minimum; }
    float normalizedFrom(float x) const { return x == 0.0f ? 0.0f : (x - minimum) / range; }
    void setPlain(float x) { value = x; }
    float getValue() const { return value; }
};
