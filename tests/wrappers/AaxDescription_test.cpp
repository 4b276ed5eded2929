// The AAX library's exports and its description of the wrapped effect, read from a temporary
// effect of the fake plug-in library: components, identifiers, names, create functions, and what
// is left out when a step fails.
#include "tests/support/LibrarySymbols.h"
#include "tests/wrappers/AaxHost.h"

namespace
{
// The parameter takes an array of exactly five characters, four and the terminator, so a literal
// of another length does not compile. That is why "QEL " carries a trailing space.
constexpr AAX_CTypeID fourCC(const char (&text)[5])
{
    return AAX_FourCC(text[0], text[1], text[2], text[3]);
}
} // namespace

TEST_F(AaxLibrary, DescribesAnInstrumentWithOneComponentAndAnEffectWithAMonoOneBeside)
{
    struct Case
    {
        const char *kind;
        const char *name;
        uint32_t category;
        size_t components;
        bool midi;
        bool gui;
    } cases[] = {{nullptr, "Fake Synth", AAX_ePlugInCategory_SWGenerators, 1, true, true},
                 {"effect", "Fake Effect", AAX_EPlugInCategory_Effect, 2, false, false}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopedEnvironment kind("FAKE_EFFECT_KIND", c.kind);
        // Starts empty for each kind; otherwise the effect of the first case would still be there
        // and the count of one would fail.
        collection = RecordingCollection();
        ASSERT_EQ(registerPlugin(&collection), AAX_SUCCESS);
        ASSERT_EQ(collection.effects.size(), 1u);
        EXPECT_EQ(collection.effects[0].id, std::string("com.tevrin-sound.") + c.name + " AAX");
        const RecordingDescriptor &effect = *collection.effects[0].descriptor;
        EXPECT_EQ(effect.names, std::vector<std::string>{c.name});
        EXPECT_EQ(effect.categories, std::vector<uint32_t>{c.category});
        EXPECT_EQ(collection.manufacturer, "Fake Vendor");
        // The package is given the full name and then the short one. Both names here fit into 16
        // characters, so the two entries are equal.
        EXPECT_EQ(collection.packageNames, (std::vector<std::string>{c.name, c.name}));
        EXPECT_EQ(collection.packageVersion, 1u);
        EXPECT_EQ(effect.procs.count(kAAX_ProcPtrID_Create_EffectParameters), 1u);
        // An effect without an editor must not register a create function for one. Its components
        // then ask for the host's own interface, which is why that property below is the opposite
        // of gui.
        EXPECT_EQ(effect.procs.count(kAAX_ProcPtrID_Create_EffectGUI), c.gui ? 1u : 0u);

        ASSERT_EQ(effect.components.size(), c.components);
        for (size_t i = 0; i < c.components; ++i)
        {
            const RecordingComponent &component = *effect.components[i];
            // The stereo component comes first. Only the effect has a second one, in mono, and the
            // two differ in their plug-in identifier as well as their stem format.
            const int64_t stem = i == 0 ? AAX_eStemFormat_Stereo : AAX_eStemFormat_Mono;
            const std::map<AAX_EProperty, int64_t> properties = {
                {AAX_eProperty_InputStemFormat, stem},
                {AAX_eProperty_OutputStemFormat, stem},
                {AAX_eProperty_UsesHostGeneratedGUI, c.gui ? 0 : 1},
                {AAX_eProperty_CanBypass, 1},
                {AAX_eProperty_ManufacturerID, fourCC("QEL ")},
                {AAX_eProperty_ProductID, fourCC("Fake")},
                {AAX_eProperty_PlugInID, fourCC(i == 0 ? "QELN" : "QELT")}};
            // Compares the whole map, so a property too many is reported like a missing or wrong
            // one.
            EXPECT_EQ(component.properties, properties) << i;
            // An instrument has a MIDI input node ahead of the transport node, while the effect
            // has the transport node alone. Checking back() below therefore fits both.
            ASSERT_EQ(component.midiNodes.size(), c.midi ? 2u : 1u) << i;
            if (c.midi)
            {
                EXPECT_EQ(component.midiNodes[0].type, AAX_eMIDINodeType_LocalInput);
                EXPECT_EQ(component.midiNodes[0].name, std::string(c.name) + " MIDI In");
                EXPECT_EQ(component.midiNodes[0].channelMask, 1u);
            }
            EXPECT_EQ(component.midiNodes.back().type, AAX_eMIDINodeType_Transport);
            EXPECT_NE(component.renderProc, nullptr);
        }
        // The temporary effect is closed again.
        const fake_effect::Record *record = fakeRecord();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->open, 0);
    }
}

