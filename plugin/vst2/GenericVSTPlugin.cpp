#include "plugin/vst2/GenericVSTPlugin.h"

#include "parameters/QelMultiParameterController.h"
#include "platform/DenormalGuard.h"
#include "platform/process_end.h"
#include "platform/screen_dpi.h"
#include "platform/text_scan.h"
#include "plugin/LiveObjects.h"
#include "plugin/QelDSPInterface.h"
#include "plugin/controller/QelSynthController.h"
#include "plugin/engines/NopSynth.h"
#include "plugin/engines/OldSchoolSynthWrapper.h"
#include "plugin/engines/ProductSynth.h"
#include "plugin/gui_channel/QelSimpleGUICommunication.h"
#include "plugin/lua/LuaBootstrap.h"
#include "plugin/lua/lib_host.h"
#include "plugin/vst2/GenericVSTPluginEditor.h"
#include "plugin/vst2/ProductInfo.h"
#include "plugin/vst2/RenderChunks.h"
#include "plugin/vst2/StandaloneFlag.h"

#include <algorithm>
#include <atomic>
#include <math.h>
#include <mutex>
#include <new>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace
{
constexpr VstInt32 timeInfoFilter = 0x602; // tempo, quarter-note position, transport playing
constexpr int defaultEditorSize = 200;
constexpr short largestEditorSize = 32767; // the editor rectangle holds 16-bit values

const char *const canDoYes[] = {"receiveVstEvent",      "receiveVstEvents",   "receiveVstMidiEvent",
                                "receiveVstMidiEvents", "receiveVstTimeInfo", "useCocoa",
                                "NKSCallbacks"};

int sizeOf(const LuaCallResult &result, size_t k)
{
    if (result.failed || k >= result.values.size() || result.values[k].kind != LuaValue::Number)
        return defaultEditorSize;
    const double value = result.values[k].number;
    // Truncated as the script means it; a size that is no size, or would not fit the editor
    // rectangle, falls back or is cut.
    if (!(value >= 1.0))
        return defaultEditorSize;
    return (int)std::min(value, (double)largestEditorSize);
}
} // namespace

EditorSize editorSizeFor(const LuaCallResult &viewSize, bool standalone, int dpiX, int dpiY)
{
    EditorSize size;
    size.width = sizeOf(viewSize, 0);
    size.height = sizeOf(viewSize, 1);
    if (!standalone && ((double)dpiX + (double)dpiY) / 192.0 > 1.75)
    {
        size.width = std::min(2 * size.width, (int)largestEditorSize);
        size.height = std::min(2 * size.height, (int)largestEditorSize);
    }
    return size;
}

GenericVSTPlugin::GenericVSTPlugin(audioMasterCallback audioMaster)
    : AudioEffectX(audioMaster, 1, 0),
      parameters(new MultiParameterStorageVST(this)),
      guiRings(new GUIMessageRings),
      madeInProcess(getpid())
{
    LiveObjects<HostServices>::add(this);
    try
    {
        build();
    }
    catch (...)
    {
        // A refused creation leaves nothing behind: no engine, worker or live entry.
        release();
        throw;
    }
}

namespace
{
// Instances a host closes once the process's end has begun: their workers or GUI may be stopped
// and the library's static objects gone, so each is left whole, reachable for the rest of the
// process.
struct LeftInstance
{
    GenericVSTPlugin *instance;
    LeftInstance *next;
};
std::atomic<LeftInstance *> leftInstances{nullptr};

// The plain answer to a request once the process's end has begun: nothing, an empty text, no
// chunk and no editor rectangle.
VstIntPtr answerAfterTheEndBegan(VstInt32 opcode, void *ptr)
{
    if (ptr == nullptr)
        return 0;
    switch (opcode)
    {
        case effGetProgramName:
        case effGetParamLabel:
        case effGetParamDisplay:
        case effGetParamName:
        case effGetProgramNameIndexed:
        case effGetEffectName:
        case effGetVendorString:
        case effGetProductString:
            *static_cast<char *>(ptr) = '\0';
            return 0;
        case effGetChunk:
        case effEditGetRect:
            *static_cast<void **>(ptr) = nullptr;
            return 0;
        default:
            return 0;
    }
}

void leaveToTheProcessEnd(GenericVSTPlugin *instance)
{
    auto *left = new (std::nothrow) LeftInstance{instance, leftInstances.load()};
    if (left == nullptr)
        return;
    while (!leftInstances.compare_exchange_weak(left->next, left))
    {
    }
}
} // namespace

