// Tapers map a parameter's normalised value (0 to 1) to its real value and back: linear between
// two ends, or binary (below one half is false).
#pragma once

#include <memory>

template <typename T>
class AAX_ITaperDelegate
{
public:
    virtual ~AAX_ITaperDelegate() = default;
    // Lets a holder copy a taper through a base reference without knowing its concrete type; the
    // caller owns the copy.
    virtual std::unique_ptr<AAX_ITaperDelegate<T>> Clone() const = 0;
    virtual T NormalizedToReal(double normalizedValue) const = 0;
    virtual double RealToNormalized(T realValue) const = 0;
};

template <typename T>
class AAX_CLinearTaperDelegate : public AAX_ITaperDelegate<T>
{
public:
    AAX_CLinearTaperDelegate(T newMinimum, T newMaximum) : minimum(newMinimum), maximum(newMaximum)
    {
    }
    std::unique_ptr<AAX_ITaperDelegate<T>> Clone() const override
    {
        return std::make_unique<AAX_CLinearTaperDelegate<T>>(*this);
    }
    T NormalizedToReal(double normalizedValue) const override
    {
        // Does not clamp: 1.5 over 0 to 10 gives 15, so callers limit the input first. With an
        // integer T the cast drops the fraction, so 0.39 over 0 to 10 gives 3.
        return static_cast<T>(minimum + normalizedValue * (maximum - minimum));
    }
    // Ends that coincide give 0.
    double RealToNormalized(T realValue) const override
    {
        // Guards the division below against a zero range.
        if (maximum == minimum)
            return 0.0;
        // Converted to double first, as an integer T would otherwise divide as integers: 3 over 0
        // to 10 must give 0.3, not 0.
        return (static_cast<double>(realValue) - minimum) /
               (static_cast<double>(maximum) - minimum);
    }

private:
    T minimum;
    T maximum;
};

template <typename T>
class AAX_CBinaryTaperDelegate : public AAX_ITaperDelegate<T>
{
public:
    std::unique_ptr<AAX_ITaperDelegate<T>> Clone() const override
    {
        return std::make_unique<AAX_CBinaryTaperDelegate<T>>(*this);
    }
    T NormalizedToReal(double normalizedValue) const override
    {
        // Exactly 0.5 counts as true.
        return static_cast<T>(normalizedValue >= 0.5);
    }
    // Gives only the two ends, so 0.7 taken to real and back becomes 1.0.
    double RealToNormalized(T realValue) const override { return realValue ? 1.0 : 0.0; }
};
