#include "plugin/controller/QelSynthController.h"

#include "parameters/AutomationSuppressor.h"
#include "parameters/QelMultiParameterController.h"
#include "platform/clock.h"
#include "platform/critical_section_lock.h"
#include "platform/hold_point.h"
#include "platform/library_exit_list.h"
#include "platform/page_prefault.h"
#include "platform/process_end.h"
#include "platform/thread.h"
#include "plugin/LiveObjects.h"
#include "plugin/QelDSPInterface.h"
#include "plugin/SetParametersExtension.h"
#include "plugin/controller/MidiMap.h"
#include "plugin/gui_channel/QelGUICommunicationInterface.h"
#include "plugin/lua/GUICommunicationLua.h"
#include "plugin/lua/LuaBootstrap.h"
#include "plugin/lua/LuaCalls.h"
#include "plugin/lua/LuaState.h"
#include "plugin/lua/QelMultiParameterControllerLua.h"
#include "plugin/lua/binding/LuaErrors.h"
#include "plugin/lua/lib_synth.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <thread>
#include <unordered_map>
#include <vector>

namespace
{
void set_registry_pointer(lua_State *L, const char *key, void *pointer)
{
    lua_pushstring(L, key);
    lua_pushlightuserdata(L, pointer);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// A host that exits with instances open: their workers leave their loops before the library's
// static objects are destroyed, so that no script call runs under them, and are joined. A worker
// still inside a call when the end's patience is spent has the process end without destroying
// them.
std::atomic<bool> processEnding{false};
// Counts the workers a close left running too, which no one can join.
std::atomic<int> workersInLoop{0};
// How often a worker waiting for its instance's lock looks again on its own, should a leave's or a
// stop's wake-up ever be missed: a few times a second.
constexpr int lookAgainMs = 250;

// The running workers by instance, the instance (and its lock) each worker thread inside its loop
// serves, and whether the process's end took them. Never destroyed: a worker left running at the
// end may still be stopped by a host thread's close. Which thread is a worker is kept here rather
// than in a thread_local: the library is loaded with dlopen, and ThreadSanitizer's runtime misreads
// the size of such a library's thread-local block now and then and dies.
struct WorkerInLoop
{
    const QelSynthController *controller;
    t_critical_section *lock; // left to the worker by a close that gives up on it
};

struct RunningWorkers
{
    std::mutex mutex;
    std::unordered_map<const QelSynthController *, t_thread *> threads;
    std::unordered_map<std::thread::id, WorkerInLoop> inLoop;
    bool takenByTheProcessEnd = false;
};

RunningWorkers &runningWorkers()
{
    static RunningWorkers &workers = *new RunningWorkers;
    return workers;
}

// The instance whose worker the calling thread is, or null; called with the mutex held.
const QelSynthController *workerOfThisThread(const RunningWorkers &workers)
{
    const auto i = workers.inLoop.find(std::this_thread::get_id());
    return i != workers.inLoop.end() ? i->second.controller : nullptr;
}

void endWorkersWithTheProcess()
{
    // A forked child: the workers are the parent's, and so may be the holder of the mutex.
    if (process_end_in_a_child_forked_mid_work())
        return;
    processEnding.store(true);
    std::vector<t_thread *> ending;
    const QelSynthController *workerOf = nullptr;
    {
        RunningWorkers &workers = runningWorkers();
        // A close or a worker's start holds it for moments; a thread held there for longer is
        // given up on within the patience.
        std::unique_lock<std::mutex> guard(workers.mutex, std::defer_lock);
        while (!guard.try_lock())
        {
            if (process_end_patience_left_ms() == 0)
            {
                fprintf(stderr, "QelSynthController: the workers' lock was not free in time at "
                                "the process's end; the process ends without destroying its "
                                "static objects\n");
                process_end_after_this_handler();
                return;
            }
            thread_sleep(5);
        }
        workers.takenByTheProcessEnd = true;
        // A worker waiting for its instance's lock looks at processEnding again.
        for (const auto &worker : workers.inLoop)
            critical_section_wake_waiters(worker.second.lock);
        workerOf = workerOfThisThread(workers);
        for (auto i = workers.threads.begin(); i != workers.threads.end();)
        {
            // exit called by a script on a worker: that one cannot be waited for.
            if (i->first == workerOf)
            {
                ++i;
                continue;
            }
            ending.push_back(i->second);
            i = workers.threads.erase(i);
        }
    }
    for (t_thread *thread : ending)
        thread_stop_within(thread, process_end_patience_left_ms());
    // Workers a close gave up on cannot be joined: they are waited for (the own one is not).
    const int own = workerOf != nullptr ? 1 : 0;
    while (workersInLoop.load() > own && process_end_patience_left_ms() > 0)
        thread_sleep(5);
    if (workersInLoop.load() > own)
    {
        fprintf(stderr,
                "QelSynthController: %d worker(s) did not end in time at the process's end; the "
                "process ends without destroying its static objects\n",
                workersInLoop.load() - own);
        process_end_after_this_handler();
    }
}

// The instance's worker, for its close to stop; null when it has none, or when the process's
// end took it (then *takenAtTheEnd is set).
t_thread *takeWorker(const QelSynthController *controller, bool *takenAtTheEnd)
{
    RunningWorkers &workers = runningWorkers();
    std::lock_guard<std::mutex> guard(workers.mutex);
    *takenAtTheEnd = workers.takenByTheProcessEnd;
    const auto i = workers.threads.find(controller);
    if (i == workers.threads.end())
        return nullptr;
    t_thread *thread = i->second;
    workers.threads.erase(i);
    *takenAtTheEnd = false;
    hold_point("a close holds the workers' lock");
    return thread;
}
} // namespace

QelSynthController::QelSynthController(const char *newScriptPath, const char *prologue)
    : scriptPath(newScriptPath != nullptr ? newScriptPath : ""),
      luaPrologue(prologue != nullptr ? prologue : ""),
      clock(elapsed_seconds)
{
    lock = critical_section_create();
    LiveObjects<QelSynthController>::add(this);
}

QelSynthController::~QelSynthController()
{
    close();
    LiveObjects<QelSynthController>::remove(this);
}

lua_State *QelSynthController::getLuaState()
{
    if (L == nullptr && !closed)
    {
        L = createLuaState(this);
        CriticalSectionLock guard(lock);
        runLuaBootstrap(L, scriptPath.empty() ? nullptr : scriptPath.c_str(),
                        luaPrologue.empty() ? nullptr : luaPrologue.c_str());
        // A library copied without its product folder: say where the scripts were looked for,
        // once per instance, rather than in the errors of each script call that finds nothing.
        const std::string missing = missingSupportScript(L);
        if (!missing.empty())
            fprintf(stderr, "%s\n", missingProductFolderLine(scriptPath.c_str(), missing).c_str());
        runLuaString(L, "require 'synth_controller'", 0, true);
    }
    return L;
}

void QelSynthController::initialize(QelDSPInterface *newEngine,
                                    QelParameterControllerInterface *newController,
                                    QelGUICommunicationInterface *newSynthEnd)
{
    if (initialized || closed)
        return;
    initialized = true;
    getLuaState();
    engine = newEngine;
    engineExtension = dynamic_cast<SetParametersExtension *>(newEngine);
    parameterController = newController;
    synthEnd = newSynthEnd;
    if (engine != nullptr)
    {
        parameterCount = engine->parameterCount();
        // The cache holds parameterCount values: more exported ones than that cannot be kept.
        exportedCount = std::min(engine->exportedParameterCount(), parameterCount);
        outputValueCount = engine->outputParameterCount();
    }
    if (parameterCount > 0)
    {
        valueCache.reset(new (std::nothrow) std::atomic<float>[parameterCount]());
        changedFlags.reset(new (std::nothrow) std::atomic<uint8_t>[parameterCount]());
        if (!valueCache || !changedFlags)
        {
            valueCache.reset();
            changedFlags.reset();
            parameterCount = 0;
            exportedCount = 0;
        }
    }
    if (outputValueCount > 0)
    {
        outputValues.reset(new (std::nothrow) std::atomic<float>[outputValueCount]());
        if (!outputValues)
            outputValueCount = 0;
    }
    if (engine != nullptr)
        engine->setSampleRate(getSampleRate());

    {
        CriticalSectionLock guard(lock);
        const int top = lua_gettop(L);
        set_registry_pointer(L, "QelDSPInterfaceInstance", engine);
        set_registry_pointer(L, "QelParameterControllerInterfaceInstance", parameterController);
        set_registry_pointer(L, "QelGUICommunicationInterfaceInstance", synthEnd);
        registerGUICommunication(synthEnd, L, lock);
        registerSynthLibrary(L, parameterCount);
        if (auto *multi = dynamic_cast<QelMultiParameterController *>(parameterController))
            QelMultiParameterControllerLua::Init(L, *multi);
        lua_settop(L, top);

        AutomationSuppressor quiet(parameterController);
        for (uint64_t i = 0; i < parameterCount; ++i)
        {
            const float x = engine->getParameter(i);
            if (i < exportedCount && parameterController != nullptr)
                parameterController->SetParameter((int)i, x);
            valueCache[i].store(x, std::memory_order_relaxed);
            changedFlags[i].store(0, std::memory_order_relaxed);
        }
    }
    callCallback("initialize");
    // The worker counts for a forked child from before its exit handler and its lock are there
    // until it leaves its loop; one that does not start is counted out again.
    process_end_work_begins();
    try
    {
        startWorker();
    }
    catch (...)
    {
        process_end_work_ends();
        throw;
    }
}

void QelSynthController::startWorker()
{
    // Before any static object of the library is destroyed, whenever it was first made.
    static const bool endRegistered = library_exit_list_add_thread_stop(endWorkersWithTheProcess);
    (void)endRegistered;
    RunningWorkers &workers = runningWorkers();
    std::lock_guard<std::mutex> guard(workers.mutex);
    // The entry is made before the worker is counted, and a worker that cannot be started (no
    // room for its stack) is counted out again: a refused creation leaves the process's end
    // nothing to wait for.
    t_thread *&worker = workers.threads[this];
    workersInLoop.fetch_add(1);
    try
    {
        worker = thread_start(workerMain, this);
    }
    catch (...)
    {
        workersInLoop.fetch_sub(1);
        workers.threads.erase(this);
        throw;
    }
}

void QelSynthController::callCallback(const char *name)
{
    if (L == nullptr)
        return;
    CriticalSectionLock guard(lock);
    const int top = lua_gettop(L);
    callLuaFunction(L, name, "callbacks", 0);
    lua_settop(L, top);
}

void QelSynthController::workerMain(void *self)
{
    static_cast<QelSynthController *>(self)->workerLoop();
}

bool QelSynthController::workerMustLeave(void *self)
{
    return static_cast<QelSynthController *>(self)->stopFlag.load() != 0 || processEnding.load();
}

// A worker waiting for the lock is woken to look at the flag, whether or not the lock is left.
void QelSynthController::stopWorkerLoop()
{
    stopFlag.exchange(1);
    critical_section_wake_waiters(lock);
}

void QelSynthController::workerLoop()
{
    RunningWorkers &workers = runningWorkers();
    {
        std::lock_guard<std::mutex> guard(workers.mutex);
        workers.inLoop[std::this_thread::get_id()] = WorkerInLoop{this, lock};
    }
    while (!workerMustLeave(this))
    {
        // A wait that the process's end and a close wake too: a script that ends the process
        // from another thread (in the editor's paint, say) holds the lock for good, and the end
        // must find this worker gone.
        if (!critical_section_enter_unless(lock, workerMustLeave, this, lookAgainMs))
            break;
        {
            CriticalSectionLock guard(lock, CriticalSectionLock::Entered{});
            // Checked under the lock: once close has run callbacks.instanceWillClose and set
            // the flag, the worker starts no further script call.
            if (workerMustLeave(this))
                break;
            // Delivered under the lock (the listener takes it again), so nothing of the
            // instance is touched by this thread after close has set the flag.
            if (synthEnd != nullptr && synthEnd->hasPending())
                synthEnd->receive();
            idleLocked();
        }
        // Outside the lock: bringing a module's memory in takes milliseconds and no script.
        page_prefault_serve();
        thread_sleep(2);
    }
    {
        std::lock_guard<std::mutex> guard(workers.mutex);
        workers.inLoop.erase(std::this_thread::get_id());
    }
    workersInLoop.fetch_sub(1);
    process_end_work_ends();
}

void QelSynthController::idle()
{
    CriticalSectionLock guard(lock);
    idleLocked();
}

void QelSynthController::idleLocked()
{
    if (L != nullptr)
    {
        const int top = lua_gettop(L);
        callLuaFunction(L, "idle", "callbacks", 0);
        lua_settop(L, top);
    }
    // Watchdog: a request made while the host is not rendering is served here.
    int32_t expected = DSPFree;
    if (slots.get(DSPSharedSlots::HandOffRequest) == 1.0f &&
        clock() - lastProcessStart.load(std::memory_order_relaxed) > 0.5 &&
        dspStateWord.compare_exchange_strong(expected, DSPHandedOver))
        requestWord.exchange(safeRequest);
    if (dspStateWord.load() != DSPHandedOver)
        return;
    const int32_t request = requestWord.load();
    safeContextCount.fetch_add(1);
    if (((request >> 24) & 0x7F) == 2)
    {
        slots.exchange(DSPSharedSlots::HandOffRequest, 0.0f);
        if (L != nullptr)
        {
            const int top = lua_gettop(L);
            callLuaFunction(L, "safe", "callbacks", 0);
            lua_settop(L, top);
        }
    }
    safeContextCount.fetch_sub(1);
    pushChangedParameters();
    if (resetPending.exchange(false) && engine != nullptr)
        engine->resume(getSampleRate());
    fadeInPending.store(true);
    requestWord.exchange(0);
    // Only from 2: a suspend or close that claimed the DSP during the hand-off keeps it.
    int32_t handedOver = DSPHandedOver;
    dspStateWord.compare_exchange_strong(handedOver, DSPFree);
}

bool QelSynthController::claimDsp()
{
    for (int attempt = 0; attempt < 1000; ++attempt)
    {
        int32_t expected = DSPFree;
        if (dspStateWord.compare_exchange_strong(expected, DSPAudioOwner))
            return true;
        expected = DSPHandedOver;
        if (dspStateWord.compare_exchange_strong(expected, DSPAudioOwner))
            return true;
        thread_sleep(5);
    }
    return false;
}

void QelSynthController::markInactive()
{
    active.store(false);
    {
        CriticalSectionLock guard(lock);
        safeContextCount.fetch_add(1);
    }
    int32_t expected = DSPAudioOwner;
    dspStateWord.compare_exchange_strong(expected, DSPFree);
    expected = DSPHandedOver;
    dspStateWord.compare_exchange_strong(expected, DSPFree);
}

void QelSynthController::suspend()
{
    if (!active.load())
        return;
    claimDsp();
    markInactive();
}

void QelSynthController::resume(float newSampleRate)
{
    if (active.load() || closed)
        return;
    char *snapshot = nullptr;
    size_t snapshotSize = 0;
    if (newSampleRate != getSampleRate())
    {
        snapshotSize = saveState(nullptr, 0);
        if (snapshotSize > 0)
        {
            // The script is asked again to copy: only what that call wrote is restored.
            snapshot = (char *)malloc(snapshotSize);
            snapshotSize = snapshot != nullptr ? saveState(snapshot, snapshotSize) : 0;
        }
    }
    sampleRate.store(newSampleRate, std::memory_order_relaxed);
    meters.init(newSampleRate);
    // Under the lock throughout: a hand-off the watchdog starts meanwhile waits for it.
    CriticalSectionLock guard(lock);
    idleLocked();
    if (engine != nullptr)
        for (uint64_t i = 0; i < parameterCount; ++i)
        {
            if (i < exportedCount && parameterController != nullptr)
                valueCache[i].store(parameterController->GetParameter((int)i),
                                    std::memory_order_relaxed);
            engine->setParameter(i, valueCache[i].load(std::memory_order_relaxed));
        }
    if (engine != nullptr)
        engine->resume(newSampleRate);
    if (snapshotSize > 0)
        restoreState(snapshot, snapshotSize);
    safeContextCount.fetch_sub(1);
    free(snapshot);
    active.store(true);
}

size_t QelSynthController::saveState(char *buffer, size_t size)
{
    if (L == nullptr)
        return 0;
    CriticalSectionLock guard(lock);
    const int top = lua_gettop(L);
    size_t length = 0;
    if (callLuaFunction(L, "saveState", "callbacks", 1))
    {
        const int type = lua_type(L, -1);
        if (type == LUA_TSTRING || type == LUA_TNUMBER)
        {
            const char *bytes = lua_tolstring(L, -1, &length);
            if (buffer != nullptr)
            {
                if (size >= length)
                    memcpy(buffer, bytes, length);
                else
                    length = 0;
            }
        }
    }
    lua_settop(L, top);
    return length;
}

void QelSynthController::restoreState(const char *bytes, size_t length)
{
    if (bytes == nullptr || length == 0 || L == nullptr)
        return;
    CriticalSectionLock guard(lock);
    const int top = lua_gettop(L);
    if (hasLuaFunction(L, "restoreState", "callbacks"))
    {
        lua_pushlstring(L, bytes, length);
        protectedLuaCall(L, 1, 0);
    }
    lua_settop(L, top);
}

namespace
{
bool enterLockWithin(t_critical_section *lock, int milliseconds)
{
    for (int waited = 0; !critical_section_try_enter(lock); ++waited)
    {
        if (waited >= milliseconds)
            return false;
        thread_sleep(1);
    }
    return true;
}
} // namespace

void QelSynthController::close()
{
    // The whole close holds what the exit handlers take, or owns the worker they would wait for.
    ProcessEndWork closing;
    if (closed.exchange(true))
        return;
    // The audio thread is locked out for good: the state word stays 1 from here on, so a host
    // that still renders gets silent chunks.
    bool ownsDsp = claimDsp();
    active.store(false);
    // A script call that never returns holds the lock: after the same 5 s the worker gets, the
    // close goes on without it and leaves the worker everything it may still use.
    bool workerTakenAtTheEnd = false;
    if (!enterLockWithin(lock, 5000))
    {
        stopWorkerLoop();
        thread_stop_within(takeWorker(this, &workerTakenAtTheEnd), 0);
        abandoned.store(true);
        fprintf(stderr, "QelSynthController::close(): a script call holds the lock; the worker, "
                        "its Lua state and lock are left to it\n");
        return;
    }
    safeContextCount.fetch_add(1);
    if (L != nullptr)
    {
        const int top = lua_gettop(L);
        callLuaFunction(L, "instanceWillClose", "callbacks", 0); // a protected call
        lua_settop(L, top);
    }
    // Set under the lock: the worker starts no further script call after this one.
    stopWorkerLoop();
    critical_section_leave(lock);
    // A worker the process's end took may still run: the process is ending, and what it uses
    // is left to it.
    hold_point("a close has stopped the worker");
    const bool workerEnded =
        thread_stop_within(takeWorker(this, &workerTakenAtTheEnd), 5000) && !workerTakenAtTheEnd;
    if (!workerEnded)
    {
        abandoned.store(true);
        // A worker that may still hold the lock keeps the lock, the Lua state and the engine;
        // they are left to it rather than freed under it.
        fprintf(stderr, "QelSynthController::close(): the worker did not end; its Lua state "
                        "and lock are left to it\n");
        return;
    }
    if (L != nullptr)
    {
        unregisterGUICommunication(synthEnd, L);
        closeLuaState(L);
        L = nullptr;
    }
    critical_section_delete(lock);
    lock = nullptr;
    if (!ownsDsp)
    {
        fprintf(stderr, "QelSynthController::close(): the audio thread kept the engine; it is "
                        "not released\n");
        return;
    }
    if (engine != nullptr)
        engine->release();
    delete midiMap.exchange(nullptr);
}

std::string QelSynthController::getAutomationParameterDisplay(int index, double value, double extra)
{
    if (L != nullptr)
    {
        CriticalSectionLock guard(lock);
        const int top = lua_gettop(L);
        try
        {
            if (hasLuaFunction(L, "getAutomationParameterDisplay", "callbacks"))
            {
                lua_pushcfunction(L, luaTracebackHandler);
                lua_insert(L, -2);
                lua_pushnumber(L, (lua_Number)index + 1);
                lua_pushnumber(L, value);
                lua_pushnumber(L, extra);
                if (lua_pcall(L, 3, 1, top + 1) != 0)
                    throwLuaError(L);
                const int type = lua_type(L, -1);
                if (type == LUA_TSTRING || type == LUA_TNUMBER)
                {
                    size_t length = 0;
                    const char *text = lua_tolstring(L, -1, &length);
                    std::string display(text, length);
                    lua_settop(L, top);
                    return display;
                }
            }
        }
        catch (const std::exception &error)
        {
            lua_settop(L, top);
            reportLuaDisplayException(error);
            return "err";
        }
        lua_settop(L, top);
    }
    // The store's own text of the value (a normalised value, as the host sees it).
    auto *multi = dynamic_cast<QelMultiParameterController *>(parameterController);
    if (multi == nullptr || multi->getStore() == nullptr)
        return "";
    const MultiParameterStorageVST &store = *multi->getStore();
    const ParameterInfoReader info = store.record(index);
    if (!info)
        return "N/A";
    std::string text((size_t)store.getMaxValueLength() + 1, '\0');
    info->valueText((float)value, &text[0], (size_t)store.getMaxValueLength());
    text.resize(strlen(text.c_str()));
    return text;
}
