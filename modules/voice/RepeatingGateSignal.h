// "repeating_gate_signal": no inputs; output 1 is a one-sample pulse of 1.0 at the start of every
// processed block, zeros after it. It runs while its time saver holds it idle too, and writes
// only what its output buffer does not already hold.
#pragma once

#include "modular/StandardModule.h"

class RepeatingGateSignal : public StandardModule
{
public:
    static constexpr const char *typeName = "repeating_gate_signal";
    static constexpr int inputCount = 0;
    static constexpr int outputCount = 1;

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void processIdle(int numFrames) override;

private:
    unsigned written = 0; // output samples already holding the pattern
};
