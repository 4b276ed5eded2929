// "DirectModulationMatrixModule": a gain matrix of I inputs and O outputs, both from the creation
// text "<rate> <block size> <I> <O> <name>": output o is the sum of every input i times
// "mod_<i>_to_<o>" (id (i - 1) x O + o - 1), with no ramps. Counts above 128 or below 0 are
// refused.
#pragma once

#include "modular/StandardModule.h"
#include "parameters/DirectParameter.h"

#include <vector>

class DirectModulationMatrixModule : public StandardModule
{
public:
    static constexpr const char *typeName = "DirectModulationMatrixModule";
    static constexpr int inputCount = 0; // setup gives the module its ports
    static constexpr int outputCount = 0;
    static constexpr int maxCount = 128;

    void setup(std::istream &args) override;
    void release() override;
    void process(int numFrames) override;

private:
    std::vector<DirectParameter> gains; // input by input, output by output
    int sources = 0;
    int destinations = 0;
};
