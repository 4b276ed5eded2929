// The description interfaces a host hands a plug-in library at registration: the collection of
// its effects, each effect's descriptor with its create functions, and the components (the
// rendering parts) an effect describes. The host implements and owns them all.
#pragma once

#include "platform/aax/AAX.h"
#include "platform/aax/AAX_IMIDINode.h"

class AAX_IEffectParameters;

// One buffer of one instance, as the host renders it through the component's render function.
struct AAX_SInstrumentRenderInfo
{
    float *const *mAudioInputs = nullptr;  // the input stem's channels; none for an instrument
    float *const *mAudioOutputs = nullptr; // the output stem's channels
    const int32_t *mNumSamples = nullptr;
    AAX_IMIDINode *mInputNode = nullptr;        // the local MIDI input; null when described without
    AAX_IMIDINode *mTransportNode = nullptr;    // null when described without
    AAX_IEffectParameters *mInstance = nullptr; // the object its create function returned
};

typedef void (*AAX_CRenderProc)(AAX_SInstrumentRenderInfo *renderInfo);

enum AAX_EMIDINodeType : int32_t
{
    AAX_eMIDINodeType_LocalInput = 0,
    AAX_eMIDINodeType_Global = 1,
    AAX_eMIDINodeType_Transport = 2,
};

// Scalar properties of a component.
enum AAX_EProperty : int32_t
{
    AAX_eProperty_ManufacturerID = 1,
    AAX_eProperty_ProductID = 2,
    AAX_eProperty_PlugInID = 3,
    AAX_eProperty_InputStemFormat = 4,
    AAX_eProperty_OutputStemFormat = 5,
    AAX_eProperty_CanBypass = 6,
    AAX_eProperty_UsesHostGeneratedGUI = 7,
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class AAX_IComponentDescriptor
{
public:
    virtual AAX_Result AddMIDINode(AAX_EMIDINodeType type, const char *name,
                                   uint32_t channelMask) = 0;
    virtual AAX_Result AddProperty(AAX_EProperty property, int64_t value) = 0;
    virtual AAX_Result AddRenderProc(AAX_CRenderProc renderProc) = 0;
};

class AAX_IEffectDescriptor
{
public:
    // A new component for this effect; null when the host has none to give.
    virtual AAX_IComponentDescriptor *NewComponentDescriptor() = 0;
    virtual AAX_Result AddComponent(AAX_IComponentDescriptor *component) = 0;
    virtual AAX_Result AddName(const char *name) = 0;
    virtual AAX_Result AddCategory(uint32_t category) = 0;
    virtual AAX_Result AddProcPtr(void *procPtr, AAX_CProcPtrID procID) = 0;
};

class AAX_ICollection
{
public:
    // A new effect descriptor; null when the host has none to give.
    virtual AAX_IEffectDescriptor *NewDescriptor() = 0;
    virtual AAX_Result AddEffect(const char *effectID, AAX_IEffectDescriptor *descriptor) = 0;
    virtual AAX_Result SetManufacturerName(const char *name) = 0;
    virtual AAX_Result AddPackageName(const char *name) = 0;
    virtual AAX_Result SetPackageVersion(uint32_t version) = 0;
};
#pragma GCC diagnostic pop

// The create functions a plug-in registers under its proc ids.
class AAX_IEffectGUI;
typedef AAX_IEffectParameters *(*AAX_CreateEffectParametersProc)();
typedef AAX_IEffectGUI *(*AAX_CreateEffectGUIProc)();
