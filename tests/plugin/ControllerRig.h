// A synth controller running the fixture synth_controller.lua against a recording engine and a
// plain parameter controller, with both ends of a GUI channel and a clock the test sets.
#pragma once

#include "modular/MidiEventList.h"
#include "parameters/QelParameterControllerInterface.h"
#include "platform/critical_section_lock.h"
#include "platform/thread.h"
#include "plugin/QelDSPInterface.h"
#include "plugin/controller/QelSynthController.h"
#include "plugin/gui_channel/QelSimpleGUICommunication.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Records every call; each chunk's outputs are filled with outputLevel.
class RecordingEngine : public QelDSPInterface
{
public:
    uint64_t parameterCount() override { return values.size(); }
    uint64_t exportedParameterCount() override { return exported; }
    float getParameter(uint64_t index) override
    {
        return index < values.size() ? values[index] : 0.0f;
    }
    void setParameter(uint64_t index, float value) override
    {
        if (recording)
            setCalls.push_back({index, value});
        if (index < values.size())
            values[index] = value;
    }
    uint64_t outputParameterCount() override { return 2; }
    float getOutputParameter(uint64_t index) override { return index == 0 ? 0.25f : 0.75f; }
    int setSampleRate(float rate) override
    {
        rates.push_back(rate);
        return 1;
    }
    void resume(float rate) override { resumes.push_back(rate); }
    void release() override { ++releases; }
    int process(MidiEventList *midiIn, MidiEventList *, float **, float **outputs, int frames, int,
                int outputCount, HostTimeInfo *time) override
    {
        if (recording)
        {
            std::vector<t_midi_event> events;
            // A null list records as an empty chunk. Events at or after the chunk's end are left
            // out: with 512 frames, one at time 511 is kept and one at 512 is not.
            for (int64_t i = 0; midiIn != nullptr && i < midiIn->size(); ++i)
                if ((int64_t)midiIn->eventAt(i).time < frames)
                    events.push_back(midiIn->eventAt(i));
            chunks.push_back(events);
            // A chunk without host time gets -1, so that tempos keeps one entry for each entry of
            // chunks.
            tempos.push_back(time != nullptr ? time->tempo : -1.0);
        }
        else
            ++unrecordedChunks;
        for (int c = 0; c < outputCount; ++c)
            for (int j = 0; j < frames; ++j)
                outputs[c][j] = outputLevel;
        return 7;
    }
    int dispatch(int request, void *pointer, uint64_t *value) override
    {
        // A pointer that is not null is read as zero-terminated text, so only requests that carry
        // text may pass one. A null value is stored as -1.
        requests.push_back({request, pointer != nullptr ? (const char *)pointer : "<null>",
                            value != nullptr ? (int64_t)*value : -1});
        return 42;
    }

    struct Request
    {
        int request;
        std::string text;
        int64_t value;
    };

    std::vector<float> values{0.1f, 0.2f, 0.3f, 0.4f};
    uint64_t exported = 2;
    float outputLevel = 0.5f;
    // The records below have no lock: read them only while no other thread is calling the engine.
    std::vector<std::pair<uint64_t, float>> setCalls;
    std::vector<std::vector<t_midi_event>> chunks;
    std::vector<double> tempos;
    std::vector<float> rates;
    std::vector<float> resumes;
    std::vector<Request> requests;
    int releases = 0;
    bool recording = true; // off: no call allocates, for tests that count allocations
    int unrecordedChunks = 0;
};

// Host parameters as plain values, with the edit gestures it was asked for.
class PlainParameters : public QelParameterControllerInterface
{
public:
    void SetParameter(int index, float plainValue) override
    {
        std::lock_guard<std::mutex> guard(mutex);
        values[index] = plainValue;
        if (recording)
            sets.push_back({index, automationSuppressed()});
    }
    float GetParameter(int index) override
    {
        std::lock_guard<std::mutex> guard(mutex);
        return values[index];
    }
    void BeginParameterChange(int index) override
    {
        gestures.push_back("begin " + std::to_string(index));
    }
    void EndParameterChange(int index) override
    {
        gestures.push_back("end " + std::to_string(index));
    }

    // Held by SetParameter and GetParameter. A test that reads sets while another thread may be
    // setting must take it as well.
    std::mutex mutex;
    // SetParameter and GetParameter index this directly, so only 0 and 1 are valid.
    float values[2] = {0.0f, 0.0f};
    std::vector<std::pair<int, bool>> sets; // index, reports suppressed
    bool recording = true;
    std::vector<std::string> gestures;
};

