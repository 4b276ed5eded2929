// The engine whose module graph a Lua creation function builds: owns the graph host (LuaSynth)
// and what the graph needs around it (value writer, message queue, MIDI bus, sync port), adds the
// extra module types to its repository, keeps the sub-synth types, and binds the synth-graph
// library into a Lua state (requests 10 and 1001).
#pragma once

#include "modular/QelSyncInputPort.h"
#include "plugin/QelDSPInterface.h"

#include <lua.hpp>

#include <map>
#include <string>

class BufferedGuiQueueWriter;
class CTypeRepository;
class LuaSynth;
class QelSimpleSynthQueue;
struct t_midi_bus;

typedef QelDSPInterface *(*sub_synth_factory)(const char *creationText, lua_State *L,
                                              CTypeRepository *repository);
typedef void (*sub_synth_destroyer)(QelDSPInterface *engine);

// Request 1000: a sub-synth type for the graph scripts' addSubSynth.
struct QelSubSynthType
{
    const char *name;
    sub_synth_factory factory;
    sub_synth_destroyer destroy;
};

#define LUA_SYNTH_INTERFACE_POINTER "LUA_SYNTH_INTERFACE_POINTER"

class LuaSynthInterface : public QelDSPInterface
{
public:
    // Without a repository the interface makes its own: the catalogue and the extra types.
    explicit LuaSynthInterface(CTypeRepository *sharedRepository = nullptr);
    ~LuaSynthInterface() override;
    LuaSynthInterface(const LuaSynthInterface &) = delete;
    LuaSynthInterface &operator=(const LuaSynthInterface &) = delete;

    int setSampleRate(float rate) override;
    void release() override;
    uint64_t parameterCount() override { return 0; }
    float getParameter(uint64_t) override { return 0.0f; }
    void setParameter(uint64_t, float) override {}
    void resume(float rate) override;
    int process(MidiEventList *midiIn, MidiEventList *midiOut, float **inputs, float **outputs,
                int frames, int inputCount, int outputCount, HostTimeInfo *time) override;
    int dispatch(int request, void *pointer, uint64_t *value) override;

    LuaSynth *graph() const { return synth; }
    lua_State *luaState() const { return script; }
    CTypeRepository *typeRepository() const { return repository; }
    BufferedGuiQueueWriter *valueWriter() const { return writer; }
    // Note-table entries lost to full tables (each state counts its own), since setSampleRate
    // made the bus.
    int64_t droppedNotes() const;
    // False, leaving both empty, when no sub-synth type has that name.
    bool findSubSynthType(const char *name, sub_synth_factory &factory,
                          sub_synth_destroyer &destroy) const;

private:
    int loadState(const char *text);
    int saveState(char *buffer, uint64_t *capacity);
    int setParameterMessage(void *pointer);
    int queryParameter(void *pointer);
    int findParameter(void *pointer);
    int sendText(const char *text, uint64_t *length);
    int registerSubSynth(void *pointer);
    void bindState(lua_State *L);
    int bindCreationFunction(lua_State *L);
    // The graph's state runs without its collector; a full pass in the contexts where the audio
    // thread is out of the engine keeps its memory bounded.
    void collectGarbage();

    LuaSynth *synth = nullptr;
    BufferedGuiQueueWriter *writer = nullptr;
    QelSimpleSynthQueue *queue = nullptr;
    t_midi_bus *bus = nullptr;
    QelSyncInputPort syncPort;
    lua_State *script = nullptr;
    CTypeRepository *repository = nullptr;
    bool ownsRepository = false;
    std::map<std::string, sub_synth_factory> subSynthFactories;
    std::map<std::string, sub_synth_destroyer> subSynthDestroyers;
};
