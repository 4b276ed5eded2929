// Owns the parameters of one effect parameters object, in the order they were added, and binds
// each to the host's automation.
#pragma once

#include "platform/aax/AAX_IParameter.h"

#include <memory>
#include <vector>

class AAX_CParameterManager
{
public:
    // Takes ownership.
    void AddParameter(AAX_IParameter *parameter);
    int32_t NumParameters() const { return static_cast<int32_t>(parameters.size()); }
    // Null outside the list.
    AAX_IParameter *GetParameter(int32_t index) const;
    AAX_IParameter *GetParameterByID(AAX_CParamID id) const;
    void SetAutomationDelegate(AAX_IAutomationDelegate *newAutomation);

private:
    std::vector<std::unique_ptr<AAX_IParameter>> parameters;
    AAX_IAutomationDelegate *automation = nullptr;
};
