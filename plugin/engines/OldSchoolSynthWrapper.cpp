/*
 * Serves a flat parameter list by calling functions of the script's converter table, while audio
 * goes straight to the engine. Construction sets the engine's rate, binds the parameter functions
 * and then resolves the required outputs to module and parameter numbers. After each chunk,
 * process matches the engine's value records against those numbers, and getOutputParameter answers
 * from the collected values. The parameter calls share the one Lua stack in script and bring it
 * back to its earlier height. Without an engine, parameter queries answer 0 and process renders
 * silence.
 */
#include "plugin/engines/OldSchoolSynthWrapper.h"

#include "modular/BufferedGuiQueueWriter.h"
#include "parameters/QelParameterControllerInterface.h"
#include "plugin/LiveObjects.h"
#include "plugin/graph/LuaSynthInterface.h"
#include "plugin/lua/LuaCalls.h"
#include "plugin/lua/LuaReportedCall.h"
#include "plugin/lua/WrapperLibraries.h"

#include <math.h>

namespace
{
const char *const converterTable = "multiParameterConverter";

// A number a count can be taken from.
uint64_t as_count(lua_State *L, int index)
{
    // The type is tested first because lua_tonumber would also convert a numeric string.
    if (lua_type(L, index) != LUA_TNUMBER)
        return 0;
    const lua_Number x = lua_tonumber(L, index);
    // 3.7 gives 3, while -1, NaN and 4294967296 give 0; NaN fails the first comparison. The cast
    // therefore only sees numbers that fit.
    return x >= 0 && x < 4294967296.0 ? (uint64_t)x : 0;
}
} // namespace

OldSchoolSynthWrapper::OldSchoolSynthWrapper(LuaSynthInterface *newInterface, lua_State *newState,
                                             const char *newName)
    : engine(newInterface),
      script(newState),
      engineName(newName != nullptr ? newName : "")
{
    LiveObjects<OldSchoolSynthWrapper>::add(this);
    if (engine != nullptr)
        engine->setSampleRate(rate);
    bindParameterCallbacks();
    readRequiredOutputs();
}

OldSchoolSynthWrapper::~OldSchoolSynthWrapper()
{
    LiveObjects<OldSchoolSynthWrapper>::remove(this);
    release();
}

bool OldSchoolSynthWrapper::converterFunction(const char *name)
{
    return script != nullptr && hasLuaFunction(script, name, converterTable);
}

void OldSchoolSynthWrapper::bindParameterCallbacks()
{
    if (engine == nullptr || !converterFunction("initOldSchoolParametersForObject"))
        return;
    // The converter's function is already on the stack from the test above; what is pushed from
    // here on becomes its two arguments.
    lua_pushlightuserdata(script, engine);
    pushOldSchoolParameterFunctions(script, engine);
    reportedLuaCall(script, 2, 0);
}

