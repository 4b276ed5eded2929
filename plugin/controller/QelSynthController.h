// The synth controller of one plug-in instance: runs the controller script in its own Lua state
// (guarded by one re-entrant lock), runs the worker thread that serves the script every 2 ms,
// and stands between the host's audio thread and the engine. Who may touch the engine is agreed
// through the DSP state word: 0 free, 1 a thread inside as the audio owner, 2 handed to the
// script side, which runs callbacks.safe() on the worker while the chunks stay silent.
#pragma once

#include "modular/MidiEventList.h"
#include "modular/TempoInfo.h"
#include "platform/critical_section.h"
#include "plugin/controller/DSPSharedSlots.h"
#include "plugin/controller/InjectedMidiRing.h"
#include "plugin/controller/OutputMeters.h"

#include <lua.hpp>

#include <atomic>
#include <memory>
#include <stdint.h>
#include <string>

class MidiMap;
class QelDSPInterface;
class QelGUICommunicationInterface;
class QelParameterControllerInterface;
class SetParametersExtension;
typedef struct t_thread t_thread;

class QelSynthController
{
public:
    enum : int32_t
    {
        DSPFree = 0,
        DSPAudioOwner = 1,
        DSPHandedOver = 2
    };
    static constexpr int32_t safeRequest = 0x2000000; // request kind 2 in bits 24 to 30
    // Injected and deferred events the pending list holds at most; it is reserved up front.
    static constexpr int64_t pendingMidiCapacity = 65536;

    QelSynthController(const char *newScriptPath, const char *prologue);
    ~QelSynthController(); // closes when close() was not called
    QelSynthController(const QelSynthController &) = delete;
    QelSynthController &operator=(const QelSynthController &) = delete;

    // Created on first use: bootstrap, then require 'synth_controller'.
    lua_State *getLuaState();
    t_critical_section *getLock() const { return lock; }

    // Once, from the plug-in's constructor: publishes the objects to the script, registers the
    // libraries, reads the parameters, calls callbacks.initialize() and starts the worker.
    void initialize(QelDSPInterface *newEngine, QelParameterControllerInterface *newController,
                    QelGUICommunicationInterface *newSynthEnd);
    // One chunk of at most 512 frames on the audio thread; the engine's answer, or 1 for a
    // silent chunk. A null transport means stopped, position 0, 120 beats per minute.
    int process(MidiEventList *midiIn, MidiEventList *midiOut, float **inputs, float **outputs,
                int frames, bool realTime, int inputCount, int outputCount,
                HostTimeInfo *transport);
    void idle();
    void suspend();
    void resume(float newSampleRate);
    // The script's state: its length, copied into buffer when one is given and large enough
    // (0 when it is not, or on any failure).
    size_t saveState(char *buffer, size_t size);
    void restoreState(const char *bytes, size_t length);
    void close();
    // True once close() gave up waiting for the worker: it may still run, in this object, its Lua
    // state and the engine, so none of them may be freed.
    bool workerAbandoned() const { return abandoned.load(); }
    // The host's text for a value of parameter index (0-based): callbacks.getAutomationParameter
    // Display(index + 1, value, extra) when the script defines it, else the store's text.
    std::string getAutomationParameterDisplay(int index, double value, double extra);

    // The script side (the synth library), always under the lock. Indices count from 0.
    uint64_t getParameterCount() const { return parameterCount; }
    uint64_t getExportedCount() const { return exportedCount; }
    bool getParameter(uint64_t index, float *value);
    void setParameter(uint64_t index, float value, bool direct, bool withoutAutomation);
    // The host's own value (0..1) of an exported parameter, which a saved state keeps beside the
    // plain value; false for any other parameter, or without a multi-parameter controller.
    bool getHostValue(uint64_t index, float *value);
    bool setHostValue(uint64_t index, float value);
    void beginParameterChange(uint64_t index);
    void endParameterChange(uint64_t index);
    // Pushes changed parameters, then takes the engine's values of first to last (inclusive).
    void refreshParametersFromEngine(uint64_t first, uint64_t last);
    void requestReset() { resetPending.store(true); }
    bool isInSafeContext() const { return safeContextCount.load() > 0; }
    float getSampleRate() const { return sampleRate.load(std::memory_order_relaxed); }
    void setSoftClipping(bool on) { softClipping.store(on, std::memory_order_relaxed); }
    MidiMap *enableMidiLinks(); // null only when the map cannot be allocated
    uint64_t getOutputValueCount() const { return outputValueCount; }
    float getOutputValue(uint64_t index) const;
    // The engine's dispatch, at once (0 without an engine).
    int specialRequest(int request, void *pointer, uint64_t *value);
    DSPSharedSlots &sharedSlots() { return slots; }
    InjectedMidiRing &injectedMidi() { return injected; }
    // The scripts' time base, in seconds.
    double timestamp() const { return clock(); }

    // For tests and diagnostics.
    int32_t dspState() const { return dspStateWord.load(); }
    int64_t droppedMidi() const;
    void setClock(double (*newClock)()) { clock = newClock; }

private:
    // Starts the worker and registers the process's end for it.
    void startWorker();
    static void workerMain(void *self);
    // The worker's question to its lock's wait, too: has the close or the process's end begun?
    static bool workerMustLeave(void *self);
    void stopWorkerLoop();
    void workerLoop();
    void idleLocked();
    bool claimDsp();
    void markInactive();
    void callCallback(const char *name);
    void pushChangedParameters();

    void silentChunk(MidiEventList *midiIn, float **outputs, int frames, int outputCount,
                     double now);
    void applyMidiLinks(const MidiEventList &events, int frames);
    void fade(float **outputs, int outputCount, int frames, bool out, bool in);
    void metersAndClipping(float **outputs, int outputCount, int frames);
    bool addPending(const t_midi_event &event, uint32_t time);

    lua_State *L = nullptr;
    QelDSPInterface *engine = nullptr;
    SetParametersExtension *engineExtension = nullptr;
    std::atomic<bool> active{false};
    QelParameterControllerInterface *parameterController = nullptr;
    uint64_t parameterCount = 0;
    uint64_t exportedCount = 0;
    std::unique_ptr<std::atomic<float>[]> valueCache;
    std::unique_ptr<std::atomic<uint8_t>[]> changedFlags;
    QelGUICommunicationInterface *synthEnd = nullptr;
    std::atomic<int32_t> dspStateWord{DSPFree};
    std::atomic<int32_t> requestWord{0};
    std::atomic<int32_t> stopFlag{0};
    DSPSharedSlots slots;
    InjectedMidiRing injected;
    t_critical_section *lock = nullptr;
    std::atomic<float> sampleRate{44100.0f};
    OutputMeters meters;
    std::atomic<double> lastProcessStart{0.0};
    std::atomic<int32_t> safeContextCount{1};
    std::atomic<bool> resetPending{false};
    std::atomic<bool> fadeInPending{true};
    MidiEventList pendingMidi{pendingMidiCapacity};
    std::atomic<int64_t> droppedPending{0};
    std::atomic<MidiMap *> midiMap{nullptr};
    std::unique_ptr<std::atomic<float>[]> outputValues;
    uint64_t outputValueCount = 0;
    std::atomic<bool> softClipping{true};
    HostTimeInfo defaultTransport;
    std::string scriptPath;
    std::string luaPrologue;
    double (*clock)() = nullptr;
    bool initialized = false;
    std::atomic<bool> closed{false};
    std::atomic<bool> abandoned{false};
};
