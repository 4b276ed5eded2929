// The AAX library loaded as a host loads it (dlopen, the ACF entries, registration into a
// collection that records everything it is told), with a fake shared plug-in library installed,
// and the host's side of the interfaces: controller, automation, MIDI and transport nodes.
#pragma once

#include "platform/aax/AAX_ICollection.h"
#include "platform/aax/AAX_IController.h"
#include "platform/aax/AAX_IEffectGUI.h"
#include "platform/aax/AAX_IEffectParameters.h"
#include "tests/support/NoAllocGuard.h"
#include "tests/wrappers/FakeProduct.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The host's objects live on the test's side and end with it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

struct RecordedMidiNode
{
    // One MIDI node as the library described it. The name is copied into a string, so the record
    // stays readable however long the library keeps its own text.
    AAX_EMIDINodeType type;
    std::string name;
    uint32_t channelMask;
};

// Keeps what the library says about one component and answers success to every call, so
// registration never sees a refusal at this level. MIDI nodes stay in the order they were added,
// and a repeated node would show as a second entry.
class RecordingComponent : public AAX_IComponentDescriptor
{
public:
    AAX_Result AddMIDINode(AAX_EMIDINodeType type, const char *name, uint32_t mask) override
    {
        midiNodes.push_back({type, name, mask});
        return AAX_SUCCESS;
    }
    AAX_Result AddProperty(AAX_EProperty property, int64_t value) override
    {
        // Keyed by property, so a property set twice keeps its last value. Tests read it back with
        // at(), which throws for a property that was never set.
        properties[property] = value;
        return AAX_SUCCESS;
    }
    AAX_Result AddRenderProc(AAX_CRenderProc proc) override
    {
        renderProc = proc;
        return AAX_SUCCESS;
    }

    std::vector<RecordedMidiNode> midiNodes;
    std::map<AAX_EProperty, int64_t> properties;
    AAX_CRenderProc renderProc = nullptr;
};

// The made vector owns the components, while components only points at those the library went on
// to add. A component that was made but never added is therefore in the first list and not in the
// second.
class RecordingDescriptor : public AAX_IEffectDescriptor
{
public:
    AAX_IComponentDescriptor *NewComponentDescriptor() override
    {
        // Each component has its own allocation, so the pointer handed out stays good when the
        // vector grows.
        made.push_back(std::make_unique<RecordingComponent>());
        return made.back().get();
    }
    AAX_Result AddComponent(AAX_IComponentDescriptor *component) override
    {
        // The cast is unchecked and holds because NewComponentDescriptor hands out nothing but
        // RecordingComponent objects.
        components.push_back(static_cast<RecordingComponent *>(component));
        return AAX_SUCCESS;
    }
    AAX_Result AddName(const char *name) override
    {
        names.push_back(name);
        return AAX_SUCCESS;
    }
    AAX_Result AddCategory(uint32_t category) override
    {
        // Recorded before answering, so a category that is refused through categoryAnswer still
        // shows up in the list.
        categories.push_back(category);
        return categoryAnswer;
    }
    AAX_Result AddProcPtr(void *proc, AAX_CProcPtrID id) override
    {
        // The last pointer given for an id wins, and it is kept even when procAnswer is an error.
        procs[id] = proc;
        return procAnswer;
    }

    std::vector<std::unique_ptr<RecordingComponent>> made;
    std::vector<RecordingComponent *> components;
    std::vector<std::string> names;
    std::vector<uint32_t> categories;
    std::map<AAX_CProcPtrID, void *> procs;
    AAX_Result categoryAnswer = AAX_SUCCESS;
    AAX_Result procAnswer = AAX_SUCCESS;
};

