#include "modules/effects/MagicEq.h"

#include "modules/effects/cookbook_shelves.h"
#include "modules/effects/effect_bypass.h"
#include "modules/effects/enum_choice.h"
#include "parameters/parameter_math.h"

#include <math.h>

namespace
{
const int rampSamples = 30;
const float inverseQ = 1.4144272f; // 1 / 0.707, for the slope term 2 sqrt(A) alpha
} // namespace

void MagicEq::setup(std::istream &)
{
    designPending = settle = false;
    onOff.init(onOffId, 1, "on_off", "Off", "On");
    dbGain.init(dbGainId, -12.0f, 12.0f, 0.0f, "dbgain", 22);
    order.init(orderId, 1, "order", "ordre 1", "ordre 2");
    lowShelf.init((float)sampleRate, rampSamples);
    highShelf.init((float)sampleRate, rampSamples);
    addParameter(&onOff, 0);
    addParameter(&dbGain, 0);
    addParameter(&order, 0);
}

// Each call overwrites the settle flag: of several changes before a block, the last decides.
void MagicEq::parameterChanged(int id, intptr_t how)
{
    if (id == onOffId)
        return;
    designPending = true;
    settle = how != PARAMETER_SET_BY_MESSAGE || id == orderId;
}

void MagicEq::design()
{
    designPending = false;
    const float g = parameter_math::toFloat(pow(10.0, (double)dbGain.getValue() * 0.05));
    const float a = sqrtf(g);
    const float gh = g > 1.0f ? g : 1.0f; // the highs are boosted, never cut
    const float ah = sqrtf(gh);
    if (enum_choice(order) == 1)
    {
        const float w1 = held_below_half_rate(785.3982f / lowShelf.sampleRate);   // 2 pi 125
        const float w2 = held_below_half_rate(20106.193f / highShelf.sampleRate); // 2 pi 3200
        set_cookbook_low_shelf(lowShelf, a, cosf(w1), sinf(w1) * sqrtf(a) * inverseQ);
        set_cookbook_high_shelf(highShelf, ah, cosf(w2), sinf(w2) * sqrtf(ah) * inverseQ);
    }
    else
    {
        // tan(pi f / rate), its angle held as the second-order ones are
        const float k1 = tanf(held_below_half_rate(785.3982f / lowShelf.sampleRate) / 2.0f);
        const float k2 = tanf(held_below_half_rate(20106.193f / highShelf.sampleRate) / 2.0f);
        set_first_order_low_shelf(lowShelf, k1, a);
        set_first_order_high_shelf(highShelf, k2, gh, ah);
    }
    if (settle)
    {
        lowShelf.snapToTargets();
        highShelf.snapToTargets();
    }
}

void MagicEq::process(int numFrames)
{
    // The design follows the parameters whether the module is on or off.
    if (designPending)
        design();
    const float *in = inputBuffer(1);
    float *out = outputBuffer(1);
    if (!mono_block_filters(in, out, numFrames, enum_choice(onOff) != 0))
        return;
    if (enum_choice(order) == 1)
        for (int i = 0; i < numFrames; ++i)
            out[i] = lowShelf.tick(highShelf.tick(in[i]));
    else
        for (int i = 0; i < numFrames; ++i)
            out[i] = lowShelf.tickFirstOrder(highShelf.tickFirstOrder(in[i]));
}
