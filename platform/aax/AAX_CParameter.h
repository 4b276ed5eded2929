// A parameter whose real values are of type T, shaped by a taper and shown by a display delegate
// (both copied). The normalised value is atomic: the host's thread writes it while the render
// thread reads it.
#pragma once

#include "platform/aax/AAX_IDisplayDelegate.h"
#include "platform/aax/AAX_IParameter.h"
#include "platform/aax/AAX_ITaperDelegate.h"

#include <atomic>
#include <cmath>

template <typename T>
class AAX_CParameter : public AAX_IParameter
{
public:
    AAX_CParameter(const std::string &newIdentifier, const std::string &newName, T defaultValue,
                   const AAX_ITaperDelegate<T> &newTaper, const AAX_IDisplayDelegate<T> &newDisplay,
                   bool isAutomatable)
        : identifier(newIdentifier),
          name(newName),
          taper(newTaper.Clone()),
          display(newDisplay.Clone()),
          automatable(isAutomatable)
    {
        // The default passes through the taper and is then clamped, so an out-of-range default
        // lands on the nearest end: 12 on a linear taper from 0 to 10 gives 1.2, stored as 1.0.
        normalizedDefault = constrained(taper->RealToNormalized(defaultValue));
        normalized.store(normalizedDefault);
    }

    const std::string &Identifier() const override { return identifier; }
    const std::string &Name() const override { return name; }
    double GetNormalizedValue() const override { return normalized.load(); }
    double GetNormalizedDefaultValue() const override { return normalizedDefault; }
    // Worked out from one atomic load on each call; no real value is cached that could fall out of
    // step.
    T GetValue() const { return taper->NormalizedToReal(normalized.load()); }
    std::string GetStringFromNormalizedValue(double normalizedValue) const override
    {
        // Clamped before tapering, so 1.5 shows the text of the top end and a NaN that of the
        // bottom.
        return display->ValueToString(taper->NormalizedToReal(constrained(normalizedValue)));
    }
    int32_t GetNumberOfSteps() const override { return steps; }
    void SetNumberOfSteps(int32_t newSteps) { steps = newSteps; }
    AAX_EParameterType GetType() const override { return type; }
    void SetType(AAX_EParameterType newType) { type = newType; }
    bool Automatable() const override { return automatable; }

    void SetNormalizedValue(double normalizedValue) override
    {
        // When bound, the stored value stays as it is here; it changes only once
        // UpdateNormalizedValue is called with the host's answer.
        if (automation != nullptr)
            automation->PostSetValueRequest(identifier.c_str(), normalizedValue);
        else
            UpdateNormalizedValue(normalizedValue);
    }
    void UpdateNormalizedValue(double normalizedValue) override
    {
        // Must come before constrained, which would turn a NaN into 0 and so overwrite the current
        // value.
        if (std::isnan(normalizedValue))
            return;
        // The round trip snaps the value to one T can represent: with an int T over 0 to 10, 0.34
        // becomes 3 and is stored as 0.3. The single store means a reader sees the old value or
        // the new one, nothing between.
        normalized.store(
            taper->RealToNormalized(taper->NormalizedToReal(constrained(normalizedValue))));
    }
    void Touch() override
    {
        if (automation != nullptr)
            automation->PostTouchRequest(identifier.c_str());
    }
    void Release() override
    {
        if (automation != nullptr)
            automation->PostReleaseRequest(identifier.c_str());
    }
    void SetAutomationDelegate(AAX_IAutomationDelegate *newAutomation) override
    {
        // Borrowed, not owned. Null unbinds the parameter, and its own edits are then stored
        // directly.
        automation = newAutomation;
    }

private:
    static double constrained(double value)
    {
        // NaN is tested first because both comparisons are false for it and it would pass through
        // unchanged.
        return std::isnan(value) ? 0.0 : value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value;
    }

    std::string identifier;
    std::string name;
    std::unique_ptr<AAX_ITaperDelegate<T>> taper;
    std::unique_ptr<AAX_IDisplayDelegate<T>> display;
    bool automatable = true;
    double normalizedDefault = 0.0;
    std::atomic<double> normalized{0.0};
    // Only reported to callers; stored values are not rounded to these steps.
    int32_t steps = 128;
    AAX_EParameterType type = AAX_eParameterType_Continuous;
    AAX_IAutomationDelegate *automation = nullptr;
};
