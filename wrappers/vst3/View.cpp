/*
 * Translates the host's view calls into VST 2 editor opcodes sent through the effect's dispatcher.
 * The view takes a reference on its plug-in when constructed and gives it back when destroyed, so
 * the plug-in object outlives it. The effect may go earlier, which is why each forwarding call
 * fetches the pointer anew and tests it for null.
 */
#include "wrappers/vst3/View.h"

#include "wrappers/vst3/GenericVst3Plugin.h"

using namespace Steinberg;

View::View(GenericVst3Plugin *owner) : plugin(owner)
{
    plugin->addRef();
}

View::~View()
{
    plugin->release();
}

AEffect *View::effect() const
{
    return plugin->wrappedEffect();
}

tresult PLUGIN_API View::queryInterface(const TUID interfaceId, void **obj)
{
    if (FUnknownPrivate::iidEqual(interfaceId, IPlugView::iid))
    {
        addRef();
        *obj = static_cast<IPlugView *>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API View::addRef()
{
    // The count starts at 1, the creator's own reference, so a new view needs no addRef.
    return ++references;
}

uint32 PLUGIN_API View::release()
{
    // The new count is kept in a local because the member is gone after the delete. The decrement
    // is atomic, so just one caller sees zero.
    const uint32 left = --references;
    if (left == 0)
        delete this;
    return left;
}

tresult PLUGIN_API View::isPlatformTypeSupported(FIDString)
{
    return kResultTrue;
}

tresult PLUGIN_API View::attached(void *parent, FIDString)
{
    if (AEffect *e = effect())
        e->dispatcher(e, effEditOpen, 0, 0, parent, 0.0f);
    return kResultOk;
}

tresult PLUGIN_API View::removed()
{
    if (AEffect *e = effect())
        e->dispatcher(e, effEditClose, 0, 0, nullptr, 0.0f);
    return kResultOk;
}

tresult PLUGIN_API View::onWheel(float)
{
    return kResultFalse;
}

// Both interfaces number key codes and modifier bits alike.
tresult PLUGIN_API View::onKeyDown(char16 key, int16 keyCode, int16 modifiers)
{
    AEffect *e = effect();
    if (e == nullptr)
        return kResultFalse;
    // The character travels as the index, the key code as the value and the modifiers as the
    // float. Going through uint16 keeps a character above 0x7fff positive.
    return e->dispatcher(e, vst2::effEditKeyDown, static_cast<uint16>(key), keyCode, nullptr,
                         static_cast<float>(modifiers)) != 0
               ? kResultTrue
               : kResultFalse;
}

tresult PLUGIN_API View::onKeyUp(char16, int16, int16)
{
    return kResultFalse;
}

// Without a rectangle from the effect there is no size to give.
tresult PLUGIN_API View::getSize(ViewRect *size)
{
    if (size == nullptr)
        return kInvalidArgument;
    AEffect *e = effect();
    if (e == nullptr)
        return kResultFalse;
    // The effect answers with a pointer to a rectangle of its own, so it is copied and not freed.
    // Starting from null reveals an effect that wrote nothing.
    ERect *rect = nullptr;
    e->dispatcher(e, effEditGetRect, 0, 0, &rect, 0.0f);
    if (rect == nullptr)
        return kResultFalse;
    // Copied by name, since ERect begins with top and ViewRect with left.
    size->left = rect->left;
    size->top = rect->top;
    size->right = rect->right;
    size->bottom = rect->bottom;
    return kResultOk;
}

tresult PLUGIN_API View::onSize(ViewRect *)
{
    return kResultFalse;
}

tresult PLUGIN_API View::onFocus(TBool)
{
    return kResultOk;
}

tresult PLUGIN_API View::setFrame(IPlugFrame *)
{
    return kResultFalse;
}

tresult PLUGIN_API View::canResize()
{
    return kResultFalse;
}

tresult PLUGIN_API View::checkSizeConstraint(ViewRect *)
{
    return kResultFalse;
}
