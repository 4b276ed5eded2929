// The base of a plug-in's GUI object: keeps the instance's effect parameters object and the
// host's view container, and tells the plug-in when a container comes and goes.
#pragma once

#include "platform/aax/AAX_IEffectGUI.h"

class AAX_CEffectGUI : public AAX_IEffectGUI
{
public:
    AAX_CEffectGUI();
    ~AAX_CEffectGUI() override;
    AAX_CEffectGUI(const AAX_CEffectGUI &) = delete;
    AAX_CEffectGUI &operator=(const AAX_CEffectGUI &) = delete;

    AAX_Result Initialize(AAX_IEffectParameters *effectParameters) override;
    AAX_Result Uninitialize() override;
    AAX_Result SetViewContainer(AAX_IViewContainer *container) override;
    // No size of its own: the answer leaves size as it was.
    AAX_Result GetViewSize(AAX_Point *size) const override;

protected:
    virtual void CreateViewContents();
    virtual void CreateViewContainer();
    virtual void DeleteViewContainer();

    AAX_IEffectParameters *GetEffectParameters() const { return effectParameters; }
    // AAX_eViewContainer_Type_NULL and null without a container.
    int32_t GetViewContainerType() const;
    void *GetViewContainerPtr() const;

private:
    AAX_IEffectParameters *effectParameters = nullptr;
    AAX_IViewContainer *viewContainer = nullptr;
};
