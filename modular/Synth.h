// The base of every module-graph host: owns the graph's processing order, controller map, signal
// pool and capability lists; sets the graph up, renders it in sub-blocks of at most 512 frames,
// routes parameter messages by module index, loads and saves module state by index, resets the
// graph and runs MIDI learn over the controller map. Building the tree is left to SimpleSynth.
#pragma once

#include "modular/message.h"
#include "modular/module.h"

#include <iosfwd>
#include <stdint.h>
#include <string>

struct controller_map;
struct t_midi_bus;
struct t_signal_pool;
struct t_output_pair;
class AudioInSource;
class CSyncInputPort;
class QelGuiQueueWriter;
class QelSynthQueue;

#define SYNTH_SUB_BLOCK     512
#define SYNTH_TEXT_RESERVED 16384

// The module at the end of a list of instance names below the root; the root's own name may
// lead the list. Null when a name is missing or the last module found is a container.
t_module *module_find_by_path(const char *const *names, int count, t_module *root);

class Synth
{
public:
    Synth() = default;
    // Frees nothing of the graph: owners call teardown first.
    virtual ~Synth() = default;
    Synth(const Synth &) = delete;
    Synth &operator=(const Synth &) = delete;

    virtual bool setup(void *context, void *context2, QelGuiQueueWriter *newListener,
                       QelSynthQueue *newQueue, int newSampleRate, t_midi_bus *bus,
                       CSyncInputPort *sync, int spare, int flag);
    virtual void teardown();
    virtual int render(t_midi_bus *bus, t_output_pair *outputs, int n, AudioInSource *input);
    virtual void beginBlock(t_midi_bus *bus, t_output_pair *outputs, int n);
    virtual void afterRender(t_midi_bus *bus, t_output_pair *outputs, int n);
    virtual void beginSubBlock(t_midi_bus *bus, t_output_pair *outputs, int n);
    virtual void endSubBlock(t_midi_bus *bus, t_output_pair *outputs, int n);
    virtual void reloadSkeleton();
    virtual t_module *moduleByIndex(int index);
    virtual int loadModule(int index, std::istream &in, bool resetAfter);
    virtual int saveModule(int index, std::ostream &out);
    virtual int loadModulePart(int index, std::istream &in, int kind);
    virtual int saveModulePart(int index, std::ostream &out, int kind);
    virtual void reset();
    virtual void reservedSlot1() {}
    virtual void endBlock(t_midi_bus *bus);
    virtual void learnSetMinimum();
    virtual void learnSetMaximum();
    virtual bool learnQuery();
    virtual t_module *learnedModule();
    virtual int learnedParameter() { return learnedParameterId; }
    virtual float parameterValue(int index, int id);
    virtual void setParameterFloat(int index, int id, float value);
    virtual void setParameterInt(int index, int id, int32_t value);
    virtual void setParameterAlt(int index, int id, float value);
    virtual void setParameterText(int index, int id, const char *text);
    virtual void reservedSlot2() {}
    virtual bool createGraph() = 0;
    // True when the host processed the sub-block itself and the module pass is skipped.
    virtual bool processSubBlock(int) { return false; }

    // The module at the end of a path of instance names from the root; null for a container.
    t_module *findModuleByPath(const char *path);
    // host_sync with the resource to every module that accepts it.
    void broadcastGraphResource(CSyncInputPort *resource);
    // The pre-order list of m, its subtree and its later siblings, followed by tail; null when a
    // node cannot be allocated (whatever was built is freed, tail is kept).
    static t_module_node *buildProcessingOrder(t_module *m, t_module_node *tail);

    // MIDI learn targets. Both subscribe bus channels 0 to 15 until the block end that assigns
    // the next moving controller to (module index, parameter id), or that removes every
    // assignment of the learned parameter.
    void beginLearn(t_midi_bus *bus, int moduleIndex, int parameterId);
    void beginUnlearn(t_midi_bus *bus);

    int sampleRate() const { return rate; }
    int subBlockLength() const { return subBlock; }
    bool echoing() const { return echo; }
    bool controllerDispatchEnabled() const { return dispatchEnabled; }
    void setControllerDispatchEnabled(bool on) { dispatchEnabled = on; }
    bool timeSaversOn() const { return timeSaversActive; }
    const t_module_node *processingOrder() const { return order; }
    controller_map *controllerMap() const { return map; }
    t_signal_pool *signalPool() const { return pool; }
    QelGuiQueueWriter *listener() const { return valueListener; }

protected:
    void setTimeSaversOn(bool on) { timeSaversActive = on; }
    // Every module in processing order.
    void setOrder(t_module_node *list) { order = list; }
    bool protectFlagsOn() const { return protectOn; }

private:
    void sendNumeric(int index, int id, int kind, t_message_value value);
    bool applyController(int state, int controller, int value);
    void processModules(int k);
    bool fillCapabilityLists(t_midi_bus *bus, CSyncInputPort *sync);

    bool echo = false;
    bool learnAssignPending = false;
    bool learnRemovePending = false;
    int32_t learnedModuleIndex = 0;
    int32_t learnedParameterId = 0;
    int32_t rate = 44100;
    int32_t subBlock = 1024;
    bool dispatchEnabled = true;
    t_module_node *order = nullptr;
    QelGuiQueueWriter *valueListener = nullptr;
    QelSynthQueue *queue = nullptr;
    controller_map *map = nullptr;
    t_module_node *midiModules = nullptr;
    t_module_node *outputModules = nullptr;
    t_module_node *inputModules = nullptr;
    t_signal_pool *pool = nullptr;
    void *contexts[2] = {nullptr, nullptr};
    int32_t setupFlag = 0;
    bool protectOn = true;
    t_message textMessage{};
    std::string *textBuffer = nullptr;
    bool timeSaversActive = false;
};