VstIntPtr GenericVSTPlugin::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void *ptr,
                                       float opt)
{
    // Every request returns at once with its plain answer, starting and closing nothing.
    if (process_end_has_begun())
    {
        if (opcode != effClose)
            return answerAfterTheEndBegan(opcode, ptr);
        leaveToTheProcessEnd(this);
        return 1;
    }
    switch (opcode)
    {
        case effEditOpen:
        case effEditClose:
        case effEditIdle:
        case vst2::effEditKeyDown:
        case vst2::effEditKeyUp:
        case effMainsChanged:
        case effClose:
            // Asked only here: the audio thread's requests come through the dispatcher too.
            if (process_is_a_child_forked_mid_work())
                return inAChildForkedMidWork(opcode, index, value, ptr, opt);
            break;
        default:
            break;
    }
    return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
}

// The child has none of the parent's message thread, workers or locks, only copies of them and of
// the parent's X connections and the GUI's wake-up socket: an editor it opened would wait for good
// for a thread that is not there and write into what the parent reads.
VstIntPtr GenericVSTPlugin::inAChildForkedMidWork(VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                                  void *ptr, float opt)
{
    switch (opcode)
    {
        case effEditOpen:
            fprintf(stderr, "GenericVSTPlugin: no editor in a process forked from its host while "
                            "the plug-in's GUI or workers ran there\n");
            return 0;
        case effMainsChanged:
        case effClose:
            // Everything of an instance made in the parent is bound to the parent's threads and
            // locks (its worker may have held its lock when the child was made): a host's close
            // of it, the suspend before included, leaves it to the child's end, as a copy of the
            // parent's memory.
            if (madeInProcess == getpid())
                return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
            return opcode == effClose ? 1 : 0;
        default:
            // An editor open here is the parent's, and so are the timers an idle call pumps
            // (an inherited instance's take its controller's lock).
            return 0;
    }
}

void GenericVSTPlugin::build()
{
    char product[vst2::nameTextSize] = {};
    if (getHostProductString(product, sizeof product))
    {
        hostProduct = product;
        if (memcmp(product, product::standaloneHostName, sizeof product::standaloneHostName) == 0)
            markStandaloneProcess();
    }

    createEngine();
    QelDSPInterface *engine = synthWrapper != nullptr ? synthWrapper : silence.get();
    const uint64_t exported = engine->exportedParameterCount();
    const VstInt32 count = (VstInt32)std::min<uint64_t>(exported, INT32_MAX);
    setNumParams(count);
    parameters->setParameterCount(count);

    setNumOutputs(2);
    setNumInputs(0);
    canProcessReplacing();
    isSynth();
    programsAreChunks();
    setUniqueID(product::uniqueId);

    prologue = std::string(baseLuaPrologue) + "\n" +
               buildHostPrologue(hostProduct.empty() ? nullptr : hostProduct.c_str());
    synthCommunication.reset(new QelSimpleGUICommunicationForSynth(*guiRings));
    parameterController.reset(new QelMultiParameterController(parameters.get(), false));
    createController();
    synthController->initialize(engine, parameterController.get(), synthCommunication.get());

    const EditorSize size = editorSize();
    setEditor(new GenericVSTPluginEditor(this, size.width, size.height));
    vst2::copyText(programName, "Default", sizeof programName);
}

namespace
{
// What an instance leaves to a worker that did not end: kept reachable for the rest of the
// process (the library stays mapped too), never freed under the running worker.
struct AbandonedObjects
{
    std::unique_ptr<QelSynthController> controller;
    OldSchoolSynthWrapper *engine;
    std::unique_ptr<QelMultiParameterController> parameterController;
    std::unique_ptr<QelSimpleGUICommunicationForSynth> communication;
    std::unique_ptr<MultiParameterStorageVST> parameters; // the parameter controller's store
    std::unique_ptr<GUIMessageRings> rings;               // the message channel's rings
    AbandonedObjects *next;
};

AbandonedObjects *abandonedList = nullptr;
std::mutex abandonedListLock;

void keepForAbandonedWorker(AbandonedObjects *objects)
{
    std::lock_guard<std::mutex> guard(abandonedListLock);
    objects->next = abandonedList;
    abandonedList = objects;
}
} // namespace

