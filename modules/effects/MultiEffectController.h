// "module_reorderer": runs up to five registered effect slots as one chain in the order its
// "topology" sets (five octal digits, slot number + 1 each, lowest digit first). Inputs 1-2 are
// the chain's input, inputs 3+2k and 4+2k slot k's output; outputs 1-2 the chain's output.
#pragma once

#include "modular/StandardModule.h"
#include "parameters/DirectParameter.h"

#include <vector>

class MultiEffectController : public StandardModule
{
public:
    static constexpr const char *typeName = "module_reorderer";
    static constexpr int inputCount = 12;
    static constexpr int outputCount = 4;
    static constexpr int slotCount = 5;
    static constexpr float defaultTopology = 22737.0f; // octal 54321: slots 0 to 4 in turn

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    void resetSmoothing() override;
    int acceptsMessage(int kind) override;
    int handleMessage(int kind, va_list &args) override;
    int setData(const void *data, intptr_t length) override;

    // The slot number at each chain position; false for a topology that is not a valid order.
    static bool decodeTopology(float value, int order[slotCount]);
    const int *currentOrder() const { return order; }
    int registeredCount() const { return (int)chain.size(); }

private:
    struct ChainEntry
    {
        t_module *module;  // the graph's
        float **leftInput; // its input 1 and 2 entries in its signal table
        float **rightInput;
    };

    void rewire();

    DirectParameter topology;
    float lastTopology = -1.0f; // what the order was derived from; -1 derives it anew
    int order[slotCount] = {0, 1, 2, 3, 4};
    std::vector<ChainEntry> chain;
    bool graphComplete = false; // "synth_created" seen: registration is closed
    bool running = false;       // a slot that leads back here must not run the chain again
};
