#include "platform/aax/AAX_CInstrumentParameters.h"

AAX_Result AAX_CInstrumentParameters::StaticDescribe(AAX_IEffectDescriptor *descriptor,
                                                     const AAX_SInstrumentSetupInfo &setupInfo)
{
    if (descriptor == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    AAX_IComponentDescriptor *component = descriptor->NewComponentDescriptor();
    if (component == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    AAX_Result result = AAX_SUCCESS;
    if (setupInfo.mNeedsGlobalMIDI)
        result |= component->AddMIDINode(AAX_eMIDINodeType_Global, setupInfo.mGlobalMIDINodeName,
                                         setupInfo.mGlobalMIDIEventMask);
    if (setupInfo.mNeedsInputMIDI)
        result |= component->AddMIDINode(AAX_eMIDINodeType_LocalInput, setupInfo.mInputMIDINodeName,
                                         setupInfo.mInputMIDIChannelMask);
    if (setupInfo.mNeedsTransport)
        result |= component->AddMIDINode(AAX_eMIDINodeType_Transport, "Transport", 0);
    const struct
    {
        AAX_EProperty property;
        int64_t value;
    } properties[] = {
        {AAX_eProperty_InputStemFormat, setupInfo.mInputStemFormat},
        {AAX_eProperty_OutputStemFormat, setupInfo.mOutputStemFormat},
        {AAX_eProperty_UsesHostGeneratedGUI, setupInfo.mUseHostGeneratedGUI},
        {AAX_eProperty_CanBypass, setupInfo.mCanBypass},
        {AAX_eProperty_ManufacturerID, setupInfo.mManufacturerID},
        {AAX_eProperty_ProductID, setupInfo.mProductID},
        {AAX_eProperty_PlugInID, setupInfo.mPluginID},
    };
    for (const auto &p : properties)
        result |= component->AddProperty(p.property, p.value);
    result |= component->AddRenderProc(StaticRenderAudio);
    result |= descriptor->AddComponent(component);
    return result;
}

void AAX_CInstrumentParameters::StaticRenderAudio(AAX_SInstrumentRenderInfo *renderInfo)
{
    if (renderInfo == nullptr)
        return;
    auto *instance = dynamic_cast<AAX_CInstrumentParameters *>(renderInfo->mInstance);
    if (instance != nullptr)
        instance->RenderAudio(renderInfo);
}

void AAX_CInstrumentParameters::RenderAudio(AAX_SInstrumentRenderInfo *) {}
