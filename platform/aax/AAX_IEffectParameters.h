// The effect parameters object of one plug-in instance, as its host sees it: initialisation, the
// parameter list with names, values and display texts, and the state chunks. Texts are copied
// into the host's buffers, cut to their size; an unknown parameter answers AAX_ERROR_NULL_OBJECT.
#pragma once

#include "platform/aax/AAX.h"
#include "platform/aax/AAX_SPlugInChunk.h"

class AAX_IController;
class AAX_IAutomationDelegate;

enum AAX_EParameterType : int32_t
{
    AAX_eParameterType_Discrete = 0,
    AAX_eParameterType_Continuous = 1,
};

class AAX_IEffectParameters
{
public:
    virtual ~AAX_IEffectParameters() = default;

    // Either may be null; the instance then keeps its edits to itself.
    virtual AAX_Result Initialize(AAX_IController *controller,
                                  AAX_IAutomationDelegate *automation) = 0;
    virtual AAX_Result Uninitialize() = 0;

    virtual AAX_Result GetNumberOfParameters(int32_t *count) const = 0;
    virtual AAX_Result GetParameterIDFromIndex(int32_t index, char *id, int32_t size) const = 0;
    virtual AAX_Result GetParameterName(AAX_CParamID id, char *name, int32_t size) const = 0;
    virtual AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double *value) const = 0;
    virtual AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID id, double *value) const = 0;
    virtual AAX_Result GetParameterNumberOfSteps(AAX_CParamID id, int32_t *steps) const = 0;
    virtual AAX_Result GetParameterType(AAX_CParamID id, AAX_EParameterType *type) const = 0;
    virtual AAX_Result GetParameterIsAutomatable(AAX_CParamID id, bool *automatable) const = 0;
    virtual AAX_Result GetParameterStringFromValue(AAX_CParamID id, double normalizedValue,
                                                   char *text, int32_t size) const = 0;
    // The host's change of a value (its own, or its answer to a set request).
    virtual AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value) = 0;

    virtual AAX_Result GetNumberOfChunks(int32_t *count) const = 0;
    virtual AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID *chunkID) const = 0;
    // The data bytes to reserve for GetChunk.
    virtual AAX_Result GetChunkSize(AAX_CTypeID chunkID, uint32_t *size) = 0;
    virtual AAX_Result GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk *chunk) = 0;
    virtual AAX_Result SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk *chunk) = 0;
};
