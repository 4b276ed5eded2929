// Typed parameter: a curve driver (MIDI face <-> normalised position) combined with a value kind
// (normalised position <-> plain value). Modules read `driver` and `value` directly on hot paths;
// `changed` is set by the MIDI-face setters and left to the owner to clear.
#pragma once

#include "parameters/CubeDriver.h"
#include "parameters/ExponentialDriver.h"
#include "parameters/LinearDriver.h"
#include "parameters/Parameter.h"
#include "parameters/ParameterDisplayText.h"
#include "parameters/ParameterFloatValue.h"
#include "parameters/ParameterFloatZeroValue.h"
#include "parameters/ParameterIntValue.h"
#include "parameters/ParameterSmoothValue.h"
#include "parameters/QuadDriver.h"
#include "parameters/SquareDriver.h"
#include "parameters/parameter_math.h"

#include <string>
#include <type_traits>

// The two halves meet at driver.normalized. The MIDI setters store the MIDI value in the driver
// first and derive the plain value from the resulting position; the plain setters store the value
// and derive position and MIDI from it. Writing `driver` or `value` alone would leave the two
// faces disagreeing.
template <typename Driver, typename Value>
class Parameter_T : public Parameter
{
public:
    static constexpr bool isInteger = std::is_same<Value, ParameterIntValue>::value;
    // The integer kind reads a position as steps / 127, which needs a straight MIDI curve. With
    // the square taper MIDI 2 would be position 4/16129, about 0.03 of a step, and would stay on
    // the minimum.
    static_assert(!isInteger || std::is_same<Driver, LinearDriver>::value,
                  "integer parameters use the linear driver");

    void init(int newIndex, float minimum, float maximum, float defaultValue, const char *newName,
              int newDisplayType);
    void updateMidiValue(int m);
    void updateMidiValueFloat(float m);
    void updateValue(float x);

    float getLowerBound() const { return lowerBound; }
    float getUpperBound() const { return upperBound; }
    float getDefaultValue() const { return defaultPlain; } // the plain value init gave

    int getIndex() const override { return index; }
    const char *getName() const override { return name.c_str(); }
    void setMidiValue(int m) override { updateMidiValue(m); }
    int getMidiValue() const override { return driver.getMidiValue(); }
    void setValue(float x) override { updateValue(x); }
    float getValue() const override { return value.getValue(); }
    void setMidiValueFloat(float m) override { updateMidiValueFloat(m); }
    float getMidiValueFloat() const override { return driver.getMidiValueFloat(); }
    void setValueString(const char *text) override;
    std::string getDisplayText() const override
    {
        // Takes the target and not getValue(), so a smoothed parameter shows where it is heading
        // while it ramps.
        return parameterDisplayText(displayType, getTargetValue(), driver.getMidiValue());
    }
    std::unique_ptr<Parameter> clone() const override
    {
        return std::make_unique<Parameter_T>(*this);
    }
    std::unique_ptr<Parameter> cloneAs(int newIndex, const char *newName) const override
    {
        auto copy = std::make_unique<Parameter_T>(*this);
        copy->index = newIndex;
        copy->name = newName != nullptr ? newName : "";
        return copy;
    }
    int getDisplayType() const override { return displayType; }

protected:
    int index = 0;
    std::string name;
    int displayType = 0;

public:
    bool changed = false;
    Driver driver;
    Value value;

protected:
    float lowerBound = 0.0f;
    float upperBound = 0.0f;
    float defaultPlain = 0.0f;

    // Plain value from the driver's position. A finite MIDI value far beyond the scale can
    // overflow a curve; the plain value then stops at the range end it ran towards.
    void applyNormalized();
    // Faces from a plain value that is not NaN.
    void applyPlain(float x);
};

// Order matters: value.init supplies the range that the position is computed from, and the driver
// learns its range before it is given that position. The default is not clamped here, so it may
// lie outside the bounds.
template <typename Driver, typename Value>
void Parameter_T<Driver, Value>::init(int newIndex, float minimum, float maximum,
                                      float defaultValue, const char *newName, int newDisplayType)
{
    index = newIndex;
    name = newName != nullptr ? newName : "";
    value.init(minimum, maximum, defaultValue);
    driver.setRange(minimum, maximum);
    if constexpr (isInteger)
        driver.setNormalized(value.normalized());
    else
        driver.setNormalized(value.normalizedFrom(defaultValue));
    lowerBound = minimum < maximum ? minimum : maximum;
    upperBound = minimum < maximum ? maximum : minimum;
    defaultPlain = isInteger ? value.getValue() : defaultValue;
    displayType = newDisplayType;
}