void OldSchoolSynthWrapper::readRequiredOutputs()
{
    if (engine == nullptr || !converterFunction("getRequiredOldSchoolOutputFloatForObject"))
        return;
    lua_State *L = script;
    // converterFunction left its function on top, so top is the height below it and the call's
    // result lands at top + 1. If the stack holds 5 values including the function, top is 4 and
    // the returned list sits at 5.
    const int top = lua_gettop(L) - 1;
    lua_pushlightuserdata(L, engine);
    if (reportedLuaCall(L, 1, 1) && lua_istable(L, -1))
    {
        const size_t n = lua_objlen(L, -1);
        // The three vectors get the same length, so one index means the same output in each. An
        // entry that is no table, or does not end up with two numbers, keeps zeros.
        outputValues.assign(n, 0.0f);
        outputModules.assign(n, 0);
        outputParameters.assign(n, 0);
        for (size_t i = 0; i < n; ++i)
        {
            lua_rawgeti(L, top + 1, (int)i + 1);
            if (lua_istable(L, -1))
            {
                const int entry = lua_gettop(L);
                lua_rawgeti(L, entry, 1);
                lua_rawgeti(L, entry, 2);
                lua_rawgeti(L, entry, 3);
                if (lua_type(L, entry + 1) == LUA_TSTRING)
                {
                    // The name stays on the stack during the request, which keeps the pointer from
                    // lua_tostring valid. Only then does the index take its slot, so the code
                    // below sees a number whichever form the script used.
                    const int index = engine->dispatch(DSP_FIND_MODULE,
                                                       (void *)lua_tostring(L, entry + 1), nullptr);
                    lua_pushinteger(L, index);
                    lua_replace(L, entry + 1);
                }
                if (lua_type(L, entry + 2) == LUA_TSTRING)
                {
                    // The module slot has to be resolved before this point, because the parameter
                    // name is looked up together with the module's number; 0 is used when that
                    // slot holds no number.
                    QelDSPParameterName request{lua_type(L, entry + 1) == LUA_TNUMBER
                                                    ? (int32_t)lua_tointeger(L, entry + 1)
                                                    : 0,
                                                lua_tostring(L, entry + 2)};
                    lua_pushinteger(L, engine->dispatch(DSP_FIND_PARAMETER, &request, nullptr));
                    lua_replace(L, entry + 2);
                }
                if (lua_type(L, entry + 1) == LUA_TNUMBER && lua_type(L, entry + 2) == LUA_TNUMBER)
                {
                    outputModules[i] = (int32_t)lua_tointeger(L, entry + 1);
                    outputParameters[i] = (int32_t)lua_tointeger(L, entry + 2);
                    // The optional third field is the value reported until the engine sends a
                    // record for this output.
                    if (lua_type(L, entry + 3) == LUA_TNUMBER)
                        outputValues[i] = (float)lua_tonumber(L, entry + 3);
                }
            }
            // Drops the entry and its fields but keeps the list at top + 1 for the next round.
            lua_settop(L, top + 1);
        }
    }
    lua_settop(L, top);
}

int OldSchoolSynthWrapper::setSampleRate(float newRate)
{
    if (engine == nullptr)
        return 1;
    // The current rate again does nothing. release() leaves rate at 0, so a nonzero rate after it
    // always sets up the engine and binds the callbacks again.
    if (newRate != rate)
    {
        engine->setSampleRate(newRate);
        bindParameterCallbacks();
        rate = newRate;
    }
    return 1;
}

void OldSchoolSynthWrapper::release()
{
    // A rate of 0 marks the engine as released, so when the owner has already called this, the
    // destructor's call does not release it a second time.
    if (engine != nullptr && rate != 0.0f)
    {
        engine->release();
        rate = 0.0f;
    }
}

uint64_t OldSchoolSynthWrapper::countQuery(const char *name)
{
    if (engine == nullptr || !converterFunction(name))
        return 0;
    lua_pushlightuserdata(script, engine);
    // lua_pcall replaces the function and its argument with exactly one value, the result or the
    // error message, so either path pops one.
    if (lua_pcall(script, 1, 1, 0) != 0)
    {
        lua_pop(script, 1); // queries drop the message
        return 0;
    }
    const uint64_t count = as_count(script, -1);
    lua_pop(script, 1);
    return count;
}

uint64_t OldSchoolSynthWrapper::parameterCount()
{
    return countQuery("getParameterCountForObject");
}

uint64_t OldSchoolSynthWrapper::exportedParameterCount()
{
    return countQuery("getExportedParameterCountForObject");
}

float OldSchoolSynthWrapper::getParameter(uint64_t index)
{
    if (engine == nullptr || !converterFunction("getOldSchoolParameterForObject"))
        return 0.0f;
    lua_pushlightuserdata(script, engine);
    // Indices count from 0 here and from 1 in the script: index 0 is asked for as 1.
    lua_pushnumber(script, (lua_Number)(index + 1));
    float value = 0.0f;
    if (lua_pcall(script, 2, 1, 0) == 0 && lua_type(script, -1) == LUA_TNUMBER)
    {
        const lua_Number x = lua_tonumber(script, -1);
        // A NaN or infinite answer from the script is reported as 0.
        value = isfinite(x) ? (float)x : 0.0f;
    }
    lua_pop(script, 1);
    return value;
}

void OldSchoolSynthWrapper::setConverted(uint64_t index, float value)
{
    // A call consumes its function, so a copy is called and the original stays on top for the next
    // index. The caller must have pushed it with converterFunction and pops it once when done.
    lua_pushvalue(script, -1);
    lua_pushlightuserdata(script, engine);
    lua_pushnumber(script, (lua_Number)(index + 1));
    lua_pushnumber(script, value);
    reportedLuaCall(script, 3, 0);
}

