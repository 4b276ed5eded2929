// Base class of every class-based module. The object lives in the same allocation as its module
// record, right after it; the record's slots are thunks that call the virtual operations below.
// Accessors reach the record's ports, event lists, parameters and listener, and tolerate a
// missing record and out-of-range port numbers.
#pragma once

#include "modular/ModuleInterface.h"
#include "modular/module.h"
#include "modules/dsp/smooth_var.h"

#include <istream>
#include <stdarg.h>
#include <stdint.h>
#include <string>
#include <vector>

class MidiEventList;
class Parameter;

typedef int (*t_load_state_function)(t_module *m, std::istream &in);
// What a kind 6 message carries in value.p: the listener calls it with owns.module and a value.
typedef void (*t_async_callback)(t_module *record, int64_t value);

class StandardModule : public ModuleInterface
{
public:
    // Virtual operations, in slot order.
    virtual void readPortCounts(std::istream &args, unsigned &inputs, unsigned &outputs);
    virtual void setup(std::istream &args);
    virtual void release();
    virtual void process(int numFrames) = 0;
    virtual void parameterChanged(int id, intptr_t how);
    virtual void stateLoaded();
    virtual void resetSmoothing();
    virtual int acceptsMessage(int kind);
    virtual int handleMessage(int kind, va_list &args);
    virtual void asyncCallback(int64_t a, int32_t b, int64_t value);
    virtual int setData(const void *data, intptr_t length);
    virtual void processIdle(int numFrames);
    // Destroyed through the exact class by the destroy thunk; virtual only so that no subclass
    // can be deleted wrongly through a base pointer.
    virtual ~StandardModule() = default;

    // Called by the creator before setup.
    void bind(t_module *record, int newSampleRate, t_load_state_function defaultLoadState);
    t_module *getOwner() const { return owner; }
    int getSampleRate() const { return sampleRate; }
    t_load_state_function getSavedLoadState() const { return savedLoadState; }
    bool isIdleProcessing() const { return idleProcessing; }
    int getSegmentOffset() const { return segmentOffset; }
    int getSmootherCount() const { return (int)smoothers.size(); }
    // Why setup could not build the module (empty when it could); the creator then gives none.
    const std::string &getSetupRefusal() const { return setupRefusal; }

    void setVersion(int v);
    int moduleVersion() const;
    int loadedVersion() const;
    // Signal buffers of 1-based port n, advanced to the segment being processed.
    float *inputBuffer(int n) const;
    float *outputBuffer(int n) const;
    Parameter *parameterById(int id) const;
    MidiEventList *midiInput(int n) const;
    MidiEventList *midiOutput(int n) const;
    bool isInputConnected(int n) const;
    bool isOutputConnected(int n) const;
    void setInputEventPort(int n);
    void setOutputEventPort(int n);
    void setAllPortsEventPorts();

    // Registers the parameter with the record and collects its smoothers for resetSmoothing.
    void addParameter(Parameter *parameter, int flags);
    // Advances every collected smoother one step, for modules whose ramps count control steps.
    void stepSmoothers();
    // True when no collected smoother has steps left, so a block can use constant values.
    bool smoothersAtRest() const;
    void enableIdleProcessing(bool on);

    void sendIntToListener(int id, int32_t value);
    void sendFloatToListener(int id, float value);
    void notifyParameter(Parameter *parameter);
    void notifyAllParameters();

    // Posts a kind 6 message to the listener; only for a module that is part of a graph.
    void requestAsyncCallback(int64_t a, int32_t b);
    // The block entry: the block goes to process (or processIdle from the idle slot), cut into
    // segments at every crossing of 0.5 on the trigger input when there is one.
    void processSplit(int numFrames, bool fromProcess);

protected:
    void refuseSetup(const std::string &reason) { setupRefusal = reason; }

    t_module *owner = nullptr;
    int64_t pendingAsyncA = 0;
    int32_t pendingAsyncB = 0;
    int sampleRate = 44100;
    std::vector<t_smooth_var *> smoothers;
    t_load_state_function savedLoadState = nullptr;
    bool idleProcessing = false;
    int64_t triggerInput = 0; // 1-based input whose crossings split the block; 0 for none
    int32_t segmentOffset = 0;
    std::string setupRefusal;

private:
    void runSegment(int length, bool fromProcess);
    static void asyncTrampoline(t_module *record, int64_t value);
};

// The object that follows a class-based module's record in its allocation.
inline StandardModule *standard_module_of(t_module *m)
{
    return reinterpret_cast<StandardModule *>(reinterpret_cast<char *>(m) + sizeof(t_module));
}

// The process_idle slot of every class-based module that enables idle processing.
void standard_module_process_idle(t_module *m, int n);
