// Integer setting over a linear float parameter: every value the inner parameter takes is
// truncated to an integer and set back, so the inner MIDI face is that of the integer.
#pragma once

#include "parameters/Parameter_T.h"

#include <string>

class LinearIntParameter : public Parameter
{
public:
    // The owner's set-up sequence: the inner parameter over the range, then the first snap.
    void init(int newIndex, float minimum, float maximum, float defaultValue, const char *newName,
              int displayType);

    int getIndex() const override { return index; }
    const char *getName() const override { return name.c_str(); }
    void setMidiValue(int m) override;
    int getMidiValue() const override;
    void setValue(float x) override;
    float getValue() const override { return (float)value; }
    void setMidiValueFloat(float m) override;
    float getMidiValueFloat() const override { return inner.getMidiValueFloat(); }
    void setValueString(const char *text) override;
    std::string getDisplayText() const override { return inner.getDisplayText(); }
    std::unique_ptr<Parameter> clone() const override;
    std::unique_ptr<Parameter> cloneAs(int newIndex, const char *newName) const override;
    int getDisplayType() const override { return inner.getDisplayType(); }

    Parameter_T<LinearDriver, ParameterFloatValue> inner; // its own name stays empty
    std::string name;
    int index = 0;
    float lastMidiValue = 0.0f; // the MIDI face before the last integer snap
    int value = 0;

private:
    void snap();
};
