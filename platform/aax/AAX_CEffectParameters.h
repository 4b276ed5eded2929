// The base of a plug-in's effect parameters object: answers the host's parameter requests from
// its parameter manager, reports one chunk that it does not know, and gives the plug-in its
// controller and the edits that go to the host's automation. Initialize ends in EffectInit.
#pragma once

#include "platform/aax/AAX_CParameterManager.h"
#include "platform/aax/AAX_IEffectParameters.h"

class AAX_CEffectParameters : public AAX_IEffectParameters
{
public:
    AAX_CEffectParameters();
    ~AAX_CEffectParameters() override;
    AAX_CEffectParameters(const AAX_CEffectParameters &) = delete;
    AAX_CEffectParameters &operator=(const AAX_CEffectParameters &) = delete;

    AAX_Result Initialize(AAX_IController *controller,
                          AAX_IAutomationDelegate *automation) override;
    AAX_Result Uninitialize() override;

    AAX_Result GetNumberOfParameters(int32_t *count) const override;
    AAX_Result GetParameterIDFromIndex(int32_t index, char *id, int32_t size) const override;
    AAX_Result GetParameterName(AAX_CParamID id, char *name, int32_t size) const override;
    AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double *value) const override;
    AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID id, double *value) const override;
    AAX_Result GetParameterNumberOfSteps(AAX_CParamID id, int32_t *steps) const override;
    AAX_Result GetParameterType(AAX_CParamID id, AAX_EParameterType *type) const override;
    AAX_Result GetParameterIsAutomatable(AAX_CParamID id, bool *automatable) const override;
    AAX_Result GetParameterStringFromValue(AAX_CParamID id, double normalizedValue, char *text,
                                           int32_t size) const override;
    AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value) override;

    AAX_Result GetNumberOfChunks(int32_t *count) const override;
    AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID *chunkID) const override;
    AAX_Result GetChunkSize(AAX_CTypeID chunkID, uint32_t *size) override;
    AAX_Result GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk *chunk) override;
    AAX_Result SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk *chunk) override;

    // The plug-in's own edits, which go to the host's automation.
    AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value);
    AAX_Result TouchParameter(AAX_CParamID id);
    AAX_Result ReleaseParameter(AAX_CParamID id);

protected:
    virtual AAX_Result EffectInit();
    // Null before Initialize, or when the host gave none.
    AAX_IController *Controller() const { return controller; }

    AAX_CParameterManager mParameterManager;

private:
    AAX_IController *controller = nullptr;
};
