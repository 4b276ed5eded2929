// What the host tells an instance about where it runs (its controller), and the delegate through
// which the instance's parameter edits reach the host's automation.
#pragma once

#include "platform/aax/AAX.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class AAX_IController
{
public:
    virtual AAX_Result GetSampleRate(AAX_CSampleRate *rate) const = 0;
    virtual AAX_Result GetInputStemFormat(AAX_EStemFormat *format) const = 0;
    virtual AAX_Result GetOutputStemFormat(AAX_EStemFormat *format) const = 0;
};

// A host answers a set request by calling the instance's UpdateParameterNormalizedValue.
class AAX_IAutomationDelegate
{
public:
    virtual AAX_Result PostSetValueRequest(AAX_CParamID id, double normalizedValue) = 0;
    virtual AAX_Result PostTouchRequest(AAX_CParamID id) = 0;
    virtual AAX_Result PostReleaseRequest(AAX_CParamID id) = 0;
};
#pragma GCC diagnostic pop
