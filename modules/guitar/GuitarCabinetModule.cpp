/*
 * Feeds one delay ring with the inverted input and reads it at five ages: the oldest-written comb
 * copy through exchange, and four reflections through the taps. The comb sum passes the filters
 * and reaches both outputs, where AirMix brings in the reflections. setup must succeed before
 * process, as it starts the ring and places the taps.
 */
#include "modules/guitar/GuitarCabinetModule.h"

#include "modules/guitar/cabinet_stages.h"
#include "modules/guitar/guitar_filter_designs.h"

#include <string.h>

namespace
{
const float tapTimes[GuitarCabinetModule::tapCount] = {0.007f, 0.008f, 0.009f, 0.010f};
// The first output favours the 7 and 9 ms reflections, the second those at 8 and 10 ms, which sets
// the two apart.
const float firstWeights[GuitarCabinetModule::tapCount] = {0.9058469f, 0.7501478f, 0.9313345f,
                                                           0.6578631f};
const float secondWeights[GuitarCabinetModule::tapCount] = {0.7861011f, 0.92657757f, 0.7406791f,
                                                            0.9634084f};
} // namespace

void GuitarCabinetModule::setup(std::istream &)
{
    const float fs = (float)sampleRate;
    if (!cabinet_stages::start(ring, stages, stageCount, fs, 0.002f))
    {
        refuseSetup("out of memory");
        return;
    }
    // A tap starts its delay behind index 0, wrapped into the ring: at 48 kHz, 8 ms is 384
    // samples, and 0 - 384 under the mask counts 384 back from the ring's end.
    for (int k = 0; k < tapCount; ++k)
        taps[k] = (0u - (uint32_t)(tapTimes[k] * fs)) & CabinetDelayRing::mask;
    guitar_filter::setOnePoleLowpass(stageA, 3769.9114f);
    guitar_filter::setFirstOrderHighpass(stageB, 474.3805f);
    guitar_filter::setHighpass2(stageC, 948.761f, 0.337984f);
    for (RampedBiquad &stage : stageD)
        guitar_filter::setLowpass2(stage, 27017.697f, 0.44251f);
    cabinet_stages::snap(stages, stageCount);

    onOff.init(onOffId, 1, "OnOff", "Off", "On");
    airMix.init(airMixId, 0.0f, 1.0f, sampleRate / 1000, "AirMix");
    addParameter(&onOff, 0);
    addParameter(&airMix, 0);
}

void GuitarCabinetModule::process(int numFrames)
{
    const float *in = inputBuffer(1);
    float *out1 = outputBuffer(1), *out2 = outputBuffer(2);
    if (in == nullptr || out1 == nullptr || out2 == nullptr || numFrames <= 0)
        return;
    // Switched off, neither the ring nor the taps move, so their spacing still holds when
    // processing resumes.
    if (onOff.getMidiValue() == 0)
    {
        memmove(out1, in, (size_t)numFrames * sizeof(float));
        memmove(out2, in, (size_t)numFrames * sizeof(float));
        return;
    }
    // Checked once per block. Both gains must have landed as well, or a fade-out of the
    // reflections would be cut short.
    const t_smooth_var &dry = airMix.getFirstGain(), &wet = airMix.getSecondGain();
    const bool airIdle =
        airMix.getValue() == 0.0f && dry.target == dry.current && wet.target == wet.current;
    for (int i = 0; i < numFrames; ++i)
    {
        const float x = in[i];
        const float a = stageA.tickFirstOrder(ring.exchange(-x));
        float y = stageC.tick(stageB.tickFirstOrder(0.5f * a + x));
        for (RampedBiquad &stage : stageD)
            y = stage.tick(y);
        float t[tapCount];
        for (int k = 0; k < tapCount; ++k)
        {
            // The taps advance even while AirMix is idle; otherwise they would fall out of step
            // with the ring and give wrong delays once it is turned up.
            t[k] = ring.at(taps[k]);
            taps[k] = (taps[k] + 1) & CabinetDelayRing::mask;
        }
        if (airIdle)
            out1[i] = out2[i] = y;
        else
        {
            const float first = 0.5f * (firstWeights[0] * t[0] + firstWeights[1] * t[1] +
                                        firstWeights[2] * t[2] + firstWeights[3] * t[3]);
            const float second = 0.5f * (secondWeights[0] * t[0] + secondWeights[1] * t[1] +
                                         secondWeights[2] * t[2] + secondWeights[3] * t[3]);
            // The cabinet signal is in both shares, so its gain is wet plus dry, while the
            // reflections follow wet alone.
            out1[i] = (first + y) * wet.current + dry.current * y;
            out2[i] = (second + y) * wet.current + dry.current * y;
        }
        for (t_smooth_var *smoother : smoothers)
            smoother->step();
    }
}

void GuitarCabinetModule::parameterChanged(int, intptr_t) {}

// The ring and the stages fall silent; AirMix's ramps keep going.
void GuitarCabinetModule::resetSmoothing()
{
    cabinet_stages::silence(ring, stages, stageCount);
}
