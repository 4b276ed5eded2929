// One VST 3 instance around the fake effect: initialisation through the private copy, the host
// name the effect sees, buses, MIDI mapping, the unit, activation, termination and the effect's
// edits, as a host drives them.
#include "platform/vst2/vst2_interface.h"
#include "tests/wrappers/Vst3Host.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <string.h>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
// The first parameter id after the effect's own 0 to n - 1. The expected ids below are offsets
// from it: 16 channels of 130 controllers take n to n + 2079, and the program change is n + 2080.
constexpr int n = fake_effect::numParams;

// Takes a snapshot, so calls recorded later do not change it. Just the first callCount entries
// count: a test that sets callCount to 0 starts a fresh list without clearing the array.
std::vector<fake_effect::Call> calls(const fake_effect::Record &record)
{
    return std::vector<fake_effect::Call>(record.calls, record.calls + record.callCount);
}

// Gives the calls in order as "opcode(value) ", each with a space after it, so an expected text
// must end in a space too: "12(0) 1(0) ". Index and opt are left out; a test that needs opt reads
// it from the record.
std::string opcodes(const fake_effect::Record &record)
{
    std::string text;
    for (const fake_effect::Call &call : calls(record))
        text += std::to_string(call.opcode) + "(" + std::to_string(call.value) + ") ";
    return text;
}

std::string utf8(const char16_t *text)
{
    std::string out;
    for (; *text != 0; ++text)
        out += static_cast<char>(*text); // the names here are ASCII
    return out;
}

// Appends the unit whole, so the length is times multiplied by the unit's code units: 64 times
// U+1D11E, a surrogate pair, is 128 char16_t.
std::u16string repeated(const std::u16string &unit, size_t times)
{
    std::u16string text;
    for (size_t i = 0; i < times; ++i)
        text += unit;
    return text;
}

std::string repeated(const std::string &unit, size_t times)
{
    std::string text;
    for (size_t i = 0; i < times; ++i)
        text += unit;
    return text;
}
} // namespace

using GenericVst3Plugin = Vst3Library;

