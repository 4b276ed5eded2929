// "rm6_param_modulation_matrix": two sources, each following a MIDI controller or the channel
// pressure on input 1, sent through four slots (destination number, amount) to the destinations
// bound to the matrix: value x amount x the destination's scale, not clamped. The creation text
// "<rate> <block size> <C> <name>" gives the number of destination choices C (destination
// numbers 0, none, to C - 1). Input 1: MIDI; no outputs.
#pragma once

#include "modular/StandardModule.h"
#include "modules/voice/ModulationDestinations.h"
#include "parameters/DirectParameter.h"

class RM6ParamModulationMatrix : public StandardModule
{
public:
    static constexpr const char *typeName = "rm6_param_modulation_matrix";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 0;
    static constexpr int sourceCount = 2;
    static constexpr int slotCount = 4;

    enum ParameterId
    {
        source1Id = 0,
        dest1Id = 1,   // to 4
        amount1Id = 5, // to 8
        source2Id = 9,
        s2Dest1Id = 10,   // to 13
        s2Amount1Id = 14, // to 17
        value1OutputId = 18,
        value2OutputId = 19,
        active1Id = 20,
        active2Id = 21,
    };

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
        DirectParameter valueOutput;
        DirectParameter active;
    };

    void contribute(const Source &s, float value);
    void recomputeAll();
    void heldFromSelection(int d);

    Source sources[sourceCount];
    ModulationDestinations destinations;
    float heldValue[sourceCount] = {};
};
