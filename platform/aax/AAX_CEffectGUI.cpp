#include "platform/aax/AAX_CEffectGUI.h"

#include "platform/aax/AAX_LiveObjects.h"

AAX_CEffectGUI::AAX_CEffectGUI()
{
    AAX_ObjectMade();
}

AAX_CEffectGUI::~AAX_CEffectGUI()
{
    AAX_ObjectEnded();
}

AAX_Result AAX_CEffectGUI::Initialize(AAX_IEffectParameters *newEffectParameters)
{
    effectParameters = newEffectParameters;
    CreateViewContents();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::Uninitialize()
{
    SetViewContainer(nullptr);
    effectParameters = nullptr;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::SetViewContainer(AAX_IViewContainer *container)
{
    if (viewContainer != nullptr)
    {
        DeleteViewContainer();
        viewContainer = nullptr;
    }
    viewContainer = container;
    if (viewContainer != nullptr)
        CreateViewContainer();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::GetViewSize(AAX_Point *) const
{
    return AAX_SUCCESS;
}

void AAX_CEffectGUI::CreateViewContents() {}

void AAX_CEffectGUI::CreateViewContainer() {}

void AAX_CEffectGUI::DeleteViewContainer() {}

int32_t AAX_CEffectGUI::GetViewContainerType() const
{
    return viewContainer != nullptr ? viewContainer->GetType() : AAX_eViewContainer_Type_NULL;
}

void *AAX_CEffectGUI::GetViewContainerPtr() const
{
    return viewContainer != nullptr ? viewContainer->GetPtr() : nullptr;
}
