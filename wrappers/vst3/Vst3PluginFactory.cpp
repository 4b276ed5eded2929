/*
 * Hands hosts a single shared factory and builds plug-in instances from it. The constructor fills
 * one class record, which the class queries copy out and createInstance checks identifiers
 * against. The global pointer, its creation and its clearing are guarded by one lock, while each
 * factory counts its own references.
 */
#include "wrappers/vst3/Vst3PluginFactory.h"

#include "wrappers/vst3/GenericVst3Plugin.h"
#include "wrappers/vst3/class_identifier.h"

#include <mutex>
#include <new>
#include <string.h>

using namespace Steinberg;

namespace
{
// "VST", the wrapped plug-in's VST 2 identifier 'ZUDA' and "oxlin par", as 32 hexadecimal digits.
constexpr const char *classIdentifierText = "5653545a5544416f786c696e20706172";
constexpr const char *vendor = "Tevrin Sound Labs";
constexpr const char *vendorUrl = "https://www.tevrinsoundlabs.com";
constexpr const char *vendorEmail = "mailto:support@tevrinsoundlabs.com";

// Outside the object, because release still holds the lock while the factory is deleted.
std::mutex factoryLock;
Vst3PluginFactory *factory = nullptr;
} // namespace

Vst3PluginFactory::Vst3PluginFactory()
{
    TUID identifier = {};
    // Hosts store this identifier in projects and look the class up by it, so a changed text would
    // leave saved projects without their plug-in.
    class_identifier_from_text(classIdentifierText, identifier);
    // The null vendor leaves the class's own vendor field empty, so the one from getFactoryInfo
    // applies. Class flags of 0 do not declare the component and controller distributable, as fits
    // a single object in both roles.
    classInfo = PClassInfo2(identifier, PClassInfo::kManyInstances, kVstAudioEffectClass,
                            "Oxlin Parvek KP-5", 0, "Instrument", nullptr, "3", "VST 3.6.7");
}

Vst3PluginFactory *Vst3PluginFactory::acquire()
{
    std::lock_guard<std::mutex> guard(factoryLock);
    // A new factory already counts 1 for this caller, so only the other branch adds a reference.
    // If the allocation fails, the result is null and the next call tries again.
    if (factory == nullptr)
        factory = new (std::nothrow) Vst3PluginFactory();
    else
        factory->addRef();
    return factory;
}

tresult PLUGIN_API Vst3PluginFactory::queryInterface(const TUID interfaceId, void **obj)
{
    // On a match the macro casts, adds a reference and returns from the function, so the lines
    // after the three tests run only for an unknown interface.
    QUERY_INTERFACE(interfaceId, obj, IPluginFactory2::iid, IPluginFactory2)
    QUERY_INTERFACE(interfaceId, obj, IPluginFactory::iid, IPluginFactory)
    QUERY_INTERFACE(interfaceId, obj, FUnknown::iid, IPluginFactory)
    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API Vst3PluginFactory::addRef()
{
    // No lock is needed: the caller either holds a reference already or is acquire, which has the
    // lock.
    return ++references;
}

// Under the lock, so that acquire never hands out a factory that is being deleted.
uint32 PLUGIN_API Vst3PluginFactory::release()
{
    std::lock_guard<std::mutex> guard(factoryLock);
    const uint32 left = --references;
    if (left == 0)
    {
        // Cleared before the delete, so the next acquire makes a new factory.
        if (factory == this)
            factory = nullptr;
        delete this;
    }
    return left;
}

tresult PLUGIN_API Vst3PluginFactory::getFactoryInfo(PFactoryInfo *info)
{
    if (info == nullptr)
        return kInvalidArgument;
    *info = PFactoryInfo(vendor, vendorUrl, vendorEmail, PFactoryInfo::kUnicode);
    return kResultOk;
}

tresult PLUGIN_API Vst3PluginFactory::getClassInfo(int32 index, PClassInfo *info)
{
    // Index 0 is the one class that countClasses announces.
    if (info == nullptr || index != 0)
        return kInvalidArgument;
    *info = PClassInfo(classInfo.cid, classInfo.cardinality, classInfo.category, classInfo.name);
    return kResultOk;
}

tresult PLUGIN_API Vst3PluginFactory::getClassInfo2(int32 index, PClassInfo2 *info)
{
    if (info == nullptr || index != 0)
        return kInvalidArgument;
    *info = classInfo;
    return kResultOk;
}

tresult PLUGIN_API Vst3PluginFactory::createInstance(FIDString cid, FIDString interfaceId,
                                                     void **obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    // memcmp: a host's identifier need not be aligned for the SDK's word compare.
    if (cid == nullptr || interfaceId == nullptr || memcmp(cid, classInfo.cid, sizeof(TUID)) != 0)
        return kNoInterface;
    GenericVst3Plugin *plugin = nullptr;
    try
    {
        plugin = new GenericVst3Plugin();
    }
    catch (const std::bad_alloc &)
    {
        return kOutOfMemory;
    }
    // The cast picks one interface as the way to FUnknown.
    FUnknown *instance = static_cast<Vst::IAudioProcessor *>(plugin);
    const tresult result = instance->queryInterface(interfaceId, obj);
    // Drops the reference from construction. After a successful query the count goes 1, 2, 1 and
    // the host holds the last one; after a failed query it reaches 0 and the instance ends here.
    instance->release();
    return result == kResultOk ? kResultOk : kNoInterface;
}
