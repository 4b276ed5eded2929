// "frelk2_low_cut": a steep low cut of four identical high-pass sections (Q 0.82) in series at
// "low_cut" Hz. A live change glides over 30 samples; registration and a state load jump and clear
// the sections' memory.
//   input 1: the signal; output 1: the signal without its lows
#pragma once

#include "modular/StandardModule.h"
#include "modules/dsp/RampedBiquad.h"
#include "parameters/FiniteDirectParameter.h"

class Frelk2LowCut : public StandardModule
{
public:
    static constexpr const char *typeName = "frelk2_low_cut";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 1;
    static constexpr int lowCutId = 1;
    static constexpr int stageCount = 4;

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;

    const RampedBiquad &stage(int k) const { return stages[k]; }

private:
    FiniteDirectParameter lowCut;
    RampedBiquad stages[stageCount] = {};
};
