// The VST 3 library's exports and its factory, as a host reads them before making an instance.
#include "tests/support/LibrarySymbols.h"
#include "tests/wrappers/Vst3Host.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <set>
#include <string.h>

using namespace Steinberg;

TEST_F(Vst3Library, FactoryIsOneObjectWithTheMakersInformation)
{
    IPluginFactory *again = getFactory();
    EXPECT_EQ(again, factory.get());
    again->release();
    PFactoryInfo info;
    ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Tevrin Sound Labs");
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);
    EXPECT_EQ(strncmp(info.email, "mailto:", 7), 0) << info.email;
    EXPECT_EQ(factory->countClasses(), 1);
}

TEST_F(Vst3Library, ClassInformationNamesTheInstrument)
{
    FUnknownPtr<IPluginFactory2> factory2(factory);
    ASSERT_TRUE(factory2);
    PClassInfo2 info;
    ASSERT_EQ(factory2->getClassInfo2(0, &info), kResultOk);
    const unsigned char identifier[16] = {0x5a, 0x54, 0x53, 0x56, 0x44, 0x55, 0x6f, 0x41,
                                          0x78, 0x6c, 0x69, 0x6e, 0x20, 0x70, 0x61, 0x72};
    EXPECT_EQ(memcmp(info.cid, identifier, sizeof identifier), 0);
    EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(info.category, "Audio Module Class");
    EXPECT_STREQ(info.name, "Oxlin Parvek KP-5");
    EXPECT_EQ(info.classFlags, 0u);
    EXPECT_STREQ(info.subCategories, "Instrument");
    EXPECT_STREQ(info.vendor, "");
    EXPECT_STREQ(info.version, "3");
    EXPECT_STREQ(info.sdkVersion, "VST 3.6.7");
    PClassInfo plain;
    ASSERT_EQ(factory->getClassInfo(0, &plain), kResultOk);
    EXPECT_EQ(memcmp(plain.cid, identifier, sizeof identifier), 0);
    EXPECT_NE(factory->getClassInfo(1, &plain), kResultOk);
}

TEST_F(Vst3Library, UnknownClassOrInterfaceGivesNoInstance)
{
    PClassInfo info;
    ASSERT_EQ(factory->getClassInfo(0, &info), kResultOk);
    TUID otherClass;
    memcpy(otherClass, info.cid, sizeof otherClass);
    otherClass[15] ^= 1;
    struct Case
    {
        const char *what;
        const char *cid;
        const char *interfaceId;
    } cases[] = {{"another class", otherClass, Vst::IComponent::iid},
                 {"an interface it lacks", info.cid, IPluginFactory::iid}};
    for (const Case &c : cases)
    {
        void *object = &info;
        EXPECT_EQ(factory->createInstance(c.cid, c.interfaceId, &object), kNoInterface) << c.what;
        EXPECT_EQ(object, nullptr) << c.what;
    }
    void *processor = nullptr;
    ASSERT_EQ(factory->createInstance(info.cid, Vst::IAudioProcessor::iid, &processor), kResultOk);
    static_cast<Vst::IAudioProcessor *>(processor)->release();
}

// A host that scans calls the entry, asks for the factory and tries the class, often more than
// once. Without the shared library each load of the bundle names the folder it looked in once,
// and every answer stays that of a bundle whose instances cannot start.
TEST_F(Vst3Library, WithoutTheSharedLibraryEachLoadOfTheBundleNamesItsFolderOnce)
{
    TempFolder empty;
    ScopedEnvironment noProduct("PROGRAMFILES", empty.path().c_str());
    TestHostApplication host(u"TestHost");
    for (int load = 0; load < 2; ++load)
    {
        if (load > 0)
        {
            TearDown();
            SetUp();
        }
        auto entry = reinterpret_cast<ModuleEntryFunction>(dlsym(library, "ModuleEntry"));
        testing::internal::CaptureStderr();
        for (int scan = 0; scan < 3; ++scan)
        {
            EXPECT_TRUE(entry(library));
            IPtr<IPluginFactory> again = owned(getFactory());
            EXPECT_EQ(again->countClasses(), 1);
            auto component = createComponent();
            EXPECT_TRUE(component);
            if (component)
            {
                EXPECT_EQ(component->initialize(&host), kInternalError);
                EXPECT_EQ(component->terminate(), kResultOk);
            }
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), missingLibraryLine(empty.path()))
            << "load " << load;
    }
}

// Every host carries its own copy of the VST 3 classes: the library must bind none of its own to
// them, and needs nothing beyond the C and C++ runtime.
TEST(Vst3LibraryFile, ExportsOnlyItsEntriesAndImportsOnlyTheRuntime)
{
    const std::set<std::string> exports = {"GetPluginFactory", "ModuleEntry", "ModuleExit"};
    EXPECT_EQ(dynamicSymbols(QEL_VST3_LIBRARY, true), exports);
    const std::set<std::string> runtime = {"libc.so.6", "libm.so.6", "libstdc++.so.6",
                                           "libgcc_s.so.1", "ld-linux-x86-64.so.2"};
    const std::set<std::string> needed = neededLibraries(QEL_VST3_LIBRARY);
    ASSERT_EQ(needed.count("libc.so.6"), 1u); // readelf did read the table
    for (const std::string &library : needed)
    {
        const bool sanitizer = library.rfind("libasan.", 0) == 0 ||
                               library.rfind("libubsan.", 0) == 0 ||
                               library.rfind("libtsan.", 0) == 0; // a sanitizer build's runtime
        EXPECT_TRUE(runtime.count(library) == 1 || sanitizer) << library;
    }
}
