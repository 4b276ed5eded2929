// "param_modulation_matrix": four sources, each following a MIDI controller or the channel
// pressure on input 1 plus a knob and a master knob, sent through four slots (destination number,
// amount) to the destinations bound to the matrix, each slot's contribution clamped to -1..1 and
// scaled by its destination. The creation text "<rate> <block size> <C> <name>" gives the number
// of destination choices C (destination numbers 0, none, to C - 1). Input 1: MIDI; no outputs.
#pragma once

#include "modular/StandardModule.h"
#include "modules/voice/ModulationDestinations.h"
#include "parameters/DirectParameter.h"

class ParamModulationMatrix : public StandardModule
{
public:
    static constexpr const char *typeName = "param_modulation_matrix";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 0;
    static constexpr int sourceCount = 4;
    static constexpr int slotCount = 4;

    // Ids of source d (1-based) and slot k (1-based).
    static int selectionId(int d) { return d - 1; }
    static int destinationId(int d, int k) { return 4 * d + k - 1; }
    static int amountId(int d, int k) { return 4 * d + 16 + k - 1; }
    static int valueOutputId(int d) { return 35 + d; }
    static int activeId(int d) { return 39 + d; }
    static int knobId(int d) { return 43 + d; }
    static int masterKnobId(int d) { return 47 + d; }
    static int combinedOutputId(int d) { return 51 + d; }

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    void resetSmoothing() override;
    int acceptsMessage(int kind) override;
    int handleMessage(int kind, va_list &args) override;

    const ModulationDestinations &getDestinations() const { return destinations; }

private:
    struct Source
    {
        DirectParameter selection;
        DirectParameter destination[slotCount];
        DirectParameter amount[slotCount];
        DirectParameter active;
        DirectParameter knob;
        DirectParameter masterKnob;
        DirectParameter valueOutput;
        DirectParameter combinedOutput;
    };

    // Each slot of the source adds clamp(amount x level) x scale to its destination.
    void contribute(const Source &s, float level);
    void recomputeAll();

    Source sources[sourceCount];
    ModulationDestinations destinations;
    float heldValue[sourceCount] = {};
};
