// Base of the parameter kinds that hold no number (byte strings, element arrays): the MIDI and
// plain faces read 0 and ignore what is written to them.
#pragma once

#include "parameters/Parameter.h"

class NumberlessParameter : public Parameter
{
public:
    void setMidiValue(int) override {}
    int getMidiValue() const override { return 0; }
    void setValue(float) override {}
    float getValue() const override { return 0.0f; }
    void setMidiValueFloat(float) override {}
    float getMidiValueFloat() const override { return 0.0f; }
};
