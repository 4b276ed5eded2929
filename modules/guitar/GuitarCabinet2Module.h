// "guitar_cabinet_2": the cabinet with an open or closed back. Open adds the inverted input
// 1.06 ms late, low-passed at 887 Hz and halved (a comb); Closed leaves it out. The sum runs a
// 96 Hz high-pass, a +12 dB shelf at 6401 Hz and a 3500 Hz one-pole and second-order low-pass.
//   input 1: the signal; output 1: the cabinet signal
#pragma once

#include "modular/StandardModule.h"
#include "modules/dsp/RampedBiquad.h"
#include "modules/guitar/cabinet_delay_ring.h"
#include "parameters/EnumParameter.h"

class GuitarCabinet2Module : public StandardModule
{
public:
    static constexpr const char *typeName = "guitar_cabinet_2";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 1;
    static constexpr int onOffId = 65535;
    static constexpr int openClosedId = 1;

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    void resetSmoothing() override;

    const RampedBiquad &shelf() const { return stageE; }

private:
    static constexpr int stageCount = 5;
    RampedBiquad *stages[stageCount] = {&stageA, &stageC, &stageE, &stageF, &stageG};

    EnumParameter onOff;
    EnumParameter openClosed;
    CabinetDelayRing ring;
    RampedBiquad stageA{}, stageC{}, stageE{}, stageF{}, stageG{};
};
