// "object": the resonator effect in a graph. Inputs 1 and 2 (left, right) run through the embedded
// engine to outputs 1 and 2; "Type" (0 bar, 1 membrane, 2 to 5 plate), "Pitch" (Hz), "Material",
// "Position", "Tone", "Decay" (s) and "Mix" drive its user controls from the next block on.
#pragma once

#include "modular/StandardModule.h"
#include "modules/resonator/NanoObject.h"
#include "parameters/DirectParameter.h"
#include "plugin/engines/NanoDSPSynthWrapper.h"

class Object : public StandardModule
{
public:
    static constexpr const char *typeName = "object";
    static constexpr int inputCount = 2;
    static constexpr int outputCount = 2;
    static const int kParameterCount = 7;

    enum ParameterId
    {
        typeId = 0,
        pitchId = 1,
        materialId = 2,
        positionId = 3,
        toneId = 4,
        decayId = 5,
        mixId = 6,
    };

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    // A graph reset leaves the engine and its tail as they are.
    void resetSmoothing() override {}
    ~Object() override;

    const NanoDSPSynthWrapper<NanoObject> &getWrapper() const { return wrapper; }

private:
    DirectParameter parameters[kParameterCount];
    NanoDSPSynthWrapper<NanoObject> wrapper;
};