TEST_F(AaxLibrary, ShortNameIsTheEffectsShortNameOrItsNameCutTo16Characters)
{
    // Without a short name the full name stands in, here short enough to stay whole. The
    // 20-character name loses " chr": "A name of twenty" is exactly 16 characters.
    struct Case
    {
        const char *shortName;
        const char *expected;
    } cases[] = {
        {nullptr, "Fake Synth"}, {"Short", "Short"}, {"A name of twenty chr", "A name of twenty"}};
    for (const Case &c : cases)
    {
        ScopedEnvironment shortName("FAKE_EFFECT_SHORT_NAME", c.shortName);
        collection = RecordingCollection();
        ASSERT_EQ(registerPlugin(&collection), AAX_SUCCESS);
        ASSERT_EQ(collection.packageNames.size(), 2u);
        EXPECT_EQ(collection.packageNames[1], c.expected);
    }
}

// The loader keeps a library it has loaded, so a library without the entry comes last; one cut
// short is refused before it is loaded, and each is named with its reason.
TEST_F(AaxLibrary, WithoutTheSharedLibraryOrItsEntryNothingIsDescribed)
{
    {
        // The inner scope ends the changed environment before the next step, which needs the
        // installed product to be found again.
        TempFolder empty;
        ScopedEnvironment noProduct("PROGRAMFILES", empty.path().c_str());
        EXPECT_EQ(registerPlugin(&collection), AAX_ERROR_NULL_OBJECT) << "no product installed";
    }
    // Truncates the installed file itself, so the library is found but its content ends too early.
    std::filesystem::resize_file(product->installedFile(), 4000);
    testing::internal::CaptureStderr();
    EXPECT_EQ(registerPlugin(&collection), AAX_ERROR_NULL_OBJECT) << "cut short";
    const std::string cutShort = testing::internal::GetCapturedStderr();
    // The real message continues with the end of the segments, which depends on how the library
    // was built. The comparison therefore stops two characters before the end of the expected
    // line, ahead of where that number stands.
    const std::string line = unusableLibraryLine(
        product->programs.path(), "is cut short: 4000 bytes, and its loadable segments end at ");
    EXPECT_EQ(cutShort.substr(0, line.size() - 2), line.substr(0, line.size() - 2)) << cutShort;

    // Destroys the old product first. With the assignment alone, the new one would be constructed
    // while the old one still existed.
    product.reset();
    product = std::make_unique<FakeProduct>(QEL_FAKE_EFFECT_WITHOUT_ENTRY);
    testing::internal::CaptureStderr();
    EXPECT_EQ(registerPlugin(&collection), AAX_ERROR_NULL_OBJECT) << "no entry";
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              unusableLibraryLine(product->programs.path(), "has no entry point VSTPluginMain"));
    // The collection is not reset between the three attempts, so these checks cover all of them.
    EXPECT_TRUE(collection.made.empty());
    EXPECT_TRUE(collection.manufacturer.empty());
}

// A host may register the plug-in more than once; without the shared library each load of the
// library names the folder it looked in once, and registration still fails.
TEST_F(AaxLibrary, WithoutTheSharedLibraryEachLoadNamesItsFolderOnce)
{
    TempFolder empty;
    ScopedEnvironment noProduct("PROGRAMFILES", empty.path().c_str());
    for (int load = 0; load < 2; ++load)
    {
        // The second round runs the fixture's own teardown and setup to get a fresh load of the
        // library, after which the message is due once more.
        if (load > 0)
        {
            TearDown();
            SetUp();
        }
        // One capture spans all three registrations, so a message repeated on each scan would give
        // three lines and not the single one expected.
        testing::internal::CaptureStderr();
        for (int scan = 0; scan < 3; ++scan)
        {
            collection = RecordingCollection();
            EXPECT_EQ(registerPlugin(&collection), AAX_ERROR_NULL_OBJECT);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), missingLibraryLine(empty.path()))
            << "load " << load;
    }
}

