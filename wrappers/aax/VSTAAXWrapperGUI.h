// The AAX GUI object of an instance whose effect has an editor: it opens that editor in the X11
// window the host's view container holds. No other kind of native view exists on this platform,
// so the others leave the editor closed.
#pragma once

#include "platform/aax/AAX_CEffectGUI.h"
#include "platform/vst2/vst2_interface.h"

class VSTAAXWrapperGUI : public AAX_CEffectGUI
{
public:
    // The create function registered for the GUI object.
    static AAX_IEffectGUI *Create();

    AAX_Result GetViewSize(AAX_Point *size) const override;

protected:
    void CreateViewContents() override;
    void CreateViewContainer() override;
    void DeleteViewContainer() override;

private:
    AEffect *effect() const;
    bool containerTakesEditor() const;
};