template <typename Driver, typename Value>
void Parameter_T<Driver, Value>::applyNormalized()
{
    if constexpr (isInteger)
    {
        // Minimum 10 and position 3/127 give 127 * n of about 3; adding 0.4 before truncation
        // keeps a product just under 3 from falling to 2, so the value is 13.
        value.setFromNormalized(driver.normalized);
    }
    else
    {
        const float x = value.plainFrom(driver.normalized);
        // Infinity minus itself is NaN, so the test rejects infinities and NaN alike; a NaN then
        // fails x > 0 and takes the lower end. applyPlain also rewrites the driver, so the MIDI
        // value matches that end.
        if (x - x == 0.0f) // finite
            value.setPlain(x);
        else
            applyPlain(x > 0.0f ? upperBound : lowerBound);
    }
}

template <typename Driver, typename Value>
void Parameter_T<Driver, Value>::applyPlain(float x)
{
    if constexpr (isInteger)
    {
        // Rounds to the nearest step with halves going towards zero: 2.6 becomes 3, 2.5 becomes 2
        // and -2.6 becomes -3. The clamp after it also turns an infinity into a range end before
        // the integer conversion.
        float r = truncf(x >= 0.0f ? x + 0.499f : x - 0.499f);
        r = r < lowerBound ? lowerBound : (upperBound < r ? upperBound : r);
        value.value = parameter_math::truncToInt(r);
        driver.setNormalized(value.normalized());
    }
    else
    {
        x = parameter_math::boundInfinity(x, lowerBound, upperBound);
        value.setPlain(x);
        // Uses x and not value.getValue(), which for a smoothed value still lags behind at the
        // ramp's current point.
        driver.setNormalized(value.normalizedFrom(x));
    }
}

template <typename Driver, typename Value>
void Parameter_T<Driver, Value>::setValueString(const char *text)
{
    const float x = valueFromState(text, lowerBound, upperBound, defaultPlain);
    if constexpr (isInteger)
    {
        // setValue would clamp such a default. With range 1 to 10 and default 0, init holds 0, and
        // without this branch a reload would give 1.
        if (x < lowerBound || upperBound < x) // the default outside the range, as init set it
        {
            value.value = parameter_math::truncToInt(x);
            driver.setNormalized(value.normalized());
            return;
        }
    }
    setValue(x);
}

template <typename Driver, typename Value>
void Parameter_T<Driver, Value>::updateMidiValue(int m)
{
    // The square and quad drivers truncate in getMidiValue, so with 64.7 held an incoming 64
    // counts as unchanged and the fraction survives.
    if (m == driver.getMidiValue())
        return;
    if constexpr (isInteger)
    {
        // Clamped from above only, to the number of steps in the range.
        const long long steps = (long long)parameter_math::truncToInt(upperBound) -
                                parameter_math::truncToInt(lowerBound);
        // With range 0 to 10, m = 100 becomes 10. The width is a long long because it can exceed
        // an int; the cast back fits, as steps is below m here.
        if (m > steps)
            m = (int)steps;
    }
    driver.setMidiValue((float)m);
    applyNormalized();
    changed = true;
}

template <typename Driver, typename Value>
void Parameter_T<Driver, Value>::updateMidiValueFloat(float m)
{
    // An infinite MIDI value is taken as the end of the scale it points at.
    m = parameter_math::boundInfinity(m, 0.0f, 127.0f);
    if constexpr (isInteger)
    {
        // Rounded before the comparison, so movement within one step is no change: 4.6 becomes 5
        // and 4.5 becomes 4.
        m = truncf(m + 0.499f);
        if (!(m < driver.midiValue || m > driver.midiValue)) // unchanged, or NaN
            return;
        const float steps = upperBound - lowerBound;
        if (m > steps)
            m = steps;
    }
    else
    {
        if (!(m < driver.midiValue || m > driver.midiValue)) // unchanged, or NaN
            return;
    }
    driver.setMidiValue(m);
    applyNormalized();
    changed = true;
}

// Leaves `changed` as it was, unlike the MIDI setters, so an owner that polls the flag does not
// see plain writes.
template <typename Driver, typename Value>
void Parameter_T<Driver, Value>::updateValue(float x)
{
    if (x != x) // a NaN leaves the parameter as it was
        return;
    applyPlain(x);
}

extern template class Parameter_T<LinearDriver, ParameterFloatValue>;
extern template class Parameter_T<SquareDriver, ParameterFloatValue>;
extern template class Parameter_T<CubeDriver, ParameterFloatValue>;
extern template class Parameter_T<QuadDriver, ParameterFloatValue>;
extern template class Parameter_T<ExponentialDriver, ParameterFloatValue>;
extern template class Parameter_T<ExponentialDriver, ParameterFloatZeroValue>;
extern template class Parameter_T<LinearDriver, ParameterIntValue>;
extern template class Parameter_T<LinearDriver, ParameterSmoothValue>;
extern template class Parameter_T<SquareDriver, ParameterSmoothValue>;
extern template class Parameter_T<CubeDriver, ParameterSmoothValue>;
extern template class Parameter_T<QuadDriver, ParameterSmoothValue>;
extern template class Parameter_T<ExponentialDriver, ParameterSmoothValue>;
