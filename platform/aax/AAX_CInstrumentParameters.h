// The base of a monolithic instrument: one object holds the parameters and renders. Its
// description routine turns a setup record into the effect's main component, whose render
// function hands each buffer to the instance's RenderAudio.
#pragma once

#include "platform/aax/AAX_CEffectParameters.h"
#include "platform/aax/AAX_ICollection.h"

struct AAX_SInstrumentSetupInfo
{
    bool mNeedsGlobalMIDI = false;
    const char *mGlobalMIDINodeName = "GlobalMIDI";
    uint32_t mGlobalMIDIEventMask = 0;
    bool mNeedsInputMIDI = false;
    const char *mInputMIDINodeName = "InputMIDI";
    uint32_t mInputMIDIChannelMask = 0xFFFF;
    bool mNeedsTransport = false;
    AAX_EStemFormat mInputStemFormat = AAX_eStemFormat_Stereo;
    AAX_EStemFormat mOutputStemFormat = AAX_eStemFormat_Stereo;
    bool mUseHostGeneratedGUI = false;
    bool mCanBypass = true;
    AAX_CTypeID mManufacturerID = 0;
    AAX_CTypeID mProductID = 0;
    AAX_CTypeID mPluginID = 0;
};

class AAX_CInstrumentParameters : public AAX_CEffectParameters
{
public:
    // Adds one component to the effect; the bitwise OR of the failed steps' results.
    static AAX_Result StaticDescribe(AAX_IEffectDescriptor *descriptor,
                                     const AAX_SInstrumentSetupInfo &setupInfo);
    // The components' render function: a record without an instance of this kind does nothing.
    static void StaticRenderAudio(AAX_SInstrumentRenderInfo *renderInfo);

protected:
    virtual void RenderAudio(AAX_SInstrumentRenderInfo *renderInfo);
};
