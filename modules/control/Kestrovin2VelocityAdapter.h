// "kestrovin_2_velocity_adapter": output 1 = 2 x input 1 - 1, a 0 to 1 velocity as -1 to +1.
#pragma once

#include "modular/StandardModule.h"

class Kestrovin2VelocityAdapter : public StandardModule
{
public:
    static constexpr const char *typeName = "kestrovin_2_velocity_adapter";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 1;

    void process(int numFrames) override;
};
