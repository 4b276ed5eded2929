// "magic_eq": a one-knob tone control for a mono signal. One gain in whole dB drives a low shelf
// at 125 Hz (boost or cut) and a high shelf at 3200 Hz (boost only), first- or second-order.
// Changes are designed at the start of the next block: the last change before it decides
// whether the design glides over 30 samples (a gain message) or settles (an order message, a
// state load, set-up).
//   input 1: the signal; output 1: the equalised signal
#pragma once

#include "modular/StandardModule.h"
#include "modules/dsp/RampedBiquad.h"
#include "modules/effects/FiniteStateParameter.h"
#include "parameters/EnumParameter.h"
#include "parameters/LinearIntParameter.h"

class MagicEq : public StandardModule
{
public:
    static constexpr const char *typeName = "magic_eq";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 1;

    enum ParameterId
    {
        dbGainId = 1,
        orderId = 2,
        onOffId = 65535
    };

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;

private:
    void design();

    FiniteStateParameter<EnumParameter> onOff;
    FiniteStateParameter<LinearIntParameter> dbGain;
    FiniteStateParameter<EnumParameter> order;
    bool designPending = false;
    bool settle = false;
    RampedBiquad lowShelf;  // 125 Hz
    RampedBiquad highShelf; // 3200 Hz
};
