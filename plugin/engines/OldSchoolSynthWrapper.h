// The engine with a flat list of indexed parameters over a Lua-built graph: the graph's Lua
// module multiParameterConverter maps each flat index onto module parameters, and required
// outputs (module, parameter) collect the values the graph reports after each chunk.
#pragma once

#include "plugin/QelDSPInterface.h"
#include "plugin/SetParametersExtension.h"
#include "plugin/engines/NopSynth.h"

#include <lua.hpp>

#include <stdint.h>
#include <string>
#include <vector>

class LuaSynthInterface;

// Registry key of the wrapper in the controller's state (request 10).
#define OLD_SCHOOL_SYNTH_WRAPPER_INSTANCE "OldSchoolSynthWrapperInstance"

class OldSchoolSynthWrapper : public QelDSPInterface, public SetParametersExtension
{
public:
    // Builds the graph at 44,100 Hz, binds the parameter functions and reads the required
    // outputs. Neither the interface nor the state become the wrapper's.
    OldSchoolSynthWrapper(LuaSynthInterface *newInterface, lua_State *newState,
                          const char *newName);
    ~OldSchoolSynthWrapper() override;
    OldSchoolSynthWrapper(const OldSchoolSynthWrapper &) = delete;
    OldSchoolSynthWrapper &operator=(const OldSchoolSynthWrapper &) = delete;

    int setSampleRate(float rate) override;
    void release() override;
    uint64_t parameterCount() override;
    uint64_t exportedParameterCount() override;
    float getParameter(uint64_t index) override;
    void setParameter(uint64_t index, float value) override;
    uint64_t outputParameterCount() override { return outputValues.size(); }
    float getOutputParameter(uint64_t index) override;
    void resume(float rate) override;
    int process(MidiEventList *midiIn, MidiEventList *midiOut, float **inputs, float **outputs,
                int frames, int inputCount, int outputCount, HostTimeInfo *time) override;
    int dispatch(int request, void *pointer, uint64_t *value) override;
    void setParameterRange(uint64_t start, uint64_t count, QelParameterControllerInterface *source,
                           std::atomic<float> *values) override;
    void setChangedParameters(uint64_t start, uint64_t count, std::atomic<float> *values,
                              std::atomic<uint8_t> *changed) override;

    LuaSynthInterface *synthInterface() const { return engine; }
    lua_State *luaState() const { return script; }
    const std::string &name() const { return engineName; }
    float sampleRate() const { return rate; }
    // The required output i as resolved at construction: module index and parameter id.
    int32_t outputModule(uint64_t i) const
    {
        return i < outputModules.size() ? outputModules[i] : 0;
    }
    int32_t outputParameter(uint64_t i) const
    {
        return i < outputParameters.size() ? outputParameters[i] : 0;
    }

private:
    void bindParameterCallbacks();
    void readRequiredOutputs();
    // Pushes the converter's function when it is one; false, stack unchanged, otherwise.
    bool converterFunction(const char *name);
    // The converter's count query: a finite, non-negative number below 2^32, else 0.
    uint64_t countQuery(const char *name);
    void setConverted(uint64_t index, float value);

    LuaSynthInterface *engine = nullptr;
    lua_State *script = nullptr;
    float rate = 44100.0f;
    std::vector<float> outputValues;
    std::vector<int32_t> outputModules;
    std::vector<int32_t> outputParameters;
    std::string engineName;
    NopSynth silence; // renders when there is no interface
};
