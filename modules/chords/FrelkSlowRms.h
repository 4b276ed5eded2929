// "frelk_slow_rms": a slow level follower (time constant 10 / pi s) of the input's magnitude and
// the highest level it has reached since the last reset. It has no output.
//   input 1: the signal
#pragma once

#include "modular/StandardModule.h"

class FrelkSlowRms : public StandardModule
{
public:
    static constexpr const char *typeName = "frelk_slow_rms";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 0;

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void resetSmoothing() override;

    float level() const { return follower; }
    float heldMaximum() const { return maximum; }

private:
    float follower = 0.0f;
    float maximum = 0.0f;
    float coefficient = 0.0f;         // 0.31415927 / rate
    float coefficientMinusOne = 0.0f; // coefficient - 1
};
