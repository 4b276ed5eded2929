// A plain number whose MIDI face is the value itself, clamped to [minimum, maximum]. The owning
// module fills the fields directly; an unbounded one uses -1.7e38 to 1.7e38.
#pragma once

#include "parameters/Parameter.h"

#include <string>

class DirectParameter : public Parameter
{
public:
    // Names the parameter and gives it its value and range, before the module registers it.
    void init(int newIndex, const char *newName, float newValue, float newMinimum = -1.7e38f,
              float newMaximum = 1.7e38f);

    int getIndex() const override { return index; }
    const char *getName() const override { return name.c_str(); }
    void setMidiValue(int m) override;
    int getMidiValue() const override;
    void setValue(float x) override;
    float getValue() const override { return value; }
    void setMidiValueFloat(float m) override;
    float getMidiValueFloat() const override { return value; }
    std::unique_ptr<Parameter> clone() const override;
    std::unique_ptr<Parameter> cloneAs(int newIndex, const char *newName) const override;

    float value = 0.0f;
    int index = 0;
    float minimum = 0.0f;
    float maximum = 0.0f;
    std::string name;
    bool changed = false;
};
