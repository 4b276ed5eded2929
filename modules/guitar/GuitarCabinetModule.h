// "guitar_cabinet": a one-speaker cabinet colour. An inverted copy of the input 2 ms late,
// low-passed at 600 Hz and halved, is added to it (a comb) and the sum runs a 151 Hz high-pass
// pair and four 4300 Hz low-pass sections. AirMix adds four inverted early reflections (7 to
// 10 ms) with weights of each output's own; at AirMix 0 with its gains at rest both outputs are
// the cabinet signal at unity gain.
//   input 1: the signal; outputs 1 and 2: the cabinet signal
#pragma once

#include "modular/StandardModule.h"
#include "modules/dsp/RampedBiquad.h"
#include "modules/guitar/cabinet_delay_ring.h"
#include "parameters/ConstantPowerMixParameter.h"
#include "parameters/EnumParameter.h"

#include <stdint.h>

class GuitarCabinetModule : public StandardModule
{
public:
    static constexpr const char *typeName = "guitar_cabinet";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 2;
    static constexpr int onOffId = 65535;
    static constexpr int airMixId = 1;
    static constexpr int tapCount = 4;

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    void resetSmoothing() override;

    // The four low-pass sections, D1 to D4.
    const RampedBiquad &lowpass(int k) const { return stageD[k]; }

private:
    static constexpr int stageCount = 7;
    RampedBiquad *stages[stageCount] = {&stageA,    &stageB,    &stageC,   &stageD[0],
                                        &stageD[1], &stageD[2], &stageD[3]};

    EnumParameter onOff;
    ConstantPowerMixParameter airMix;
    CabinetDelayRing ring;
    RampedBiquad stageA{}, stageB{}, stageC{}, stageD[4]{};
    uint32_t taps[tapCount] = {};
};
