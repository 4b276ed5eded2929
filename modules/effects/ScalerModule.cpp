#include "modules/effects/ScalerModule.h"

// Without both numbers the stream fails and the adapter gives no module.
void ScalerModule::setup(std::istream &args)
{
    args >> offset >> scale;
}

void ScalerModule::process(int numFrames)
{
    const float *in = inputBuffer(1);
    float *out = outputBuffer(1);
    if (in == nullptr || out == nullptr)
        return;
    const float o = offset, s = scale;
    for (int i = 0; i < numFrames; ++i)
        out[i] = (in[i] + o) * s;
}
