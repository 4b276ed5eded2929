// One parameter of an effect parameters object, whatever its value type: identifier, name,
// normalised value and default, display text, steps, type and automation. A parameter bound to
// the host's automation posts its own edits to the host, which answers with an update.
#pragma once

#include "platform/aax/AAX_IController.h"
#include "platform/aax/AAX_IEffectParameters.h"

#include <string>

class AAX_IParameter
{
public:
    virtual ~AAX_IParameter() = default;

    virtual const std::string &Identifier() const = 0;
    virtual const std::string &Name() const = 0;
    virtual double GetNormalizedValue() const = 0;
    virtual double GetNormalizedDefaultValue() const = 0;
    virtual std::string GetStringFromNormalizedValue(double normalizedValue) const = 0;
    virtual int32_t GetNumberOfSteps() const = 0;
    virtual AAX_EParameterType GetType() const = 0;
    virtual bool Automatable() const = 0;

    // An edit of the plug-in's own: through the host's automation when bound, else at once.
    virtual void SetNormalizedValue(double normalizedValue) = 0;
    // Takes a value the host decided on; one that is no number is ignored.
    virtual void UpdateNormalizedValue(double normalizedValue) = 0;
    virtual void Touch() = 0;
    virtual void Release() = 0;
    virtual void SetAutomationDelegate(AAX_IAutomationDelegate *automation) = 0;
};
