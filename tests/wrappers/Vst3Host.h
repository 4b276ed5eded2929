// The VST 3 library loaded as a host loads it (dlopen, ModuleEntry, GetPluginFactory), with a fake
// shared plug-in library installed, and the host's side of the interfaces: its application
// object and a component handler that records every edit.
#pragma once

#include "tests/wrappers/FakeProduct.h"

#include <gtest/gtest.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>

#include <dlfcn.h>
#include <memory>
#include <string>
#include <vector>

// The interfaces end through release(), never through a delete on them: no virtual destructors.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// FUnknown of a host object that lives on the test's stack: nothing is counted or deleted.
template <class Interface>
class StackObject : public Interface
{
public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID interfaceId,
                                                 void **obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual(interfaceId, Interface::iid) ||
            Steinberg::FUnknownPrivate::iidEqual(interfaceId, Steinberg::FUnknown::iid))
        {
            *obj = static_cast<Interface *>(this);
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

class TestHostApplication : public StackObject<Steinberg::Vst::IHostApplication>
{
public:
    explicit TestHostApplication(std::u16string newName) : name(std::move(newName)) {}
    // The name fills the 128 units whole when it is that long, without a terminator.
    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 text) override
    {
        for (size_t i = 0; i < 128; ++i)
            text[i] = i < name.size() ? name[i] : 0;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID, Steinberg::TUID,
                                                 void **obj) override
    {
        *obj = nullptr;
        return Steinberg::kResultFalse;
    }

private:
    std::u16string name;
};

class RecordingComponentHandler : public StackObject<Steinberg::Vst::IComponentHandler>
{
public:
    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override
    {
        edits.push_back("begin " + std::to_string(id));
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id,
                                              Steinberg::Vst::ParamValue value) override
    {
        edits.push_back("perform " + std::to_string(id) + " " + std::to_string(value));
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override
    {
        edits.push_back("end " + std::to_string(id));
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32) override
    {
        return Steinberg::kResultOk;
    }

    std::vector<std::string> edits;
};
#pragma GCC diagnostic pop

// Each test loads the library afresh, as a new host process would, and checks that it is gone
// again afterwards (its loader then unloads the shared library and removes the copy).
class Vst3Library : public ::testing::Test
{
protected:
    using ModuleEntryFunction = bool (*)(void *);
    using ModuleExitFunction = bool (*)();

    void SetUp() override
    {
        library = dlopen(QEL_VST3_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        auto entry = reinterpret_cast<ModuleEntryFunction>(dlsym(library, "ModuleEntry"));
        getFactory = reinterpret_cast<GetFactoryProc>(dlsym(library, "GetPluginFactory"));
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(getFactory, nullptr);
        ASSERT_TRUE(entry(library));
        factory = Steinberg::owned(getFactory());
        ASSERT_TRUE(factory);
    }

    void TearDown() override
    {
        factory = nullptr;
        if (library == nullptr)
            return;
        auto exit = reinterpret_cast<ModuleExitFunction>(dlsym(library, "ModuleExit"));
        ASSERT_NE(exit, nullptr);
        EXPECT_TRUE(exit());
        dlclose(library);
        EXPECT_EQ(dlopen(QEL_VST3_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr)
            << "the library stayed loaded";
    }

    // A new instance of the library's class, as its component; null when the factory gives none.
    Steinberg::IPtr<Steinberg::Vst::IComponent> createComponent()
    {
        Steinberg::PClassInfo info;
        void *object = nullptr;
        if (factory->getClassInfo(0, &info) != Steinberg::kResultOk ||
            factory->createInstance(info.cid, Steinberg::Vst::IComponent::iid, &object) !=
                Steinberg::kResultOk)
            return nullptr;
        return Steinberg::owned(static_cast<Steinberg::Vst::IComponent *>(object));
    }

    // A new instance, initialised with the context; null (and the test failed) when either fails.
    Steinberg::IPtr<Steinberg::Vst::IComponent>
    initialisedComponent(Steinberg::FUnknown *context = nullptr)
    {
        auto component = createComponent();
        if (!component)
            ADD_FAILURE() << "the factory made no instance";
        else if (component->initialize(context) != Steinberg::kResultOk)
        {
            ADD_FAILURE() << "the instance did not initialise";
            component = nullptr;
        }
        return component;
    }

    fake_effect::Record *fakeRecord() const { return product->loadedRecord(); }

    std::unique_ptr<FakeProduct> product = std::make_unique<FakeProduct>();
    void *library = nullptr;
    GetFactoryProc getFactory = nullptr;
    Steinberg::IPtr<Steinberg::IPluginFactory> factory;
};
