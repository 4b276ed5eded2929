// Smoothed parameter: a typed parameter whose plain value ramps linearly to each new setting over
// `rampLength` steps. The owner reads value.getValue() and calls step() once per sample; state
// text holds the target, and loading it jumps without a ramp.
#pragma once

#include "parameters/Parameter_T.h"

template <typename Driver>
class SmoothParameter_T : public Parameter_T<Driver, ParameterSmoothValue>
{
    using Base = Parameter_T<Driver, ParameterSmoothValue>;

public:
    void init(int newIndex, float minimum, float maximum, float defaultValue, int rampLength,
              const char *newName, int newDisplayType);

    bool step() { return this->value.step(); }
    void snapToTarget() { this->value.snapToTarget(); }
    bool isRamping() const { return this->value.isRamping(); }

    std::string getValueString() const override
    {
        // Saving in mid-ramp must store the destination, not the passing value.
        return Parameter::formatValue(this->value.target);
    }
    void setValueString(const char *text) override;
    float getTargetValue() const override { return this->value.target; }
    std::unique_ptr<Parameter> clone() const override
    {
        // Needed besides the base version, which would build a plain Parameter_T and lose the
        // overrides made here.
        return std::make_unique<SmoothParameter_T>(*this);
    }
    std::unique_ptr<Parameter> cloneAs(int newIndex, const char *newName) const override
    {
        auto copy = std::make_unique<SmoothParameter_T>(*this);
        copy->index = newIndex;
        copy->name = newName != nullptr ? newName : "";
        return copy;
    }
    int getSmootherCount() const override { return 1; }
    // The index is ignored since there is one smoother. The pointer leads into this object, so it
    // must not outlive the parameter.
    t_smooth_var *getSmoother(int) override { return &this->value; }
};

// Fills the fields itself instead of calling Base::init, whose ParameterSmoothValue::init would
// set rampLength to 1000 and start a ramp from 0 to the default. Minimum and range must be set
// before normalizedFrom reads them.
template <typename Driver>
void SmoothParameter_T<Driver>::init(int newIndex, float minimum, float maximum, float defaultValue,
                                     int rampLength, const char *newName, int newDisplayType)
{
    this->index = newIndex;
    this->name = newName != nullptr ? newName : "";
    ParameterSmoothValue &v = this->value;
    v.current = v.target = defaultValue;
    v.remaining = 0; // no ramp at start
    v.rampLength = rampLength;
    v.minimum = minimum;
    v.maximum = maximum;
    v.range = maximum - minimum;
    this->driver.setRange(minimum, maximum);
    // With range 20 to 120 and default 70 the position is (70 - 20) / 100 = 0.5.
    this->driver.setNormalized(v.normalizedFrom(defaultValue));
    this->lowerBound = minimum < maximum ? minimum : maximum;
    this->upperBound = minimum < maximum ? maximum : minimum;
    this->defaultPlain = defaultValue;
    this->displayType = newDisplayType;
}

template <typename Driver>
void SmoothParameter_T<Driver>::setValueString(const char *text)
{
    const float v =
        Parameter::valueFromState(text, this->lowerBound, this->upperBound, this->defaultPlain);
    // Current and target are set together and the remaining steps cleared, so a loaded value takes
    // effect at once; the inherited version would go through setValue and ramp. `changed` is not
    // touched.
    this->value.current = this->value.target = v;
    this->value.remaining = 0;
    this->driver.setNormalized(this->value.normalizedFrom(v));
}

extern template class SmoothParameter_T<LinearDriver>;
extern template class SmoothParameter_T<SquareDriver>;
extern template class SmoothParameter_T<CubeDriver>;
extern template class SmoothParameter_T<QuadDriver>;
extern template class SmoothParameter_T<ExponentialDriver>;