// The test does the unloading itself, in the middle of its body, because the removal of the copy
// can be seen only afterwards. GoogleTest calls TearDown once more when the body has ended.
TEST_F(GenericVst3Plugin, RunsAPrivateCopyOfTheInstalledLibraryAndRemovesItWhenUnloaded)
{
    TestHostApplication host(u"TestHost");
    auto component = initialisedComponent(&host);
    ASSERT_TRUE(component);
    const std::vector<std::string> copies = folderEntries(product->copyFolder());
    ASSERT_EQ(copies.size(), 1u);
    // Found with RTLD_NOLOAD, so a record here proves that the process runs this very file and not
    // merely that the file lies in the folder.
    const fake_effect::Record *record = loadedFakeRecord(copies[0]);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->created, 1);
    EXPECT_EQ(record->open, 1);
    // The counterpart: the installed file itself must not be mapped. RTLD_NOLOAD keeps the
    // question from loading it.
    EXPECT_EQ(dlopen(product->installedFile().c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    // The order matters: the component's code lives in the library, so the component is terminated
    // and its reference dropped before the library goes. The record lies in the copy and must not
    // be read after this; the paths in copies are strings of the test's own and stay usable.
    component->terminate();
    component = nullptr;
    TearDown();
    library = nullptr;
    EXPECT_FALSE(std::filesystem::exists(copies[0]));
    EXPECT_FALSE(std::filesystem::exists(product->copyFolder()));
}

namespace
{
// The parameter count of the installed plug-in library, asked of an effect made directly.
int installedParameterCount(const std::string &library)
{
    // A failure at any step gives -1, which the caller's check for a count above 0 catches.
    void *handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return -1;
    using PluginMain = AEffect *(*)(audioMasterCallback);
    const auto pluginMain = reinterpret_cast<PluginMain>(dlsym(handle, "VSTPluginMain"));
    // The least a host can answer: 1 to the version question and 0 to everything else. The lambda
    // captures nothing, which is what lets it convert to the plain function pointer that the entry
    // takes.
    const audioMasterCallback answerVersion = [](AEffect *, VstInt32 opcode, VstInt32, VstIntPtr,
                                                 void *, float) -> VstIntPtr
    { return opcode == audioMasterVersion ? 1 : 0; };
    AEffect *effect = pluginMain != nullptr ? pluginMain(answerVersion) : nullptr;
    const int count = effect != nullptr ? effect->numParams : -1;
    // The effect is closed before dlclose, as its dispatcher is code of the library. The count was
    // read before that, while the effect still existed.
    if (effect != nullptr)
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    dlclose(handle);
    return count;
}
} // namespace

TEST_F(GenericVst3Plugin, InstalledInstrumentRunsFromAPrivateCopy)
{
    // The old product goes first. With the assignment alone the new one would be built while the
    // old one still lived, and the old one's destructor would then undo the environment variables
    // that the new one had just set.
    product.reset();
    product = std::make_unique<FakeProduct>(FakeProduct::CopyOfInstalled());
    // Asked before the component exists. The function has closed its effect and its handle by the
    // time it returns, so the instance below starts on its own copy.
    const int count = installedParameterCount(product->installedFile());
    ASSERT_GT(count, 0);
    TestHostApplication host(u"TestHost");
    auto component = initialisedComponent(&host);
    ASSERT_TRUE(component);
    const std::vector<std::string> copies = folderEntries(product->copyFolder());
    ASSERT_EQ(copies.size(), 1u);
    // With RTLD_NOLOAD this succeeds only when the copy is already loaded. It also adds a
    // reference to the library, which the dlclose below gives back.
    void *copy = dlopen(copies[0].c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(copy, nullptr) << copies[0];
    if (copy != nullptr)
        dlclose(copy);
    EXPECT_EQ(component->getBusCount(kAudio, kInput), 0);
    EXPECT_EQ(component->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(component->getBusCount(kEvent, kInput), 1);
    FUnknownPtr<IUnitInfo> units(component);
    ASSERT_TRUE(units);
    UnitInfo info = {};
    ASSERT_EQ(units->getUnitInfo(0, info), kResultOk);
    // The instrument's own count takes the place of n here: its parameters, then 16 * 130 = 2080
    // MIDI parameters, then the program change.
    EXPECT_EQ(info.programListId, count + 2080);
    FUnknownPtr<IMidiMapping> mapping(component);
    ASSERT_TRUE(mapping);
    ParamID id = 0;
    // The last MIDI parameter: channel 15 and pitch bend (129) give 15 * 130 + 129 = 2079.
    ASSERT_EQ(mapping->getMidiControllerAssignment(0, 15, kPitchBend, id), kResultOk);
    EXPECT_EQ(id, static_cast<ParamID>(count + 2079));
    EXPECT_EQ(component->setActive(true), kResultOk);
    EXPECT_EQ(component->setActive(false), kResultOk);
    EXPECT_EQ(component->terminate(), kResultOk);
}

// The effect asks for the product string while it is being made, before the instance has set
// its record's host field: the instance being made on this thread answers.
TEST_F(GenericVst3Plugin, HostNameReachesTheEffectCutOnACharacterBoundary)
{
    // The effect may be given 64 bytes, the last of them the terminating zero, so at most 63 bytes
    // of name. A character that does not fit whole is dropped: 32 characters of two bytes would
    // fill all 64, so 31 remain. The leading "a" shifts the four-byte characters off their
    // alignment: 1 + 15 * 4 = 61, and a sixteenth would end at 65.
    const struct
    {
        std::u16string hostName;
        std::string seen;
    } cases[] = {
        {u"TestHost", "TestHost"},
        {repeated(u"\u00e9", 128), repeated("\u00e9", 31)},        // two bytes each: 62
        {repeated(u"\u20ac", 128), repeated("\u20ac", 21)},        // three bytes each: 63
        {repeated(u"\U0001d11e", 64), repeated("\U0001d11e", 15)}, // four bytes each: 60
        {u"a" + repeated(u"\U0001d11e", 64), "a" + repeated("\U0001d11e", 15)}, // 128 units
    };
    for (const auto &c : cases)
    {
        TestHostApplication host(c.hostName);
        auto component = initialisedComponent(&host);
        ASSERT_TRUE(component);
        const fake_effect::Record *record = fakeRecord();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->productAnswer, 1);
        EXPECT_EQ(std::string(record->productString), c.seen) << c.seen;
        // The fake's buffer is longer than the 64 bytes that may be written. From byte 64 on it
        // must still hold 0x7f; any other value there is a write past the limit.
        for (size_t i = 64; i < sizeof record->productString; ++i)
            ASSERT_EQ(record->productString[i], 0x7f) << "byte " << i << " written for " << c.seen;
        component->terminate();
    }
}

TEST_F(GenericVst3Plugin, BusesFollowWhetherTheEffectIsAnInstrument)
{
    // An instrument has no audio input, so a proposal with a stereo input does not fit it,
    // although its output is stereo. An effect takes that same proposal.
    const struct
    {
        const char *kind;
        const char *input; // audio input bus, null for none
        int32 eventInputs;
        tresult stereoProposal;
    } cases[] = {{"instrument", nullptr, 1, kResultFalse}, {"effect", "AudioInput", 0, kResultOk}};
    for (const auto &c : cases)
    {
        // Set before the component is initialised, since that is when the effect is made; it lasts
        // for this pass of the loop.
        ScopedEnvironment kind("FAKE_EFFECT_KIND", c.kind);
        auto component = initialisedComponent();
        ASSERT_TRUE(component) << c.kind;
        FUnknownPtr<IAudioProcessor> processor(component);
        ASSERT_TRUE(processor);
        BusInfo info = {};
        EXPECT_EQ(component->getBusCount(kAudio, kInput), c.input != nullptr ? 1 : 0) << c.kind;
        if (c.input != nullptr)
        {
            ASSERT_EQ(component->getBusInfo(kAudio, kInput, 0, info), kResultOk);
            EXPECT_EQ(utf8(info.name), c.input);
            EXPECT_EQ(info.channelCount, 2);
        }
        ASSERT_EQ(component->getBusCount(kAudio, kOutput), 1) << c.kind;
        ASSERT_EQ(component->getBusInfo(kAudio, kOutput, 0, info), kResultOk);
        EXPECT_EQ(utf8(info.name), "AudioOutput");
        EXPECT_EQ(info.mediaType, kAudio);
        EXPECT_EQ(info.direction, kOutput);
        EXPECT_EQ(info.channelCount, 2);
        EXPECT_EQ(info.busType, kMain);
        EXPECT_EQ(info.flags, static_cast<uint32>(BusInfo::kDefaultActive));
        // One past the single output bus, the first index that must be refused.
        EXPECT_EQ(component->getBusInfo(kAudio, kOutput, 1, info), kInvalidArgument);
        EXPECT_EQ(component->getBusCount(kEvent, kInput), c.eventInputs) << c.kind;
        if (c.eventInputs > 0)
        {
            ASSERT_EQ(component->getBusInfo(kEvent, kInput, 0, info), kResultOk);
            EXPECT_EQ(utf8(info.name), "MIDI In");
            EXPECT_EQ(info.channelCount, 1);
        }

        // Refused for both kinds: mono on both sides, mono on the output alone, and more than one
        // bus a side. Just one stereo bus in and one out can be accepted.
        SpeakerArrangement mono = SpeakerArr::kMono, stereo = SpeakerArr::kStereo;
        SpeakerArrangement pair[2] = {SpeakerArr::kStereo, SpeakerArr::kStereo};
        EXPECT_EQ(processor->setBusArrangements(&mono, 1, &mono, 1), kResultFalse) << c.kind;
        EXPECT_EQ(processor->setBusArrangements(&stereo, 1, &mono, 1), kResultFalse) << c.kind;
        EXPECT_EQ(processor->setBusArrangements(pair, 2, pair, 2), kResultFalse) << c.kind;
        EXPECT_EQ(processor->setBusArrangements(&stereo, 1, &stereo, 1), c.stereoProposal)
            << c.kind;
        // Starts at 0, so the stereo read back must come from the processor. It also shows that
        // the refused mono proposals above left the arrangement alone.
        SpeakerArrangement arrangement = 0;
        EXPECT_EQ(processor->getBusArrangement(kOutput, 0, arrangement), kResultOk);
        EXPECT_EQ(arrangement, SpeakerArr::kStereo) << c.kind;
        EXPECT_EQ(processor->getBusArrangement(kOutput, -1, arrangement), kInvalidArgument);
        EXPECT_EQ(processor->canProcessSampleSize(kSample64), kResultFalse);
        // Buses exist only while there is an effect: after termination the count falls back to 0.
        component->terminate();
        EXPECT_EQ(component->getBusCount(kAudio, kOutput), 0) << c.kind;
    }
}

TEST_F(GenericVst3Plugin, MidiControllersMapToParametersAfterTheEffects)
{
    auto component = initialisedComponent();
    ASSERT_TRUE(component);
    FUnknownPtr<IMidiMapping> mapping(component);
    ASSERT_TRUE(mapping);
    // The id is n + channel * 130 + controller, so channel 1 with controller 7 gives n + 137.
    // Without range checks the refused pairs would land on other parameters: channel 16 on n +
    // 2080, the program change, and controller 130 of channel 0 on n + 130, which is controller 0
    // of channel 1.
    const struct
    {
        int16 channel;
        CtrlNumber controller;
        tresult result;
        ParamID id;
    } cases[] = {
        {0, 0, kResultOk, n},
        {0, kAfterTouch, kResultOk, n + 128},
        {1, 7, kResultOk, n + 137},
        {15, kPitchBend, kResultOk, n + 2079},
        {16, 0, kResultFalse, 0},
        {0, 130, kResultFalse, 0},
        {-1, 0, kResultFalse, 0},
        {0, -1, kResultFalse, 0}, // would land on the effect's own parameters
    };
    for (const auto &c : cases)
    {
        ParamID id = 0;
        EXPECT_EQ(mapping->getMidiControllerAssignment(0, c.channel, c.controller, id), c.result)
            << c.channel << "/" << c.controller;
        // The id is compared only after a success; for a refused pair just the result counts.
        if (c.result == kResultOk)
        {
            EXPECT_EQ(id, c.id) << c.channel << "/" << c.controller;
            EXPECT_EQ(mapping->getMidiControllerAssignment(3, c.channel, c.controller, id),
                      kResultOk); // any bus maps alike
        }
    }
    component->terminate();
}

TEST_F(GenericVst3Plugin, OneRootUnitOwnsTheFirstMidiChannel)
{
    auto component = initialisedComponent();
    ASSERT_TRUE(component);
    FUnknownPtr<IUnitInfo> units(component);
    ASSERT_TRUE(units);
    ASSERT_EQ(units->getUnitCount(), 1);
    UnitInfo info = {};
    ASSERT_EQ(units->getUnitInfo(0, info), kResultOk);
    EXPECT_EQ(info.id, kRootUnitId);
    EXPECT_EQ(info.parentUnitId, kNoParentUnitId);
    EXPECT_EQ(utf8(info.name), "Root");
    EXPECT_EQ(info.programListId, n + 2080); // the program change follows the MIDI parameters
    EXPECT_EQ(units->getUnitInfo(1, info), kResultFalse);
    EXPECT_EQ(units->getUnitInfo(-1, info), kResultFalse);
    // The unit names a program list id all the same, but there is no list to go with it.
    EXPECT_EQ(units->getProgramListCount(), 0);
    const struct
    {
        MediaType type;
        BusDirection direction;
        int32 bus, channel;
        tresult result;
    } cases[] = {{kEvent, kInput, 0, 0, kResultOk},
                 {kEvent, kInput, 0, 1, kResultFalse},
                 {kEvent, kInput, 1, 0, kResultFalse},
                 {kEvent, kOutput, 0, 0, kResultFalse},
                 {kAudio, kInput, 0, 0, kResultFalse}};
    for (const auto &c : cases)
    {
        // A value that is no unit here. The root unit's id is 0, so starting from 0 would let the
        // check pass even if nothing had been written.
        UnitID unit = 99;
        EXPECT_EQ(units->getUnitByBus(c.type, c.direction, c.bus, c.channel, unit), c.result)
            << c.type << c.direction << c.bus << c.channel;
        if (c.result == kResultOk)
        {
            EXPECT_EQ(unit, kRootUnitId);
        }
    }
    // The selection is merely stored and handed back: 5 is accepted although the root is the only
    // unit.
    EXPECT_EQ(units->selectUnit(5), kResultOk);
    EXPECT_EQ(units->getSelectedUnit(), 5);
    component->terminate();
}

TEST_F(GenericVst3Plugin, ActivationAndTerminationResumeAndCloseTheEffect)
{
    auto component = initialisedComponent();
    ASSERT_TRUE(component);
    FUnknownPtr<IAudioProcessor> processor(component);
    ASSERT_TRUE(processor);
    fake_effect::Record *record = fakeRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(calls(*record).front().opcode, effOpen);

    ProcessSetup setup = {kRealtime, kSample32, 512, 48000.0};
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    // The refused setup carries another rate on purpose: the 48000 expected at activation shows
    // that nothing of it was kept.
    ProcessSetup wide = {kRealtime, kSample64, 512, 96000.0};
    EXPECT_EQ(processor->setupProcessing(wide), kResultFalse);
    // Forgets the calls made during initialisation, so that calls[0] and calls[1] are those of the
    // activation: first the sample rate, then the resume.
    record->callCount = 0;
    ASSERT_EQ(component->setActive(true), kResultOk);
    ASSERT_EQ(record->callCount, 2) << opcodes(*record);
    EXPECT_EQ(record->calls[0].opcode, effSetSampleRate);
    EXPECT_EQ(record->calls[0].opt, 48000.0f);
    EXPECT_EQ(record->calls[1].opcode, effMainsChanged);
    EXPECT_EQ(record->calls[1].value, 1);

    record->callCount = 0;
    ASSERT_EQ(component->setActive(false), kResultOk);
    // Opcode 12 is effMainsChanged, and its value 0 suspends the effect.
    EXPECT_EQ(opcodes(*record), "12(0) ");

    record->callCount = 0;
    ASSERT_EQ(component->terminate(), kResultOk);
    // Termination suspends once more, even though the component is already inactive, and then
    // closes the effect (opcode 1, effClose).
    EXPECT_EQ(opcodes(*record), "12(0) 1(0) ");
    EXPECT_EQ(record->open, 0);
    EXPECT_EQ(component->setActive(true), kResultFalse); // no effect any more

    // The same component can be initialised again. The record belongs to the loaded library and
    // not to one effect, so it outlives the termination and its created count goes on from 1 to 2.
    ASSERT_EQ(component->initialize(nullptr), kResultOk); // a new effect after termination
    EXPECT_EQ(record->created, 2);
    component->terminate();
}

TEST_F(GenericVst3Plugin, SecondInitialisationIsRefusedAndKeepsTheOpenEffect)
{
    TestHostApplication host(u"TestHost");
    // Once with a host and once with a null context, so the refusal cannot hang on the context
    // that is passed.
    for (FUnknown *context : {static_cast<FUnknown *>(&host), static_cast<FUnknown *>(nullptr)})
    {
        auto component = initialisedComponent(context);
        ASSERT_TRUE(component);
        fake_effect::Record *record = fakeRecord();
        ASSERT_NE(record, nullptr);
        // Read anew in each pass, because the count can carry over from the effects made before;
        // only a change across the second initialize matters.
        const int created = record->created;
        EXPECT_EQ(component->initialize(context), kResultFalse);
        EXPECT_EQ(record->created, created);
        EXPECT_EQ(component->getBusCount(kAudio, kOutput), 1);
        component->terminate();
        // Had the second call made another effect and lost the first, one would still be open
        // here.
        EXPECT_EQ(record->open, 0); // the one effect was closed
    }
}

TEST_F(GenericVst3Plugin, EffectsEditsReachTheComponentHandler)
{
    auto component = initialisedComponent();
    ASSERT_TRUE(component);
    FUnknownPtr<IEditController> controller(component);
    ASSERT_TRUE(controller);
    RecordingComponentHandler handler;
    // The handler has to be in place before the edit, which the fake makes on the test's own call
    // below.
    ASSERT_EQ(controller->setComponentHandler(&handler), kResultOk);
    const std::vector<std::string> copies = folderEntries(product->copyFolder());
    ASSERT_EQ(copies.size(), 1u);
    // A handle to the copy that the component is running, needed for dlsym. The edit is called
    // before the handle is given back.
    void *fake = dlopen(copies[0].c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(fake, nullptr);
    auto edit = reinterpret_cast<FakeEffectEditFunction>(dlsym(fake, "fake_effect_edit"));
    ASSERT_NE(edit, nullptr);
    edit(1, 0.625f);
    dlclose(fake);
    // The value reported is read back from the effect.
    EXPECT_EQ(handler.edits, (std::vector<std::string>{"begin 1", "perform 1 0.625000", "end 1"}));
    component->terminate();
}

TEST_F(GenericVst3Plugin, WithoutTheLibraryOrItsEntryInitialisationFailsWithoutBuses)
{
    // Two ways to fail: the file is missing, or it loads but lacks the plug-in entry. Both must
    // end in the same state.
    const struct
    {
        const char *what;
        const char *library; // installed as the shared library, null for none
    } cases[] = {{"no library", nullptr}, {"no entry", QEL_FAKE_EFFECT_WITHOUT_ENTRY}};
    for (const auto &c : cases)
    {
        product.reset();
        // The constructor always installs some library, so the case without one installs the usual
        // fake and then removes the file.
        product = std::make_unique<FakeProduct>(c.library != nullptr ? c.library : QEL_FAKE_EFFECT);
        if (c.library == nullptr)
            std::filesystem::remove(product->installedFile());
        auto component = createComponent();
        ASSERT_TRUE(component);
        TestHostApplication host(u"TestHost");
        EXPECT_EQ(component->initialize(&host), kInternalError) << c.what;
        // After the failure the component stays usable as an object but empty: no buses in any of
        // the four combinations, no unit and no activation. Terminating it still succeeds.
        for (MediaType type : {kAudio, kEvent})
            for (BusDirection direction : {kInput, kOutput})
                EXPECT_EQ(component->getBusCount(type, direction), 0) << c.what;
        FUnknownPtr<IUnitInfo> units(component);
        ASSERT_TRUE(units);
        EXPECT_EQ(units->getUnitCount(), 0) << c.what;
        EXPECT_EQ(component->setActive(true), kResultFalse) << c.what;
        EXPECT_EQ(component->terminate(), kResultOk) << c.what;
    }
}

TEST_F(GenericVst3Plugin, AnswersItsInterfacesButNoConnectionPoint)
{
    // The component is not initialised here: the interfaces are answered before there is any
    // effect.
    auto component = createComponent();
    ASSERT_TRUE(component);
    const struct
    {
        const char *name;
        // A TUID is an array, so the table refers to the interfaces' own static ids instead of
        // copying them.
        const TUID &iid;
        bool given;
    } cases[] = {{"IComponent", IComponent::iid, true},
                 {"IAudioProcessor", IAudioProcessor::iid, true},
                 {"IEditController", IEditController::iid, true},
                 {"IEditController2", IEditController2::iid, true},
                 {"IMidiMapping", IMidiMapping::iid, true},
                 {"IUnitInfo", IUnitInfo::iid, true},
                 {"IPluginBase", IPluginBase::iid, true},
                 {"IConnectionPoint", IConnectionPoint::iid, false},
                 {"IPluginFactory", IPluginFactory::iid, false}};
    for (const auto &c : cases)
    {
        void *object = nullptr;
        const tresult result = component->queryInterface(c.iid, &object);
        EXPECT_EQ(result == kResultOk, c.given) << c.name;
        EXPECT_EQ(object != nullptr, c.given) << c.name;
        // A successful queryInterface adds a reference for the caller, which has to be released or
        // the component would never go away.
        if (object != nullptr)
            static_cast<FUnknown *>(object)->release();
    }
}
