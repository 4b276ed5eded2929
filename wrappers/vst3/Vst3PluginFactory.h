// The factory of the VST 3 library: the maker's information and its one class, the instrument,
// whose instances are GenericVst3Plugin objects.
#pragma once

#include <pluginterfaces/base/ipluginbase.h>

#include <atomic>

// The interface has no virtual destructor by design: the factory ends through release().
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class Vst3PluginFactory : public Steinberg::IPluginFactory2
{
public:
    // The process-wide factory: made at the first call, with a reference added at each later one.
    // It lives until its last reference is released.
    static Vst3PluginFactory *acquire();

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID interfaceId,
                                                 void **obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    Steinberg::tresult PLUGIN_API getFactoryInfo(Steinberg::PFactoryInfo *info) override;
    Steinberg::int32 PLUGIN_API countClasses() override { return 1; }
    Steinberg::tresult PLUGIN_API getClassInfo(Steinberg::int32 index,
                                               Steinberg::PClassInfo *info) override;
    Steinberg::tresult PLUGIN_API getClassInfo2(Steinberg::int32 index,
                                                Steinberg::PClassInfo2 *info) override;
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::FIDString cid,
                                                 Steinberg::FIDString interfaceId,
                                                 void **obj) override;

private:
    Vst3PluginFactory();
    virtual ~Vst3PluginFactory() = default;

    std::atomic<Steinberg::uint32> references{1};
    Steinberg::PClassInfo2 classInfo;
};
#pragma GCC diagnostic pop
