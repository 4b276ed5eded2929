/*
 * Keeps the parameters in one list, searched by index or identifier, and passes on the automation
 * delegate whether it arrives before or after a parameter.
 */
#include "platform/aax/AAX_CParameterManager.h"

void AAX_CParameterManager::AddParameter(AAX_IParameter *parameter)
{
    if (parameter == nullptr)
        return;
    parameter->SetAutomationDelegate(automation);
    parameters.emplace_back(parameter);
}

AAX_IParameter *AAX_CParameterManager::GetParameter(int32_t index) const
{
    // Tested while still signed, since -1 cast to size_t would become a huge index.
    if (index < 0 || index >= NumParameters())
        return nullptr;
    return parameters[static_cast<size_t>(index)].get();
}

AAX_IParameter *AAX_CParameterManager::GetParameterByID(AAX_CParamID id) const
{
    if (id == nullptr)
        return nullptr;
    // Compares text, not pointers; among duplicate identifiers the first added wins.
    for (const auto &parameter : parameters)
        if (parameter->Identifier() == id)
            return parameter.get();
    return nullptr;
}

void AAX_CParameterManager::SetAutomationDelegate(AAX_IAutomationDelegate *newAutomation)
{
    automation = newAutomation;
    for (const auto &parameter : parameters)
        parameter->SetAutomationDelegate(automation);
}