class RecordingCollection : public AAX_ICollection
{
public:
    AAX_IEffectDescriptor *NewDescriptor() override
    {
        // With givesDescriptors off the collection acts as a host that has no descriptor to give.
        if (!givesDescriptors)
            return nullptr;
        made.push_back(std::make_unique<RecordingDescriptor>());
        // The answers are copied when the descriptor is made. A test that wants an error must set
        // it on the collection before registration, as later changes do not reach descriptors that
        // already exist.
        made.back()->categoryAnswer = categoryAnswer;
        made.back()->procAnswer = procAnswer;
        return made.back().get();
    }
    AAX_Result AddEffect(const char *id, AAX_IEffectDescriptor *descriptor) override
    {
        effects.push_back({id, static_cast<RecordingDescriptor *>(descriptor)});
        return AAX_SUCCESS;
    }
    AAX_Result SetManufacturerName(const char *name) override
    {
        manufacturer = name;
        return AAX_SUCCESS;
    }
    AAX_Result AddPackageName(const char *name) override
    {
        packageNames.push_back(name);
        return AAX_SUCCESS;
    }
    AAX_Result SetPackageVersion(uint32_t version) override
    {
        packageVersion = version;
        return AAX_SUCCESS;
    }

    struct Effect
    {
        std::string id;
        RecordingDescriptor *descriptor;
    };
    // Owns every descriptor handed out. The entries of effects point into it, so they are good for
    // as long as the collection is.
    std::vector<std::unique_ptr<RecordingDescriptor>> made;
    std::vector<Effect> effects;
    std::string manufacturer;
    std::vector<std::string> packageNames;
    uint32_t packageVersion = 0;
    bool givesDescriptors = true;
    AAX_Result categoryAnswer = AAX_SUCCESS; // what its descriptors answer
    AAX_Result procAnswer = AAX_SUCCESS;
};

// The host settings an instance can ask for. Tests write the fields directly, and each getter
// reads the current value at the time of the call.
class TestController : public AAX_IController
{
public:
    AAX_Result GetSampleRate(AAX_CSampleRate *rate) const override
    {
        *rate = sampleRate;
        return AAX_SUCCESS;
    }
    AAX_Result GetInputStemFormat(AAX_EStemFormat *format) const override
    {
        *format = inputFormat;
        return AAX_SUCCESS;
    }
    AAX_Result GetOutputStemFormat(AAX_EStemFormat *format) const override
    {
        *format = outputFormat;
        return AAX_SUCCESS;
    }

    double sampleRate = 48000.0;
    AAX_EStemFormat inputFormat = AAX_eStemFormat_Stereo;
    // Also decides how many output channels render() allocates, so it must be settled before
    // rendering.
    AAX_EStemFormat outputFormat = AAX_eStemFormat_Stereo;
};

// Records each request as "touch ID", "set ID VALUE" or "release ID".
class RecordingAutomation : public AAX_IAutomationDelegate
{
public:
    AAX_Result PostSetValueRequest(AAX_CParamID id, double value) override
    {
        // std::to_string writes six decimals, so a value of 0.625 for parameter 1 is kept as "set
        // 1 0.625000".
        requests.push_back(std::string("set ") + id + " " + std::to_string(value));
        return AAX_SUCCESS;
    }
    AAX_Result PostTouchRequest(AAX_CParamID id) override
    {
        requests.push_back(std::string("touch ") + id);
        return AAX_SUCCESS;
    }
    AAX_Result PostReleaseRequest(AAX_CParamID id) override
    {
        requests.push_back(std::string("release ") + id);
        return AAX_SUCCESS;
    }

    std::vector<std::string> requests;
};

// Hands the library the packets of the current buffer. render() replaces them on each call, and
// this node offers no transport because that comes through a node of its own.
class TestMidiNode : public AAX_IMIDINode
{
public:
    AAX_CMidiStream *GetNodeBuffer() override
    {
        // Size and pointer are taken afresh at each call, since assigning new packets may move the
        // vector's storage. An empty vector gives size 0, and its pointer must then not be read.
        stream.mBufferSize = static_cast<uint32_t>(packets.size());
        stream.mBuffer = packets.data();
        return &stream;
    }
    AAX_ITransport *GetTransport() override { return nullptr; }

    std::vector<AAX_CMidiPacket> packets;

private:
    AAX_CMidiStream stream;
};

// One object plays both parts: asked as a node for its transport, it returns itself as the
// transport. It has no MIDI buffer to give.
class TestTransportNode : public AAX_IMIDINode, public AAX_ITransport
{
public:
    AAX_CMidiStream *GetNodeBuffer() override { return nullptr; }
    AAX_ITransport *GetTransport() override { return this; }
    AAX_Result IsTransportPlaying(bool *isPlaying) const override
    {
        *isPlaying = playing;
        return AAX_SUCCESS;
    }
    AAX_Result GetCurrentTempo(double *currentTempo) const override
    {
        *currentTempo = tempo;
        return AAX_SUCCESS;
    }

