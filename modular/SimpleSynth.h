// The graph host that builds its own module tree: a root container that the derived class fills
// (buildContent), with operations to add mono and polyphonic modules from a creator and a
// creation text, connect them, make voices, switch modules on and off, and a queue of modules to
// reset while their time saver sleeps.
#pragma once

#include "modular/Synth.h"

#include <map>
#include <stdint.h>
#include <string>
#include <vector>

typedef t_module *(*module_creator)(const char *text);

#define SIMPLE_SYNTH_FIRST_INDEX     600
#define SIMPLE_SYNTH_RESET_CAPACITY  12800
#define SIMPLE_SYNTH_MAX_VOICE_CALLS 256

class SimpleSynth : public Synth
{
public:
    explicit SimpleSynth(const char *newRootName);

    void teardown() override;
    void beginBlock(t_midi_bus *bus, t_output_pair *outputs, int n) override;
    void reset() override;
    void setParameterFloat(int index, int id, float value) override;
    void setParameterInt(int index, int id, int32_t value) override;
    void setParameterAlt(int index, int id, float value) override;
    bool createGraph() override;
    virtual bool hasContent() { return true; }
    virtual bool buildContent() = 0;

    // A null name stands as "anonymous"; a null argument text writes no arguments.
    t_module *add(const char *name, module_creator creator, bool selectiveLoad,
                  const char *arguments);
    t_module *addPoly(const char *name, module_creator creator, bool selectiveLoad,
                      const char *arguments);
    // As addPoly; voice k (the master is voice 0) goes to slots[k].
    t_module *addPolyInto(t_module **slots, const char *name, module_creator creator,
                          bool selectiveLoad, const char *arguments);
    void connect(const char *source, int n, const char *destination, int m, bool forceMono);
    void connectToLast(const char *source, int n, int m);
    void connectModules(t_module *source, int n, t_module *destination, int m, bool forceMono);
    void connectMonoToPoly(const char *source, int n, int step, const char *destination, int m);
    void connectPolyToMono(const char *source, int n, const char *destination, int m, int step);
    void enslave(const char *master, const char *voice);
    void freeSlaves(const char *name);
    void setProcessable(t_module *module, bool on);
    // handle_message of the kind with the argument to the module (the last module when null),
    // then to each of its voices.
    void sendMessageToVoices(t_module *module, int kind, void *argument);

    void setPolyphony(int voices) { voiceCount = voices; }
    int polyphony() const { return voiceCount; }
    t_module *lastModule() const { return last; }
    // The module last added under that exact name; null when none.
    t_module *findModule(const char *name) const;
    t_module *root() const { return rootModule; }
    const std::string &rootName() const { return rootText; }
    // Queued for a reset and dropped because the queue was full.
    uint64_t resetQueueDrops() const { return resetDrops; }
    size_t resetQueueLength() const { return resetQueue.size(); }
    bool blockStarted() const { return started; }

protected:
    // The first direct child of the root with exactly that instance name.
    t_module *findChild(const char *name) const;

private:
    void queueReset(int index);
    void queueResetModule(t_module *m);
    void forgetGraph();

    t_module *last = nullptr;
    int32_t voiceCount = 1;
    std::map<std::string, t_module *> nameMap;
    t_module *rootModule = nullptr;
    std::string rootText;
    int32_t nextModuleIndex = 1;
    std::vector<t_module *> resetQueue;
    uint64_t resetDrops = 0;
    bool started = false;
};

// The module itself when its type is "transport", else null.
t_module *find_transport_module(t_module *module);
