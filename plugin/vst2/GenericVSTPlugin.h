// The VST 2 plug-in object, one per plug-in instance: owns the host-parameter store, the GUI
// message rings, the MIDI list of the host's events, the product engine, the synth controller and
// the editor; answers the host's requests, renders in chunks of at most 512 frames, passes state
// save and restore to the scripts and speaks the NKS host extension.
#pragma once

#include "modular/MidiEventList.h"
#include "modular/TempoInfo.h"
#include "parameters/HostParameterLink.h"
#include "parameters/MultiParameterStorageVST.h"
#include "parameters/NksMainThreadTimer.h"
#include "platform/vst2/AudioEffectX.h"
#include "plugin/gui_channel/GUIMessageRings.h"
#include "plugin/lua/LuaCalls.h"
#include "plugin/vst2/HostServices.h"

#include <lua.hpp>

#include <atomic>
#include <memory>
#include <stdint.h>
#include <string>
#include <sys/types.h>

class OldSchoolSynthWrapper;
class QelDSPInterface;
class QelMultiParameterController;
class QelSimpleGUICommunicationForSynth;
class QelSynthController;

struct EditorSize
{
    int width = 200;
    int height = 200;
};

// The editor's size from the script's answer to "return appInfo.defaultViewWidth,
// appInfo.defaultViewHeight": each number truncated, 200 for a missing one or one below 1; both
// doubled outside the standalone application on a screen whose average density exceeds 168 dpi.
EditorSize editorSizeFor(const LuaCallResult &viewSize, bool standalone, int dpiX, int dpiY);

class GenericVSTPlugin final : public AudioEffectX, public HostParameterLink, public HostServices
{
public:
    explicit GenericVSTPlugin(audioMasterCallback audioMaster);
    ~GenericVSTPlugin() override;

    // Host requests. In a child process made while the library's work went on in its parent
    // (platform/process_end.h), the editor requests that would reach the parent's GUI runtime are
    // refused, and the close of an instance made in the parent leaves it as it is.
    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void *ptr,
                         float opt) override;
    void open() override;
    void suspend() override;
    void resume() override;
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void getParameterName(VstInt32 index, char *text) override;
    void getParameterDisplay(VstInt32 index, char *text) override;
    void getParameterLabel(VstInt32 index, char *label) override;
    void getProgramName(char *name) override;
    void setProgramName(const char *name) override;
    VstInt32 getChunk(void **data, bool isPreset) override;
    VstInt32 setChunk(void *data, VstInt32 byteSize, bool isPreset) override;
    void processReplacing(float **inputs, float **outputs, VstInt32 sampleFrames) override;
    VstInt32 processEvents(VstEvents *events) override;
    bool getInputProperties(VstInt32 index, VstPinProperties *properties) override;
    bool getOutputProperties(VstInt32 index, VstPinProperties *properties) override;
    VstInt32 getNumMidiInputChannels() override { return 1; }
    bool getEffectName(char *name) override;
    bool getVendorString(char *text) override;
    bool getProductString(char *text) override;
    VstInt32 getVendorVersion() override;
    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void *ptr, float opt) override;
    VstIntPtr canDo(const char *text) override;

    // The store's link to the host.
    bool hostVendorString(char *text, size_t size) override;
    void hostAutomate(int index, float value) override;
    bool hostBeginEdit(int index) override;
    bool hostEndEdit(int index) override;
    void hostUpdateDisplay() override;

    // The scripts' `host` library.
    void updateDisplay() override;
    bool supportsNKS() const override { return nksEnabled; }
    void requestNKSMainThreadCallback() override;
    void setNKSNotePressed(int note, bool pressed) override;
    void setNKSNoteInfo(const NksKeyInfo (&keys)[128]) override;

    // What the editor binds the GUI script to.
    lua_State *controllerLuaState();
    t_critical_section *controllerLock();
    GUIMessageRings &guiMessageRings() { return *guiRings; }
    MultiParameterStorageVST &parameterStore() { return *parameters; }
    // The Lua prologue of the instance's states: the product's, "\n", then the host's.
    const std::string &luaPrologue() const { return prologue; }

    // The product engine (null when it could not be built); its Lua state is the graph's.
    OldSchoolSynthWrapper *productEngine() const { return synthWrapper; }
    // MIDI events the host sent beyond the list's room since construction.
    int64_t droppedMidiEvents() const { return midiDropped.load(); }

private:
    // Runs callbacks.nksMainThreadCallback() in the controller's state for the NKS timer.
    class NksClient final : public NksMainThreadClient
    {
    public:
        explicit NksClient(GenericVSTPlugin *newOwner) : owner(newOwner) {}
        void callNksMainThreadCallback() override;

    private:
        GenericVSTPlugin *owner;
    };

    // The editor requests and a close, in a child forked while the library's work went on.
    VstIntPtr inAChildForkedMidWork(VstInt32 opcode, VstInt32 index, VstIntPtr value, void *ptr,
                                    float opt);
    // The constructor's work and the destructor's, which also undoes a creation that failed
    // part way (no room for the worker, the engine or the editor).
    void build();
    void release();
    void createEngine();
    void createController();
    EditorSize editorSize();
    // Calls callbacks.<name>() under the controller's lock; errors are dropped.
    void callControllerCallback(const char *name);
    void stopNksTimer();
    static void nksTimerTick(uintptr_t timerId);

    std::unique_ptr<char[]> chunkBuffer;
    // On the heap, so that a worker that did not end can be left the store and the rings.
    std::unique_ptr<MultiParameterStorageVST> parameters;
    std::unique_ptr<QelMultiParameterController> parameterController;
    char programName[25] = {};
    std::unique_ptr<GUIMessageRings> guiRings;
    std::unique_ptr<QelSynthController> synthController;
    std::unique_ptr<QelSimpleGUICommunicationForSynth> synthCommunication;
    OldSchoolSynthWrapper *synthWrapper = nullptr;
    std::unique_ptr<QelDSPInterface> silence;     // the engine when the product's cannot be built
    MidiEventList midiInput{MIDI_EVENT_LIST_MAX}; // a flood is taken whole, up to the cap
    std::atomic<int64_t> midiDropped{0};
    std::atomic<bool> nksEnabled{false}; // read by script calls on the worker too
    NksRequestRecord nksRequests;
    NksClient nksClient{this};
    uintptr_t nksTimerId = 0;
    std::string hostProduct;
    std::string prologue;
    const pid_t madeInProcess;
};

// The creator the library entries hand to vst2::pluginMain (the plug-in library's and the
// standalone program's).
AudioEffect *createGenericVSTPlugin(audioMasterCallback audioMaster);
