// "smooth_stereo_selector": plays stereo pair "Selector" (0 to 9; any other value silences every
// pair), fading the old pair out and the new one in over 10 ms. Inputs 2k + 1, 2k + 2: pair k
// left, right. Outputs 1, 2: left, right.
#pragma once

#include "modular/StandardModule.h"
#include "modules/dsp/smooth_var.h"
#include "parameters/DirectParameter.h"

class SmoothStereoSelector : public StandardModule
{
public:
    static constexpr const char *typeName = "smooth_stereo_selector";
    static constexpr int pairCount = 10;
    static constexpr int inputCount = 2 * pairCount;
    static constexpr int outputCount = 2;

    enum ParameterId
    {
        selectorId = 1,
    };

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    void resetSmoothing() override;

private:
    t_smooth_var fades[pairCount]{};
    DirectParameter selector;
};
