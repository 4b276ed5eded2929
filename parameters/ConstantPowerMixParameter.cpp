/*
 * Turns one mix amount into two gain targets and keeps a MIDI face beside it. The setters limit
 * the mix, then ramp both gains towards values of the same cubic read at mirrored positions, mix /
 * 4 for the second signal and 0.25 - mix / 4 for the first. Initialisation and text entry bring
 * the gains to their targets at once instead.
 */
#include "parameters/ConstantPowerMixParameter.h"

#include "parameters/parameter_math.h"
#include "platform/text_scan.h"

namespace
{
// g(0.25), the gain of a signal that is fully in.
constexpr float fullGain = 0.9743092f;

void startAt(t_smooth_var &s, float value, int rampLength)
{
    s.current = s.target = value;
    s.remaining = 0;
    s.rampLength = rampLength;
}

// A MIDI face in [63.5, 64) reads as the centre.
float snappedToCentre(float m)
{
    // Without this, a mix at half its maximum has the face 63.5 and would truncate to 63;
    // setMidiValueFloat maps 64 back to exactly one half, so the centre survives a round trip.
    return (m >= 63.5f && m < 64.0f) ? 64.0f : m;
}
} // namespace

// The curve is 0 at q = 0, peaks at 1 near q = 0.211 and falls to 0.9743 at q = 0.25, so a gain
// does not rise steadily over the whole mix. At mix 0.5 both signals sit at q = 0.125 and get
// about 0.853.
float ConstantPowerMixParameter::gain(float q)
{
    // 12, 6 and 18 times sqrt(3), in this order of evaluation.
    return (q * q * 20.785267f + 10.392633f) * q + q * q * (-31.177902f);
}

void ConstantPowerMixParameter::init(int newIndex, float newMix, float newMaximum, int rampLength,
                                     const char *newName)
{
    name = newName != nullptr ? newName : "";
    index = newIndex;
    // The self-comparison catches a NaN, which then starts as mix 0.
    if (newMix < 0.0f || newMix != newMix)
    {
        mix = 0.0f;
        startAt(firstGain, fullGain, rampLength);
        startAt(secondGain, 0.0f, rampLength);
    }
    else if (newMix > 1.0f)
    {
        mix = 1.0f;
        startAt(firstGain, 0.0f, rampLength);
        startAt(secondGain, 0.97430927f, rampLength);
    }
    else
    {
        mix = newMix;
        startAt(firstGain, gain(0.25f - mix / 4.0f), rampLength);
        startAt(secondGain, gain(mix / 4.0f), rampLength);
    }
    maximum = newMaximum;
    midiValue = parameter_math::finiteFace(newMix * 127.0f); // neither clamped nor scaled
}

void ConstantPowerMixParameter::rampGainsToMix()
{
    secondGain.rampTo(gain(mix / 4.0f));
    firstGain.rampTo(gain(0.25f - mix / 4.0f));
}

int ConstantPowerMixParameter::getMidiValue() const
{
    return parameter_math::truncToInt(snappedToCentre(midiValue));
}

void ConstantPowerMixParameter::setMidiValueFloat(float m)
{
    if (m != m) // a NaN leaves the mix as it was
        return;
    m = parameter_math::boundInfinity(m, 0.0f, 127.0f);
    const float a = (m > 63.5f && m <= 64.0f) ? 0.5f : m * parameter_math::c1;
    midiValue = m;
    float x = maximum * a;
    x = x < 1.0f ? x : 1.0f;
    mix = x > 0.0f ? x : 0.0f;
    rampGainsToMix();
}

void ConstantPowerMixParameter::setValue(float x)
{
    const float limited = x < maximum ? x : maximum;
    // A NaN fails the first test, and a negative maximum fails the second. With maximum 0.5, x =
    // 0.8 is limited to mix 0.5 and its face becomes 127.
    if (x >= 0.0f && limited >= 0.0f)
    {
        mix = limited < 1.0f ? limited : 1.0f;
        rampGainsToMix();
    }
    else // below 0, not a number, or a negative maximum
    {
        mix = 0.0f;
        secondGain.rampTo(0.0f);
        firstGain.rampTo(fullGain);
    }
    // A maximum of 0 only ever gives the mix 0; keep its MIDI face 0 rather than 0 / 0.
    midiValue = maximum > 0.0f ? snappedToCentre(mix / maximum * 127.0f) : 0.0f;
}

void ConstantPowerMixParameter::setValueString(const char *text)
{
    setValue(parseValue(text));
    firstGain.snapToTarget();
    secondGain.snapToTarget();
}

std::string ConstantPowerMixParameter::getDisplayText() const
{
    return text_format("%.2g%%", (double)(mix * 100.0f));
}

std::unique_ptr<Parameter> ConstantPowerMixParameter::clone() const
{
    return std::make_unique<ConstantPowerMixParameter>(*this);
}

std::unique_ptr<Parameter> ConstantPowerMixParameter::cloneAs(int newIndex,
                                                              const char *newName) const
{
    // The copy takes the gains with any ramp in progress.
    auto copy = std::make_unique<ConstantPowerMixParameter>(*this);
    copy->index = newIndex;
    copy->name = newName != nullptr ? newName : "";
    return copy;
}
