// A direct number with a linear ramp: new targets are clamped to [minimum, maximum] and reached
// over ramp.rampLength steps; the ramp's current value is both the plain value and the MIDI face.
// The owning module fills the fields directly.
#pragma once

#include "modules/dsp/smooth_var.h"
#include "parameters/Parameter.h"

#include <string>

class DirectSmoothParameter : public Parameter
{
public:
    // Names the parameter, starts it at rest on its value and sets its range and ramp length.
    void init(int newIndex, const char *newName, float newValue, int newRampLength,
              float newMinimum = -1.7e38f, float newMaximum = 1.7e38f);

    int getIndex() const override { return index; }
    const char *getName() const override { return name.c_str(); }
    void setMidiValue(int m) override;
    int getMidiValue() const override;
    void setValue(float x) override;
    float getValue() const override { return ramp.current; }
    void setMidiValueFloat(float m) override;
    float getMidiValueFloat() const override { return ramp.current; }
    std::string getValueString() const override;
    void setValueString(const char *text) override;
    float getTargetValue() const override { return ramp.target; }
    std::unique_ptr<Parameter> clone() const override;
    std::unique_ptr<Parameter> cloneAs(int newIndex, const char *newName) const override;
    int getSmootherCount() const override { return 1; }
    t_smooth_var *getSmoother(int) override { return &ramp; }

    t_smooth_var ramp{};
    int index = 0;
    float minimum = 0.0f;
    float maximum = 0.0f;
    std::string name;
    bool changed = false;
};