TEST_F(AaxLibrary, AFailedStepAddsNoEffect)
{
    // The two refusals have no bits in common, and the expected result holds both: 0x10 and 0x21
    // give 0x31. The second step therefore has to run even though the first was refused.
    struct Case
    {
        const char *what;
        bool givesDescriptors;
        AAX_Result categoryAnswer, procAnswer;
        AAX_Result expected;
        bool named; // the collection still learns the names
    } cases[] = {
        {"no descriptor from the host", false, 0, 0, AAX_ERROR_NULL_OBJECT, false},
        {"two steps refused", true, 0x10, 0x21, 0x31, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        collection = RecordingCollection();
        collection.givesDescriptors = c.givesDescriptors;
        collection.categoryAnswer = c.categoryAnswer;
        collection.procAnswer = c.procAnswer;
        EXPECT_EQ(registerPlugin(&collection), c.expected);
        EXPECT_TRUE(collection.effects.empty());
        // Empty exactly when the names were not expected: without a descriptor the collection
        // learns nothing, while refused steps still leave the manufacturer set.
        EXPECT_EQ(collection.manufacturer.empty(), !c.named);
        const fake_effect::Record *record = fakeRecord();
        ASSERT_NE(record, nullptr);
        // The temporary effect must be closed on the failing paths too.
        EXPECT_EQ(record->open, 0);
    }
}

TEST_F(AaxLibrary, UnloadsOnlyOnceItsObjectsAreGoneAndHasNoClassFactory)
{
    // The two objects are released one at a time, with a query after each, so it shows that either
    // of them alone keeps the library loaded. The answer is 1 while something is alive and
    // AAX_SUCCESS once nothing is.
    AaxInstance instance = createInstance();
    ASSERT_NE(instance, nullptr);
    AaxGui gui = createGui(instance.get());
    ASSERT_NE(gui, nullptr);
    EXPECT_EQ(canUnloadNow(), 1);
    instance.reset();
    EXPECT_EQ(canUnloadNow(), 1);
    gui.reset();
    EXPECT_EQ(canUnloadNow(), AAX_SUCCESS);

    // Looked up by name in the loaded library; all three pointers are checked before the first is
    // called.
    auto getClassFactory =
        reinterpret_cast<AAX_Result (*)(void **)>(dlsym(library, "ACFGetClassFactory"));
    auto registerComponent =
        reinterpret_cast<AAX_Result (*)(void *)>(dlsym(library, "ACFRegisterComponent"));
    auto sdkVersion =
        reinterpret_cast<AAX_Result (*)(uint64_t *)>(dlsym(library, "ACFGetSDKVersion"));
    ASSERT_TRUE(getClassFactory != nullptr && registerComponent != nullptr &&
                sdkVersion != nullptr);
    // Points at itself so that it starts out non-null; the call has to clear it as well as return
    // the error.
    void *factory = &factory;
    EXPECT_EQ(getClassFactory(&factory), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(factory, nullptr);
    EXPECT_EQ(registerComponent(nullptr), AAX_SUCCESS);
    uint64_t version = 0;
    EXPECT_EQ(sdkVersion(&version), AAX_SUCCESS);
    EXPECT_NE(version, 0u);
}

// Hosts find the library by its entries alone; nothing else of it may bind to a host's symbols.
TEST(AaxLibraryFile, ExportsOnlyTheACFEntries)
{
    // The sets must match completely, so a stray exported symbol fails the test just as a missing
    // entry does.
    const std::set<std::string> exports = {
        "ACFCanUnloadNow",   "ACFGetClassFactory", "ACFGetSDKVersion", "ACFRegisterComponent",
        "ACFRegisterPlugin", "ACFShutdown",        "ACFStartup"};
    EXPECT_EQ(dynamicSymbols(QEL_AAX_LIBRARY, true), exports);
}
