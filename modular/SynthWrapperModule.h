// A graph host embedded in one module: the subclass builds the graph (setEmbeddedGraph) and the
// module renders it block by block, either into the output pair its own graph hands over (setup
// message audio_out, advanced through the chunk) or between its own ports. The embedded graph's
// modules report to this module, which keeps none of their values.
#pragma once

#include "modular/NoOpSynthQueue.h"
#include "modular/QelGuiQueueWriter.h"
#include "modular/StandardModule.h"
#include "modular/setup_messages.h"

#include <vector>

class AudioInSource;
class Parameter;
class Synth;

class SynthWrapperModule : public StandardModule, public QelGuiQueueWriter
{
public:
    void release() override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    void resetSmoothing() override;
    int acceptsMessage(int kind) override;
    int handleMessage(int kind, va_list &args) override;
    // A parameter of the module's own list changed; loaded tells a change not made by message.
    virtual void onOwnParameterChanged(int id, Parameter *parameter, bool loaded);
    void write(const t_message &message) override;

    Synth *getEmbeddedGraph() const { return graph; }
    bool usesOwnPorts() const { return ownPorts; }

protected:
    // Not owned: the subclass tears its graph down.
    void setEmbeddedGraph(Synth *newGraph) { graph = newGraph; }
    // Ports 1-based, 0 for none; a missing right input reads the left one.
    void useOwnPorts(int leftIn, int rightIn, int leftOut, int rightOut);
    // Registered with the module and deleted by release.
    void addOwnParameter(Parameter *parameter, int flags);
    QelSynthQueue *embeddedQueue() { return &queue; }

private:
    Synth *graph = nullptr;
    bool ownPorts = false;
    int leftInput = 0, rightInput = 0, leftOutput = 0, rightOutput = 0;
    t_midi_bus *bus = nullptr;
    AudioInSource *source = nullptr;
    t_output_pair outputs{nullptr, nullptr}; // advanced by each rendered block
    NoOpSynthQueue queue;
    std::vector<Parameter *> ownParameters;
};