GenericVSTPlugin::~GenericVSTPlugin()
{
    release();
}

void GenericVSTPlugin::release()
{
    stopNksTimer();
    setEditor(nullptr);
    if (synthController)
        synthController->close();
    if (synthController && synthController->workerAbandoned())
    {
        // The worker may still be running script code that reaches the controller, the engine,
        // the parameter controller with its store and the message channel with its rings: leave
        // them all to it. The store no longer reports to this plug-in.
        fprintf(stderr, "GenericVSTPlugin: the controller's worker did not end; its objects are "
                        "left in memory\n");
        parameters->detachHostLink();
        keepForAbandonedWorker(new AbandonedObjects{
            std::move(synthController), synthWrapper, std::move(parameterController),
            std::move(synthCommunication), std::move(parameters), std::move(guiRings), nullptr});
        synthWrapper = nullptr;
    }
    synthController.reset();
    destroyProductSynth(synthWrapper);
    synthWrapper = nullptr;
    silence.reset();
    parameterController.reset();
    synthCommunication.reset();
    chunkBuffer.reset();
    LiveObjects<HostServices>::remove(this);
}

void GenericVSTPlugin::createEngine()
{
    synthWrapper = createProductSynth();
    if (synthWrapper == nullptr)
        silence.reset(new NopSynth);
}

void GenericVSTPlugin::createController()
{
    synthController.reset(new QelSynthController(supportScriptPath, prologue.c_str()));
    lua_State *L = synthController->getLuaState();
    t_critical_section *lock = synthController->getLock();
    if (L == nullptr)
        return;
    critical_section_enter(lock);
    const int top = lua_gettop(L);
    if (synthWrapper != nullptr)
        synthWrapper->dispatch(DSP_BIND_LUA_STATE, L, nullptr);
    lua_settop(L, top); // the wrapper's library registration leaves its table
    registerHostLibrary(L, this);
    critical_section_leave(lock);
}

EditorSize GenericVSTPlugin::editorSize()
{
    LuaCallResult viewSize;
    viewSize.failed = true;
    if (lua_State *L = controllerLuaState())
        viewSize = runLuaChunk(L, controllerLock(),
                               "return appInfo.defaultViewWidth, appInfo.defaultViewHeight");
    int dpiX = 96, dpiY = 96;
    const bool standalone = isStandaloneProcess();
    if (!standalone)
        screen_logical_dpi(&dpiX, &dpiY);
    return editorSizeFor(viewSize, standalone, dpiX, dpiY);
}

void GenericVSTPlugin::callControllerCallback(const char *name)
{
    lua_State *L = controllerLuaState();
    if (L == nullptr)
        return;
    critical_section_enter(controllerLock());
    const int top = lua_gettop(L);
    callLuaFunction(L, name, "callbacks", 0);
    lua_settop(L, top);
    critical_section_leave(controllerLock());
}

void GenericVSTPlugin::suspend()
{
    synthController->suspend();
}

void GenericVSTPlugin::resume()
{
    AudioEffectX::resume();
    synthController->resume(getSampleRate());
}

// Host values are normalised: anything beyond 0..1 is brought to the nearer end, and a NaN is
// no value at all, so no host can put a value into the store that the scripts cannot map.
void GenericVSTPlugin::setParameter(VstInt32 index, float value)
{
    if (index >= 0 && index < getNumParams() && !isnan(value))
        parameters->setNormalizedValue(index, std::min(1.0f, std::max(0.0f, value)));
}

float GenericVSTPlugin::getParameter(VstInt32 index)
{
    if (index < 0 || index >= getNumParams())
        return 0.0f;
    const float value = parameters->getNormalizedValue(index);
    return isnan(value) ? 0.0f : std::min(1.0f, std::max(0.0f, value));
}

void GenericVSTPlugin::getParameterName(VstInt32 index, char *text)
{
    if (text == nullptr)
        return;
    text[0] = '\0';
    if (index < 0 || index >= getNumParams())
        return;
    // The store cuts names to what this host takes (8 characters for one host, 64 for the rest).
    char name[vst2::nameTextSize + 1];
    parameters->parameterName(index, name);
    vst2::copyText(text, name, vst2::nameTextSize);
}