inline std::atomic<double> &testClock()
{
    // A static in an inline function is one object for all files that include it. Being atomic, it
    // can be moved on while another thread reads it.
    static std::atomic<double> now{0.0};
    return now;
}

inline double readTestClock()
{
    return testClock().load();
}

// Polls until the condition holds (true) or ten seconds pass (false).
inline bool waitFor(const std::function<bool()> &condition)
{
    for (int i = 0; i < 10000; ++i)
    {
        if (condition())
            return true;
        thread_sleep(1);
    }
    // One last look after the final sleep, so that a condition met during it still counts.
    return condition();
}

inline std::string fixturePrologue(const char *mode = nullptr)
{
    // The fixtures folder goes before the old path, so that require looks there first. The long
    // brackets take the folder's name as it is, without escapes.
    std::string prologue = std::string("package.path = [[") + QEL_SOURCE_DIR +
                           "/tests/plugin/fixtures/?.lua;]] .. package.path\n";
    // The mode goes between single quotes unescaped, so it must contain neither a quote nor a
    // backslash.
    if (mode != nullptr)
        prologue += std::string("FIXTURE_MODE = '") + mode + "'\n";
    return prologue;
}

// Runs the chunk in the controller's state under its lock; its results through tostring, joined
// by ","; "error: <message>" when it fails.
inline std::string runIn(QelSynthController &controller, const std::string &chunk)
{
    lua_State *L = controller.getLuaState();
    CriticalSectionLock guard(controller.getLock());
    // What lies above this level afterwards is the chunk's results, or its error message; older
    // stack entries are left alone.
    const int top = lua_gettop(L);
    std::string out;
    // A chunk that does not compile is not called. Either failure leaves its message on top of the
    // stack, where the next line reads it.
    if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0)
        out = std::string("error: ") + lua_tostring(L, -1);
    else
        for (int i = top + 1; i <= lua_gettop(L); ++i)
        {
            // Lua's own tostring also gives text for nil, booleans and tables. Each pass pops that
            // text again, so the loop's end stays put: the results 1 and nil give "1,nil".
            lua_getglobal(L, "tostring");
            lua_pushvalue(L, i);
            lua_call(L, 1, 1);
            out += (i > top + 1 ? "," : "") + std::string(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
    lua_settop(L, top);
    return out;
}

inline std::string evalIn(QelSynthController &controller, const std::string &expressions)
{
    return runIn(controller, "return " + expressions);
}

// The controller knows nothing of the engine, the parameters or the GUI channel until start has
// run, so call start before render.
class ControllerRig
{
public:
    explicit ControllerRig(const char *mode = nullptr, bool useTestClock = true)
        : controller(nullptr, fixturePrologue(mode).c_str())
    {
        // The clock outlives a rig, so the time an earlier test set is cleared here.
        testClock().store(0.0);
        if (useTestClock)
            controller.setClock(readTestClock);
        guiEnd.setMessageListener(nullptr);
    }

    void start(float rate = 48000.0f)
    {
        controller.initialize(&engine, &parameters, &synthEnd);
        controller.resume(rate);
    }

    // Renders one chunk of a stereo output on this thread; keeps the samples.
    int render(int frames, MidiEventList *midi = nullptr, bool realTime = true)
    {
        // The filler differs from the engine's default level of 0.5, so a sample that nobody wrote
        // shows up as -9. The previous chunk's samples are lost.
        left.assign((size_t)frames, -9.0f);
        right.assign((size_t)frames, -9.0f);
        float *outputs[2] = {left.data(), right.data()};
        const int result = controller.process(midi != nullptr ? midi : &hostMidi, nullptr, nullptr,
                                              outputs, frames, realTime, 0, 2, nullptr);
        (midi != nullptr ? midi : &hostMidi)->advance((uint32_t)frames);
        return result;
    }

    std::string eval(const std::string &expressions) { return evalIn(controller, expressions); }
    std::string run(const std::string &statements) { return runIn(controller, statements); }
    float slot(int index) { return controller.sharedSlots().get(index); }

    // Declared before the two ends, which are built on it, since members are initialised in order
    // of declaration.
    GUIMessageRings rings;
    QelSimpleGUICommunicationForSynth synthEnd{rings};
    QelSimpleGUICommunicationForGUI guiEnd{rings};
    RecordingEngine engine;
    PlainParameters parameters;
    MidiEventList hostMidi;
    std::vector<float> left;
    std::vector<float> right;
    QelSynthController controller; // last: closed before the objects it uses go
};
