// Linear value kind: plain = position * range + minimum.
#pragma once

struct ParameterFloatValue
{
    float value = 0.0f;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float range = 0.0f; // maximum - minimum

    void init(float newMinimum, float newMaximum, float defaultValue)
    {
        // The default is stored as given, even outside the range; setPlain() does not clamp
        // either.
        value = defaultValue;
        minimum = newMinimum;
        maximum = newMaximum;
        range = newMaximum - newMinimum;
    }
    // Over 20 to 120, position 0.25 gives 45, and normalizedFrom(45) gives 0.25 back.
    float plainFrom(float n) const { return n * range + minimum; }
    float normalizedFrom(float x) const { return (x - minimum) / range; }
    void setPlain(float x) { value = x; }
    float getValue() const { return value; }
};