void GenericVSTPlugin::getParameterDisplay(VstInt32 index, char *text)
{
    if (text == nullptr)
        return;
    text[0] = '\0';
    if (index >= 0 && index < getNumParams())
        parameters->parameterDisplay(index, text);
}

void GenericVSTPlugin::getParameterLabel(VstInt32, char *) {}

void GenericVSTPlugin::getProgramName(char *name)
{
    vst2::copyText(name, programName, sizeof programName);
}

void GenericVSTPlugin::setProgramName(const char *name)
{
    vst2::copyText(programName, name, sizeof programName);
}

// The script's state is asked for once, under the lock, so its size and bytes belong together.
VstInt32 GenericVSTPlugin::getChunk(void **data, bool)
{
    *data = nullptr;
    lua_State *L = controllerLuaState();
    if (L == nullptr)
        return 0;
    std::unique_ptr<char[]> bytes;
    size_t length = 0;
    critical_section_enter(controllerLock());
    const int top = lua_gettop(L);
    if (callLuaFunction(L, "saveState", "callbacks", 1))
    {
        const int type = lua_type(L, -1);
        if (type == LUA_TSTRING || type == LUA_TNUMBER)
        {
            const char *state = lua_tolstring(L, -1, &length);
            if (length > 0 && length <= (size_t)INT32_MAX)
            {
                bytes.reset(new (std::nothrow) char[length]);
                if (bytes)
                    memcpy(bytes.get(), state, length);
            }
        }
    }
    lua_settop(L, top);
    critical_section_leave(controllerLock());
    if (!bytes)
        return 0;
    chunkBuffer = std::move(bytes);
    *data = chunkBuffer.get();
    return (VstInt32)length;
}

VstInt32 GenericVSTPlugin::setChunk(void *data, VstInt32 byteSize, bool)
{
    if (!synthController || data == nullptr || byteSize <= 0)
        return 0;
    synthController->restoreState(static_cast<const char *>(data), (size_t)byteSize);
    return byteSize;
}

void GenericVSTPlugin::processReplacing(float **, float **outputs, VstInt32 sampleFrames)
{
    if (sampleFrames <= 0)
        return;
    if (process_end_has_begun())
    {
        for (int channel = 0; channel < 2 && outputs != nullptr; ++channel)
            if (outputs[channel] != nullptr)
                std::fill(outputs[channel], outputs[channel] + sampleFrames, 0.0f);
        return;
    }
    // The whole call flushes denormals, the controller's meters and clip included: the idle
    // output is tiny enough that its squares would be denormal.
    DenormalGuard denormals;
    const VstInt32 level = getCurrentProcessLevel();
    const bool realtime = level != vst2::processLevelUser && level != kVstProcessLevelOffline;

    // A synthesizer has no inputs: the host's input array is never read.
    const bool haveOutputs = outputs != nullptr && outputs[0] != nullptr && outputs[1] != nullptr;

    HostTimeInfo time;
    float timeRate = getSampleRate();
    const VstTimeInfo *hostTime = getTimeInfo(timeInfoFilter);
    if (hostTime != nullptr)
    {
        time.playing = (hostTime->flags & kVstTransportPlaying) != 0 ? 1 : 0;
        time.position = hostTime->ppqPos;
        time.tempo = (double)(float)hostTime->tempo;
        if ((float)hostTime->sampleRate > 0.0f)
            timeRate = (float)hostTime->sampleRate;
    }

    // Events the host placed beyond this block play at its last frame.
    for (int64_t i = midiInput.size() - 1; i >= 0; --i)
    {
        t_midi_event &event = midiInput.at(i);
        if (event.time < (uint32_t)sampleFrames)
            break;
        event.time = (uint32_t)(sampleFrames - 1);
    }

    renderInChunks(sampleFrames, hostTime != nullptr ? &time : nullptr, timeRate,
                   [&](int offset, int n, HostTimeInfo *chunkTime)
                   {
                       float *chunkOut[2] = {nullptr, nullptr};
                       if (haveOutputs)
                       {
                           // Every sample is written: an engine without a graph, or a graph
                           // without an output module, leaves silence, never the host's old data.
                           chunkOut[0] = outputs[0] + offset;
                           chunkOut[1] = outputs[1] + offset;
                           memset(chunkOut[0], 0, (size_t)n * sizeof(float));
                           memset(chunkOut[1], 0, (size_t)n * sizeof(float));
                       }
                       synthController->process(&midiInput, nullptr, nullptr,
                                                haveOutputs ? chunkOut : nullptr, n, realtime, 0,
                                                haveOutputs ? 2 : 0, chunkTime);
                       midiInput.advance((uint32_t)n);
                   });
}

