/*
 * Gives the base editor's neutral answers: no rectangle, nothing opened, and no key, wheel or knob
 * request used.
 */
#include "platform/vst2/AEffEditor.h"

bool AEffEditor::getRect(ERect **rect)
{
    *rect = nullptr;
    return false;
}

bool AEffEditor::open(void *window)
{
    // Kept for getParentWindow and isOpen until close clears it.
    systemWindow = window;
    return false;
}

bool AEffEditor::onKeyDown(vst2::KeyCode &)
{
    return false;
}

bool AEffEditor::onKeyUp(vst2::KeyCode &)
{
    return false;
}

bool AEffEditor::onWheel(float)
{
    return false;
}

bool AEffEditor::setKnobMode(VstInt32)
{
    return false;
}
