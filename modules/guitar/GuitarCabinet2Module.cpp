#include "modules/guitar/GuitarCabinet2Module.h"

#include "modules/guitar/cabinet_stages.h"
#include "modules/guitar/guitar_filter_designs.h"

#include <math.h>
#include <string.h>

namespace
{
// The high shelf with A = 2. Its corner is held to 0.9 pi as the other second-order stages' are:
// at rates below about 12.8 kHz it would lie beyond half the rate, where the design has a pole
// outside the unit circle and the output grows until it is no number.
void set_shelf(RampedBiquad &stage, float c, float f)
{
    const float w = fminf(c / stage.sampleRate, 2.8274333f);
    const float cs = cosf(w), beta = f * sinf(w);
    stage.setTargets(2.0f * (3.0f + cs + beta), -4.0f * (1.0f + 3.0f * cs),
                     2.0f * (3.0f + cs - beta), 3.0f - cs + beta, 2.0f * (1.0f - 3.0f * cs),
                     3.0f - cs - beta);
}
} // namespace

void GuitarCabinet2Module::setup(std::istream &)
{
    const float fs = (float)sampleRate;
    if (!cabinet_stages::start(ring, stages, stageCount, fs, 0.00106f))
    {
        refuseSetup("out of memory");
        return;
    }
    guitar_filter::setOnePoleLowpass(stageA, 5573.1855f);
    guitar_filter::setHighpass2(stageC, 603.1858f, 0.35971224f);
    set_shelf(stageE, 40218.67f, 2.000302f);
    guitar_filter::setOnePoleLowpass(stageF, 21991.148f);
    guitar_filter::setLowpass2(stageG, 21991.148f, 0.65995455f);
    cabinet_stages::snap(stages, stageCount);

    onOff.init(onOffId, 1, "OnOff", "Off", "On");
    openClosed.init(openClosedId, 1, "OpenClosed", "Closed", "Open");
    addParameter(&onOff, 0);
    addParameter(&openClosed, 0);
}

void GuitarCabinet2Module::process(int numFrames)
{
    const float *in = inputBuffer(1);
    float *out = outputBuffer(1);
    if (in == nullptr || out == nullptr || numFrames <= 0)
        return;
    if (onOff.getMidiValue() == 0)
    {
        memmove(out, in, (size_t)numFrames * sizeof(float));
        return;
    }
    const float g = openClosed.getMidiValue() == 1 ? 0.5f : 0.0f;
    for (int i = 0; i < numFrames; ++i)
    {
        const float x = in[i];
        const float a = stageA.tickFirstOrder(ring.exchange(-x));
        out[i] = stageG.tick(stageF.tick(stageE.tick(stageC.tick(g * a + x))));
    }
}

void GuitarCabinet2Module::parameterChanged(int, intptr_t) {}

void GuitarCabinet2Module::resetSmoothing()
{
    cabinet_stages::silence(ring, stages, stageCount);
}
