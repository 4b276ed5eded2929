// Display delegates turn a parameter's real value into the text a host shows: a number with a
// fixed count of decimals (in the "C" locale), or one of two texts.
#pragma once

#include "platform/text_scan.h"

#include <memory>
#include <string>

template <typename T>
class AAX_IDisplayDelegate
{
public:
    virtual ~AAX_IDisplayDelegate() = default;
    virtual std::unique_ptr<AAX_IDisplayDelegate<T>> Clone() const = 0;
    virtual std::string ValueToString(T value) const = 0;
};

template <typename T>
class AAX_CNumberDisplayDelegate : public AAX_IDisplayDelegate<T>
{
public:
    explicit AAX_CNumberDisplayDelegate(int newPrecision) : precision(newPrecision) {}
    std::unique_ptr<AAX_IDisplayDelegate<T>> Clone() const override
    {
        return std::make_unique<AAX_CNumberDisplayDelegate<T>>(*this);
    }
    std::string ValueToString(T value) const override
    {
        return text_format("%.*f", precision, static_cast<double>(value));
    }

private:
    int precision;
};

template <typename T>
class AAX_CBinaryDisplayDelegate : public AAX_IDisplayDelegate<T>
{
public:
    AAX_CBinaryDisplayDelegate(const char *newFalseText, const char *newTrueText)
        : falseText(newFalseText),
          trueText(newTrueText)
    {
    }
    std::unique_ptr<AAX_IDisplayDelegate<T>> Clone() const override
    {
        return std::make_unique<AAX_CBinaryDisplayDelegate<T>>(*this);
    }
    std::string ValueToString(T value) const override { return value ? trueText : falseText; }

private:
    std::string falseText;
    std::string trueText;
};