    bool playing = false;
    double tempo = 120.0;
};
#pragma GCC diagnostic pop

// Builds a message of three bytes. For example, midiPacket(0, 0x90, 69, 100) is a note-on for key
// 69 at velocity 100, at the buffer's first sample.
inline AAX_CMidiPacket midiPacket(uint32_t timestamp, unsigned char status, unsigned char data1,
                                  unsigned char data2, bool immediate = false)
{
    AAX_CMidiPacket packet;
    packet.mTimestamp = timestamp;
    packet.mLength = 3;
    packet.mData[0] = status;
    packet.mData[1] = data1;
    packet.mData[2] = data2;
    packet.mIsImmediate = immediate;
    return packet;
}

using AaxInstance = std::unique_ptr<AAX_IEffectParameters>;
using AaxGui = std::unique_ptr<AAX_IEffectGUI>;

// Each test loads the library afresh, as a new host process would, and checks that it can be
// unloaded and is gone again afterwards.
class AaxLibrary : public ::testing::Test
{
protected:
    using RegisterPlugin = AAX_Result (*)(AAX_ICollection *);
    using Plain = AAX_Result (*)();
    using WithHost = AAX_Result (*)(void *);

    // The fake product is a member and so exists before this runs, which puts it in place before
    // the library is loaded. A fatal failure here makes googletest skip the test body but still
    // call TearDown.
    void SetUp() override
    {
        // RTLD_NOW resolves the library's functions at once, so a missing one fails here with a
        // message and not in the middle of a test. RTLD_LOCAL keeps its symbols out of the lookups
        // of libraries loaded later.
        library = dlopen(QEL_AAX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        registerPlugin = reinterpret_cast<RegisterPlugin>(dlsym(library, "ACFRegisterPlugin"));
        canUnloadNow = reinterpret_cast<Plain>(dlsym(library, "ACFCanUnloadNow"));
        auto startup = reinterpret_cast<WithHost>(dlsym(library, "ACFStartup"));
        ASSERT_TRUE(registerPlugin != nullptr && canUnloadNow != nullptr && startup != nullptr);
        EXPECT_EQ(startup(nullptr), AAX_SUCCESS);
    }

    // Runs after the test body has returned, so instances and GUI objects held in its local
    // variables are already destroyed when the library is asked whether it can be unloaded.
    void TearDown() override
    {
        if (library == nullptr)
            return;
        EXPECT_EQ(canUnloadNow(), AAX_SUCCESS) << "objects of the library still live";
        auto shutdown = reinterpret_cast<Plain>(dlsym(library, "ACFShutdown"));
        ASSERT_NE(shutdown, nullptr);
        EXPECT_EQ(shutdown(), AAX_SUCCESS);
        dlclose(library);
        // RTLD_NOLOAD loads nothing and gives a handle only if the library is still resident, so
        // null shows that dlclose really removed it.
        EXPECT_EQ(dlopen(QEL_AAX_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr)
            << "the library stayed loaded";
    }

    // The registered effect's descriptor; null (and the test failed) when there is none.
    RecordingDescriptor *registeredEffect()
    {
        // Registration is skipped once effects has an entry, so instances, GUI objects and
        // rendering in one test share a descriptor. Anything meant to influence registration must
        // be set before the first of those calls.
        if (collection.effects.empty() && registerPlugin(&collection) != AAX_SUCCESS)
            ADD_FAILURE() << "registration failed";
        if (collection.effects.size() != 1)
            return nullptr;
        return collection.effects[0].descriptor;
    }

    // A new instance through the registered create function, initialised with the test's
    // controller and automation (or none).
    AaxInstance createInstance(bool withAutomation = true)
    {
        RecordingDescriptor *effect = registeredEffect();
        // count() is asked first because operator[] would add a null entry for an id that was
        // never registered.
        if (effect == nullptr || effect->procs.count(kAAX_ProcPtrID_Create_EffectParameters) == 0)
            return nullptr;
        auto create = reinterpret_cast<AAX_CreateEffectParametersProc>(
            effect->procs[kAAX_ProcPtrID_Create_EffectParameters]);
        AaxInstance instance(create());
        if (instance != nullptr)
        {
            // Controller and automation are passed as plain pointers to members of the fixture,
            // which outlive the test body's instances.
            EXPECT_EQ(instance->Initialize(&controller, withAutomation ? &automation : nullptr),
                      AAX_SUCCESS);
        }
        return instance;
    }

    // A new GUI object for the instance through its registered create function; null without one.
    AaxGui createGui(AAX_IEffectParameters *instance)
    {
        // The instance may be null, for tests of a GUI without an effect. The GUI gets a plain
        // pointer and no ownership, so tests declare it after the instance and it goes first.
        RecordingDescriptor *effect = registeredEffect();
        if (effect == nullptr || effect->procs.count(kAAX_ProcPtrID_Create_EffectGUI) == 0)
            return nullptr;
        auto create = reinterpret_cast<AAX_CreateEffectGUIProc>(
            effect->procs[kAAX_ProcPtrID_Create_EffectGUI]);
        AaxGui gui(create());
        if (gui != nullptr)
        {
            EXPECT_EQ(gui->Initialize(instance), AAX_SUCCESS);
        }
        return gui;
    }

    // Renders one buffer through the main component's render function, with as many output
    // channels as the controller's stem has; an effect gets input channels of the given value.
    // The render function's own allocations are counted into renderAllocations.
    std::vector<std::vector<float>> render(AAX_IEffectParameters &instance, int32_t samples,
                                           const std::vector<AAX_CMidiPacket> &packets = {},
                                           float inputValue = 0.0f)
    {
        // Filled with -1 so that a sample the render function leaves unwritten cannot pass for
        // silence. In stereo with 64 samples this is two channels of 64 values, all of which must
        // be overwritten.
        std::vector<std::vector<float>> out(
            static_cast<size_t>(AAX_STEM_FORMAT_CHANNEL_COUNT(controller.outputFormat)),
            std::vector<float>(static_cast<size_t>(samples), -1.0f));
        std::vector<std::vector<float>> in(
            static_cast<size_t>(AAX_STEM_FORMAT_CHANNEL_COUNT(controller.inputFormat)),
            std::vector<float>(static_cast<size_t>(samples), inputValue));
        // The pointers are collected once all channels have their final size, since resizing a
        // channel could move its samples.
        std::vector<float *> outputs, inputs;
        for (auto &channel : out)
            outputs.push_back(channel.data());
        for (auto &channel : in)
            inputs.push_back(channel.data());
        // Replaces the previous call's packets, so a note sent with one buffer is not sent again
        // with the next.
        midi.packets = packets;
        AAX_SInstrumentRenderInfo info;
        info.mAudioInputs = inputs.data();
        info.mAudioOutputs = outputs.data();
        // Points at this function's own parameter, and the other pointers lead to locals or
        // fixture members, so the record is good only until render() returns.
        info.mNumSamples = &samples;
        info.mInputNode = &midi;
        info.mTransportNode = &transport;
        info.mInstance = &instance;
        RecordingDescriptor *effect = registeredEffect();
        if (effect == nullptr || effect->components.empty() ||
            effect->components[0]->renderProc == nullptr)
            ADD_FAILURE() << "no render function";
        else
        {
            // The guard begins after the buffers, the record and the descriptor are ready, so only
            // the render call itself lies between its start and the reading of its count.
            NoAllocGuard guard;
            effect->components[0]->renderProc(&info);
            renderAllocations = guard.count();
        }
        return out;
    }

    // Can be null, so tests assert on the result before they read it.
    fake_effect::Record *fakeRecord() const { return product->loadedRecord(); }

    // Declared first, so it is made before the other members and destroyed after them.
    std::unique_ptr<FakeProduct> product = std::make_unique<FakeProduct>();
    void *library = nullptr;
    RegisterPlugin registerPlugin = nullptr;
    Plain canUnloadNow = nullptr;
    RecordingCollection collection;
    TestController controller;
    RecordingAutomation automation;
    TestMidiNode midi;
    TestTransportNode transport;
    // Stays -1 until a render has taken place, which keeps "not rendered" apart from 0, "rendered
    // without allocating".
    long renderAllocations = -1;
};