VstInt32 GenericVSTPlugin::processEvents(VstEvents *events)
{
    if (events == nullptr || events->numEvents <= 0)
        return 1;
    for (int i = 0; i < events->numEvents; ++i)
    {
        const VstEvent *event = events->events[i];
        if (event == nullptr || event->type != kVstMidiType)
            continue;
        const VstMidiEvent *midi = reinterpret_cast<const VstMidiEvent *>(event);
        t_midi_event e{};
        e.time = (uint32_t)std::max(0, midi->deltaFrames);
        e.status = (uint8_t)midi->midiData[0];
        e.data1 = (uint8_t)midi->midiData[1];
        e.data2 = (uint8_t)midi->midiData[2];
        // The list is reserved at its cap: taking events never allocates on the audio thread.
        if (midiInput.insertWithoutGrowing(e) > 0)
            midiDropped.fetch_add(1);
    }
    return 1;
}

bool GenericVSTPlugin::getInputProperties(VstInt32 index, VstPinProperties *properties)
{
    if (index < 0 || index >= getNumInputs() || properties == nullptr)
        return false;
    text_printf(properties->label, sizeof properties->label, "%s %1d", product::effectName,
                index + 1);
    properties->flags = vst2::pinIsActive | vst2::pinIsStereo;
    return true;
}

bool GenericVSTPlugin::getOutputProperties(VstInt32 index, VstPinProperties *properties)
{
    if (index < 0 || index >= getNumOutputs() || properties == nullptr)
        return false;
    text_printf(properties->label, sizeof properties->label, "%s %1d", product::effectName,
                index + 1);
    properties->flags = vst2::pinIsActive | vst2::pinIsStereo;
    return true;
}

bool GenericVSTPlugin::getEffectName(char *name)
{
    vst2::copyText(name, product::effectName, vst2::effectNameSize);
    return true;
}

bool GenericVSTPlugin::getVendorString(char *text)
{
    vst2::copyText(text, product::vendorName, vst2::nameTextSize);
    return true;
}

bool GenericVSTPlugin::getProductString(char *text)
{
    vst2::copyText(text, product::effectName, vst2::nameTextSize);
    return true;
}

VstInt32 GenericVSTPlugin::getVendorVersion()
{
    return product::vendorVersion;
}

VstIntPtr GenericVSTPlugin::canDo(const char *text)
{
    if (text == nullptr)
        return 0;
    for (const char *yes : canDoYes)
        if (strcmp(text, yes) == 0)
            return 1;
    if (strcmp(text, "hasCockosViewAsConfig") == 0)
        return (VstIntPtr)0xbeef0000;
    return 0;
}

bool GenericVSTPlugin::hostVendorString(char *text, size_t size)
{
    return getHostVendorString(text, size);
}

void GenericVSTPlugin::hostAutomate(int index, float value)
{
    reportAutomation(index, value);
}

bool GenericVSTPlugin::hostBeginEdit(int index)
{
    return beginEdit(index);
}

bool GenericVSTPlugin::hostEndEdit(int index)
{
    return endEdit(index);
}

void GenericVSTPlugin::hostUpdateDisplay()
{
    AudioEffectX::updateDisplay();
}

void GenericVSTPlugin::updateDisplay()
{
    AudioEffectX::updateDisplay();
}

lua_State *GenericVSTPlugin::controllerLuaState()
{
    return synthController ? synthController->getLuaState() : nullptr;
}

t_critical_section *GenericVSTPlugin::controllerLock()
{
    return synthController ? synthController->getLock() : nullptr;
}

AudioEffect *createGenericVSTPlugin(audioMasterCallback audioMaster)
{
    // Its worker would start under the end that stops them.
    if (process_end_has_begun())
        return nullptr;
    return new GenericVSTPlugin(audioMaster);
}
