// The sound engine as the plug-in core drives it: sample rate, suspend (release) and resume,
// parameter counts and values, output values, one chunk of audio with MIDI in and out, and
// numbered requests for everything else. Operations a class does not override keep the answers
// below (no parameters, no outputs, 0.0 for every value).
#pragma once

#include <stdint.h>

class MidiEventList;
struct HostTimeInfo;

// The numbered requests of dispatch (pointer argument, value argument).
enum
{
    DSP_LOAD_STATE = 0,                // state text (NUL-terminated)
    DSP_SAVE_STATE = 1,                // buffer for the text, capacity in bytes
    DSP_SET_PARAMETER = 2,             // t_message
    DSP_QUERY_PARAMETER = 3,           // t_message, filled with the answer
    DSP_RESET = 4,                     //
    DSP_FIND_MODULE = 5,               // module path text
    DSP_FIND_PARAMETER = 6,            // QelDSPParameterName
    DSP_VALUE_RECORDS = 9,             // place for a pointer to the last chunk's value records
    DSP_BIND_LUA_STATE = 10,           // lua_State, or none
    DSP_REGISTER_SUB_SYNTH = 1000,     // QelSubSynthType
    DSP_BIND_CREATION_FUNCTION = 1001, // lua_State with the creation function on top
    DSP_SEND_TEXT = 1002               // "<module path>\n<payload>", length in bytes
};

// Request 6: a module by index and one of its parameters by name.
struct QelDSPParameterName
{
    int32_t module;
    const char *name;
};

class QelDSPInterface
{
public:
    virtual ~QelDSPInterface() = default;
    virtual int setSampleRate(float rate);
    virtual void release() {}
    virtual uint64_t parameterCount();
    virtual uint64_t exportedParameterCount();
    virtual float getParameter(uint64_t index);
    virtual void setParameter(uint64_t, float) {}
    virtual uint64_t outputParameterCount();
    virtual float getOutputParameter(uint64_t index);
    virtual void resume(float) {}
    // One chunk of at most 512 frames; inputs may be null.
    virtual int process(MidiEventList *midiIn, MidiEventList *midiOut, float **inputs,
                        float **outputs, int frames, int inputCount, int outputCount,
                        HostTimeInfo *time) = 0;
    virtual int dispatch(int request, void *pointer, uint64_t *value) = 0;

    // Whether a script may send the request with a text of its own as the pointer: only the
    // requests that read a NUL-terminated or length-bounded text and write nothing through it.
    // The others carry typed records, function pointers or Lua states, or write into the
    // pointer, so a script's text there would be taken for memory it is not.
    static bool acceptsScriptText(int request);
};
