// The graph host that builds its own module tree: a root container that the derived class fills
// (buildContent), with operations to add mono and polyphonic modules from a creator and a
// creation text, connect them, make voices, switch modules on and off, and a queue of modules to
// reset while their time saver sleeps.
#pragma once

#include "modular/Synth.h"
#include "modular/time_saver.h"

#include <map>
#include <stdint.h>
#include <string>
#include <vector>

typedef t_module *(*module_creator)(const char *text);

#define SIMPLE_SYNTH_FIRST_INDEX     600
#define SIMPLE_SYNTH_RESET_CAPACITY  12800
#define SIMPLE_SYNTH_MAX_VOICE_CALLS 256
#define SIMPLE_SYNTH_VOICE_SAVERS    128
#define SIMPLE_SYNTH_MONO_DELAY      4000 // samples; also what a delay of 0 or less becomes
#define SIMPLE_SYNTH_VOICE_DELAY     2000
#define SIMPLE_SYNTH_SAVER_THRESHOLD 0.00001f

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
    // As add, for a module its caller built (one whose creator takes more than a text). The graph
    // takes it; without a graph to take it, it is freed.
    t_module *addBuilt(const char *name, t_module *module, bool selectiveLoad);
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

    // CPU time savers. The forms taking a name use the last module for null, and do nothing when
    // no module is found.
    void timeSaverCheck(const char *name, int output);
    void polyTimeSaverCheck(const char *name, int output);
    void attachTimeSaver(const char *name);
    void attachPolyTimeSaver(const char *name);
    void beginTimeSaver();
    void endTimeSaver() { monoAttach = false; }
    void beginPolyTimeSaver();
    void endPolyTimeSaver() { polyAttach = false; }
    void setTimeSaverDelay(double seconds);
    void setPolyTimeSaverDelay(double seconds);
    void setTimeSaverThreshold(float level) { monoSaver.threshold = level; }
    void setPolyTimeSaverThreshold(float level);
    t_time_saver *monoTimeSaver() { return &monoSaver; }
    t_wake_link *voiceLink() { return &wakeLink; }
    t_time_saver *voiceSaver(int k);

    void setPolyphony(int newCount) { voiceCount = newCount; }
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
    t_module *nameOrLast(const char *name) const;
    void addAnalyzers();

    struct SaverCheck
    {
        t_module *module;
        int32_t output;
    };

    t_module *last = nullptr;
    t_time_saver voiceSavers[SIMPLE_SYNTH_VOICE_SAVERS];
    t_wake_link wakeLink{};
    t_time_saver monoSaver{};
    int32_t voiceCount = 1;
    std::map<std::string, t_module *> nameMap;
    t_module *rootModule = nullptr;
    std::string rootText;
    int32_t nextModuleIndex = 1;
    bool polyAttach = false;
    bool monoAttach = false;
    std::vector<SaverCheck> polyChecks;
    std::vector<SaverCheck> monoChecks;
    bool polyUsed = false;
    bool monoUsed = false;
    std::vector<t_module *> resetQueue;
    uint64_t resetDrops = 0;
    bool started = false;
};

// The module itself when its type is "transport", else null.
t_module *find_transport_module(t_module *module);
