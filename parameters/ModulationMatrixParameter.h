// Bipolar modulation depth from -Range to Range whose MIDI face puts 0 at the centre of the
// controller scale (63.5). The owning module sets index, name, value 0 and MIDI face 63.5.
#pragma once

#include "parameters/Parameter.h"
#include "parameters/parameter_math.h"

#include <string>

// Both faces are stored: a write clamps the face it is given and derives the other from it, so the
// getters have nothing to convert.
template <int Range>
class ModulationMatrixParameter : public Parameter
{
public:
    int getIndex() const override { return index; }
    const char *getName() const override { return name.c_str(); }
    void setMidiValue(int m) override { setMidiValueFloat((float)m); }
    // The centre 63.5 reads as 63 here, and setMidiValue(63) lands at about -0.079 for Range 10,
    // so an exact zero needs setValue() or the float MIDI face.
    int getMidiValue() const override { return parameter_math::truncToInt(midiValue); }
    void setValue(float x) override
    {
        // NaN is the one value unequal to itself. It would pass both clamp comparisons and be
        // stored, so the write is dropped and both faces keep their old values.
        if (x != x)
            return;
        value = x < -(float)Range ? -(float)Range : ((float)Range < x ? (float)Range : x);
        // For Range 10, a value of 5 gives 5 * 6.35 + 63.5 = 95.25, and -10 gives 0.
        midiValue = value * midiPerUnit + 63.5f;
    }
    float getValue() const override { return value; }
    void setMidiValueFloat(float m) override
    {
        if (m != m)
            return;
        midiValue = m < 0.0f ? 0.0f : (127.0f < m ? 127.0f : m);
        value = (midiValue - 63.5f) * unitsPerMidi;
    }
    float getMidiValueFloat() const override { return midiValue; }
    std::unique_ptr<Parameter> clone() const override
    {
        return std::make_unique<ModulationMatrixParameter>(*this);
    }
    std::unique_ptr<Parameter> cloneAs(int newIndex, const char *newName) const override
    {
        auto copy = std::make_unique<ModulationMatrixParameter>(*this);
        copy->index = newIndex;
        copy->name = newName != nullptr ? newName : "";
        return copy;
    }
    int getDisplayType() const override { return 22; }

    int index = 0;
    std::string name;
    float value = 0.0f;
    float midiValue = 63.5f;

private:
    static constexpr float unitsPerMidi = (float)Range / 63.5f; // 0.15748031 for 10
    static constexpr float midiPerUnit = 63.5f / (float)Range;  // 6.35 for 10
};
