// The VST 3 view of an instance: it shows the VST 2 effect's own editor inside the host's window
// and forwards opening, closing, sizing and key presses; it cannot be resized and keeps no frame.
// It holds its instance, and asks it for the effect on every call: after the instance has
// terminated, the view does nothing.
#pragma once

#include "platform/vst2/vst2_interface.h"

#include <pluginterfaces/gui/iplugview.h>

#include <atomic>

class GenericVst3Plugin;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class View final : public Steinberg::IPlugView
{
public:
    explicit View(GenericVst3Plugin *owner);

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID interfaceId,
                                                 void **obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API attached(void *parent, Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API removed() override;
    Steinberg::tresult PLUGIN_API onWheel(float distance) override;
    Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                                            Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode,
                                          Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect *size) override;
    Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect *newSize) override;
    Steinberg::tresult PLUGIN_API onFocus(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setFrame(Steinberg::IPlugFrame *frame) override;
    Steinberg::tresult PLUGIN_API canResize() override;
    Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect *rect) override;

private:
    ~View();
    AEffect *effect() const;

    GenericVst3Plugin *plugin; // a reference held while the view lives
    std::atomic<Steinberg::uint32> references{1};
};
#pragma GCC diagnostic pop
