// "stereo_multi_selector": copies stereo pair "choice" (truncated) of N to its outputs, N from the
// creation text "<rate> <block size> <N> <name>"; a choice outside 0 to N - 1 gives silence.
// Inputs 2k + 1, 2k + 2: pair k left, right. Outputs 1, 2: left, right.
#pragma once

#include "modular/StandardModule.h"
#include "parameters/DirectParameter.h"

class StereoMultiSelector : public StandardModule
{
public:
    static constexpr const char *typeName = "stereo_multi_selector";
    static constexpr int maxPairs = 64;

    enum ParameterId
    {
        choiceId = 1,
    };

    // A count outside 1 to 64 gives no inputs, and setup refuses the module.
    void readPortCounts(std::istream &args, unsigned &inputs, unsigned &outputs) override;
    void setup(std::istream &args) override;
    void process(int numFrames) override;

private:
    DirectParameter choice;
};
