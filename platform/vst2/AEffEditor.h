// Base of a VST 2 plug-in editor: the host asks it for its rectangle, opens it in a parent window
// of its own, idles it, forwards keys to it and closes it. The plug-in object owns it.
#pragma once

#include "platform/vst2/vst2_interface.h"

class AudioEffect;

class AEffEditor
{
public:
    explicit AEffEditor(AudioEffect *effect = nullptr) : ownerEffect(effect) {}
    virtual ~AEffEditor() = default;
    AEffEditor(const AEffEditor &) = delete;
    AEffEditor &operator=(const AEffEditor &) = delete;

    virtual AudioEffect *getEffect() { return ownerEffect; }
    // Stores the address of the editor's rectangle in *rect; false when it has none.
    virtual bool getRect(ERect **rect);
    // Remembers the parent window; the base opens nothing and answers false.
    virtual bool open(void *window);
    virtual void close() { systemWindow = nullptr; }
    virtual bool isOpen() { return systemWindow != nullptr; }
    virtual void idle() {}
    // Key handlers answer whether they used the key.
    virtual bool onKeyDown(vst2::KeyCode &keyCode);
    virtual bool onKeyUp(vst2::KeyCode &keyCode);
    virtual bool onWheel(float distance);
    virtual bool setKnobMode(VstInt32 mode);

protected:
    void *getParentWindow() const { return systemWindow; }

private:
    AudioEffect *ownerEffect = nullptr;
    void *systemWindow = nullptr;
};