void OldSchoolSynthWrapper::setParameter(uint64_t index, float value)
{
    if (engine == nullptr || !converterFunction("setOldSchoolParameterForObject"))
        return;
    setConverted(index, value);
    lua_pop(script, 1);
}

// The converter's function stays on the stack for the whole range; every call is protected, so
// a failing script never stops the chunk.
void OldSchoolSynthWrapper::setParameterRange(uint64_t start, uint64_t count,
                                              QelParameterControllerInterface *source,
                                              std::atomic<float> *values)
{
    if (engine == nullptr || source == nullptr || values == nullptr ||
        !converterFunction("setOldSchoolParameterForObject"))
        return;
    for (uint64_t i = start; i < start + count; ++i)
    {
        const float x = source->GetParameter((int)i);
        // values holds what was last sent, which spares a Lua call for an unchanged parameter:
        // with 0.5 held, a source value of 0.5 is skipped, while 0.6 is stored and sent.
        if (x == values[i].load())
            continue;
        values[i].store(x);
        setConverted(i, x);
    }
    lua_pop(script, 1);
}

void OldSchoolSynthWrapper::setChangedParameters(uint64_t start, uint64_t count,
                                                 std::atomic<float> *values,
                                                 std::atomic<uint8_t> *changed)
{
    if (engine == nullptr || values == nullptr || changed == nullptr ||
        !converterFunction("setOldSchoolParameterForObject"))
        return;
    for (uint64_t i = start; i < start + count; ++i)
    {
        // The flag goes first: a value stored meanwhile is sent again at the next chunk.
        if (changed[i].exchange(0) == 0)
            continue;
        setConverted(i, values[i].load());
    }
    lua_pop(script, 1);
}

float OldSchoolSynthWrapper::getOutputParameter(uint64_t index)
{
    return index < outputValues.size() ? outputValues[index] : 0.0f;
}

void OldSchoolSynthWrapper::resume(float newRate)
{
    if (engine == nullptr)
        return;
    // A different rate goes through the engine's resume, the same rate only through a reset
    // request. After release() rate is 0, so a nonzero rate takes the first path.
    if (newRate != rate)
    {
        engine->resume(newRate);
        rate = newRate;
    }
    else
        engine->dispatch(DSP_RESET, nullptr, nullptr);
}

int OldSchoolSynthWrapper::process(MidiEventList *midiIn, MidiEventList *midiOut, float **inputs,
                                   float **outputs, int frames, int inputCount, int outputCount,
                                   HostTimeInfo *time)
{
    if (engine == nullptr)
        return silence.process(midiIn, midiOut, inputs, outputs, frames, inputCount, outputCount,
                               time);
    const int result =
        engine->process(midiIn, midiOut, inputs, outputs, frames, inputCount, outputCount, time);
    // The request fills in this pointer and returns the number of records. It starts as null so
    // that an engine that leaves it unset makes the loop end at once.
    const BufferedGuiQueueWriter::Record *records = nullptr;
    const int count = engine->dispatch(DSP_VALUE_RECORDS, &records, nullptr);
    for (int r = 0; records != nullptr && r < count; ++r)
        for (size_t i = 0; i < outputValues.size(); ++i)
            if (outputModules[i] == records[r].module && outputParameters[i] == records[r].id)
            {
                // Records are applied in order, so when one chunk reports an output twice, the
                // later value stays. The search ends at the first entry that matches.
                outputValues[i] = records[r].value;
                break;
            }
    return result;
}

int OldSchoolSynthWrapper::dispatch(int request, void *pointer, uint64_t *value)
{
    // Binding a state is answered here and does not reach the engine; the same request with a null
    // pointer is passed on like any other.
    if (request == DSP_BIND_LUA_STATE && pointer != nullptr)
    {
        auto *L = (lua_State *)pointer;
        // The registry holds a plain pointer to this wrapper, which does not keep it alive.
        lua_pushlightuserdata(L, this);
        lua_setfield(L, LUA_REGISTRYINDEX, OLD_SCHOOL_SYNTH_WRAPPER_INSTANCE);
        openDspControllerLibrary(L);
        return 0;
    }
    return engine != nullptr ? engine->dispatch(request, pointer, value) : 0;
}
