// The GUI object of one plug-in instance, as its host sees it, and the host's view container that
// holds the native view the GUI draws into.
#pragma once

#include "platform/aax/AAX.h"

class AAX_IEffectParameters;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class AAX_IViewContainer
{
public:
    virtual int32_t GetType() = 0; // an AAX_EViewContainer_Type
    virtual void *GetPtr() = 0;    // the native view
};
#pragma GCC diagnostic pop

class AAX_IEffectGUI
{
public:
    virtual ~AAX_IEffectGUI() = default;

    // The instance's effect parameters object, which outlives the GUI.
    virtual AAX_Result Initialize(AAX_IEffectParameters *effectParameters) = 0;
    virtual AAX_Result Uninitialize() = 0;
    // A container shows the GUI in it; null takes the GUI out of the last one.
    virtual AAX_Result SetViewContainer(AAX_IViewContainer *container) = 0;
    virtual AAX_Result GetViewSize(AAX_Point *size) const = 0;
};
