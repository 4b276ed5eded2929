// A LuaSynthInterface over a test repository (test_node, test_group and a "probe" type that
// records the setup messages it is sent) whose creation function comes from a graph script.
#pragma once

#include "modular/CTypeRepository.h"
#include "modular/message.h"
#include "plugin/graph/LuaSynth.h"
#include "plugin/graph/LuaSynthInterface.h"
#include "tests/support/test_graph_modules.h"

#include <lua.hpp>

#include <string>
#include <vector>

// What the probe modules last received, across all probes.
struct ScriptProbeLog
{
    int kind = -1;
    std::string module; // receiving instance name
    std::string text;   // kinds 18 and 19
    void *pointer = nullptr;
    t_module *target = nullptr;
    int id = 0;
    double value = 0.0;
    std::vector<std::string> modules; // kinds 21 to 24: instance names in order
    std::vector<int> ids;
    std::vector<float> ranges;
    float inLeft = 0.0f, inRight = 0.0f; // audio_probe: the first frame of the chunk's input
    int answer = 1;                      // what the probes answer
    int messages = 0;
};

inline ScriptProbeLog probeLog;

t_module *create_probe(const char *text);
// Takes the graph's audio input (kind 2) and reads its first stereo frame into the log.
t_module *create_audio_probe(const char *text);

class LuaSynthFixture
{
public:
    // The script's chunk returns the creation function.
    explicit LuaSynthFixture(const char *script);
    ~LuaSynthFixture();

    LuaSynth *graph() const { return engine->graph(); }
    // Runs Lua code in the graph's state; "" or the error message.
    std::string run(const std::string &code);
    int childCount() const;
    std::string saveState();

    lua_State *L = nullptr;
    CTypeRepository repository;
    LuaSynthInterface *engine = nullptr;
};
