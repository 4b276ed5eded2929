/*
 * Shows the effect's own editor inside the window the host supplies. The effect is looked up
 * afresh through the parameters object, and the requests for size, opening and closing go straight
 * to its dispatcher. containerTakesEditor decides both opening and closing, so the two stay paired
 * as long as the container and the effect are unchanged.
 */
#include "wrappers/aax/VSTAAXWrapperGUI.h"

#include "wrappers/aax/VSTAAXWrapper.h"

#include <new>

AAX_IEffectGUI *VSTAAXWrapperGUI::Create()
{
    return new (std::nothrow) VSTAAXWrapperGUI;
}

// Null unless the host gave this library's own effect parameters object, with an effect.
AEffect *VSTAAXWrapperGUI::effect() const
{
    const auto *parameters = dynamic_cast<const VSTAAXWrapper *>(GetEffectParameters());
    return parameters != nullptr ? parameters->wrappedEffect() : nullptr;
}

AAX_Result VSTAAXWrapperGUI::GetViewSize(AAX_Point *size) const
{
    AEffect *e = effect();
    if (e == nullptr || size == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    ERect *rect = nullptr;
    e->dispatcher(e, effEditGetRect, 0, 0, &rect, 0.0f);
    // Still null when the effect supplied no rectangle, so there is no size to report.
    if (rect == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    // Edges become extents: left 10 and right 650 give a width of 640.
    size->vert = static_cast<float>(rect->bottom - rect->top);
    size->horz = static_cast<float>(rect->right - rect->left);
    return AAX_SUCCESS;
}

void VSTAAXWrapperGUI::CreateViewContents() {}

bool VSTAAXWrapperGUI::containerTakesEditor() const
{
    return effect() != nullptr && GetViewContainerType() == AAX_eViewContainer_Type_X11Window &&
           GetViewContainerPtr() != nullptr;
}

void VSTAAXWrapperGUI::CreateViewContainer()
{
    if (containerTakesEditor())
    {
        AEffect *e = effect();
        e->dispatcher(e, effEditOpen, 0, 0, GetViewContainerPtr(), 0.0f);
    }
}

// Only a container that opened the editor closes it.
void VSTAAXWrapperGUI::DeleteViewContainer()
{
    if (containerTakesEditor())
    {
        AEffect *e = effect();
        e->dispatcher(e, effEditClose, 0, 0, nullptr, 0.0f);
    }
}
