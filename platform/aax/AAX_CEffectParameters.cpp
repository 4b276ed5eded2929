#include "platform/aax/AAX_CEffectParameters.h"

#include "platform/aax/AAX_LiveObjects.h"

#include <string.h>

namespace
{
// Copies text into a buffer of size bytes, cut and terminated; nothing for no buffer.
AAX_Result copyText(const std::string &text, char *out, int32_t size)
{
    if (out == nullptr || size <= 0)
        return AAX_ERROR_NULL_OBJECT;
    const size_t length =
        text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
    memcpy(out, text.data(), length);
    out[length] = 0;
    return AAX_SUCCESS;
}

// Writes what read gives of the parameter into out.
template <typename Out, typename Read>
AAX_Result answer(const AAX_CParameterManager &manager, AAX_CParamID id, Out *out, Read read)
{
    const AAX_IParameter *parameter = manager.GetParameterByID(id);
    if (parameter == nullptr || out == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *out = read(*parameter);
    return AAX_SUCCESS;
}

// Applies act to the parameter.
template <typename Act>
AAX_Result apply(const AAX_CParameterManager &manager, AAX_CParamID id, Act act)
{
    AAX_IParameter *parameter = manager.GetParameterByID(id);
    if (parameter == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    act(*parameter);
    return AAX_SUCCESS;
}
} // namespace

AAX_CEffectParameters::AAX_CEffectParameters()
{
    AAX_ObjectMade();
}

AAX_CEffectParameters::~AAX_CEffectParameters()
{
    AAX_ObjectEnded();
}

AAX_Result AAX_CEffectParameters::Initialize(AAX_IController *newController,
                                             AAX_IAutomationDelegate *automation)
{
    controller = newController;
    mParameterManager.SetAutomationDelegate(automation);
    return EffectInit();
}

AAX_Result AAX_CEffectParameters::Uninitialize()
{
    mParameterManager.SetAutomationDelegate(nullptr);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::EffectInit()
{
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfParameters(int32_t *count) const
{
    if (count == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *count = mParameterManager.NumParameters();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIDFromIndex(int32_t index, char *id,
                                                          int32_t size) const
{
    const AAX_IParameter *parameter = mParameterManager.GetParameter(index);
    if (parameter == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    return copyText(parameter->Identifier(), id, size);
}

AAX_Result AAX_CEffectParameters::GetParameterName(AAX_CParamID id, char *name, int32_t size) const
{
    const AAX_IParameter *parameter = mParameterManager.GetParameterByID(id);
    if (parameter == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    return copyText(parameter->Name(), name, size);
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue(AAX_CParamID id, double *value) const
{
    return answer(mParameterManager, id, value,
                  [](const AAX_IParameter &p) { return p.GetNormalizedValue(); });
}

AAX_Result AAX_CEffectParameters::GetParameterDefaultNormalizedValue(AAX_CParamID id,
                                                                     double *value) const
{
    return answer(mParameterManager, id, value,
                  [](const AAX_IParameter &p) { return p.GetNormalizedDefaultValue(); });
}

AAX_Result AAX_CEffectParameters::GetParameterNumberOfSteps(AAX_CParamID id, int32_t *steps) const
{
    return answer(mParameterManager, id, steps,
                  [](const AAX_IParameter &p) { return p.GetNumberOfSteps(); });
}

AAX_Result AAX_CEffectParameters::GetParameterType(AAX_CParamID id, AAX_EParameterType *type) const
{
    return answer(mParameterManager, id, type, [](const AAX_IParameter &p) { return p.GetType(); });
}

AAX_Result AAX_CEffectParameters::GetParameterIsAutomatable(AAX_CParamID id,
                                                            bool *automatable) const
{
    return answer(mParameterManager, id, automatable,
                  [](const AAX_IParameter &p) { return p.Automatable(); });
}

AAX_Result AAX_CEffectParameters::GetParameterStringFromValue(AAX_CParamID id,
                                                              double normalizedValue, char *text,
                                                              int32_t size) const
{
    const AAX_IParameter *parameter = mParameterManager.GetParameterByID(id);
    if (parameter == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    return copyText(parameter->GetStringFromNormalizedValue(normalizedValue), text, size);
}

AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue(AAX_CParamID id, double value)
{
    return apply(mParameterManager, id,
                 [value](AAX_IParameter &p) { p.UpdateNormalizedValue(value); });
}

AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(AAX_CParamID id, double value)
{
    return apply(mParameterManager, id,
                 [value](AAX_IParameter &p) { p.SetNormalizedValue(value); });
}

AAX_Result AAX_CEffectParameters::TouchParameter(AAX_CParamID id)
{
    return apply(mParameterManager, id, [](AAX_IParameter &p) { p.Touch(); });
}

AAX_Result AAX_CEffectParameters::ReleaseParameter(AAX_CParamID id)
{
    return apply(mParameterManager, id, [](AAX_IParameter &p) { p.Release(); });
}

AAX_Result AAX_CEffectParameters::GetNumberOfChunks(int32_t *count) const
{
    if (count == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *count = 1;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex(int32_t, AAX_CTypeID *) const
{
    return AAX_ERROR_INVALID_CHUNK_INDEX;
}

AAX_Result AAX_CEffectParameters::GetChunkSize(AAX_CTypeID, uint32_t *)
{
    return AAX_ERROR_INVALID_CHUNK_ID;
}

AAX_Result AAX_CEffectParameters::GetChunk(AAX_CTypeID, AAX_SPlugInChunk *)
{
    return AAX_ERROR_INVALID_CHUNK_ID;
}

AAX_Result AAX_CEffectParameters::SetChunk(AAX_CTypeID, const AAX_SPlugInChunk *)
{
    return AAX_ERROR_INVALID_CHUNK_ID;
}
