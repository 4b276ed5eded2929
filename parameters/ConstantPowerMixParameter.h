// Crossfade amount (0 first signal only, 1 second only) driving two gains along a cubic
// constant-power law, each ramped by its own t_smooth_var. `maximum` is the largest mix the MIDI
// scale and setValue reach (modules give 1 or 0.5).
#pragma once

#include "modules/dsp/smooth_var.h"
#include "parameters/Parameter.h"

#include <string>

class ConstantPowerMixParameter : public Parameter
{
public:
    void init(int newIndex, float newMix, float newMaximum, int rampLength, const char *newName);

    // The gain law for a position q in 0 .. 0.25: 6 sqrt(3) q (1 - q) (1 - 2q).
    static float gain(float q);

    int getIndex() const override { return index; }
    const char *getName() const override { return name.c_str(); }
    void setMidiValue(int m) override { setMidiValueFloat((float)m); }
    int getMidiValue() const override;
    void setValue(float x) override;
    float getValue() const override { return mix; }
    void setMidiValueFloat(float m) override;
    float getMidiValueFloat() const override { return midiValue; }
    void setValueString(const char *text) override;
    std::string getDisplayText() const override;
    std::unique_ptr<Parameter> clone() const override;
    std::unique_ptr<Parameter> cloneAs(int newIndex, const char *newName) const override;
    int getSmootherCount() const override { return 2; }
    t_smooth_var *getSmoother(int i) override { return i == 0 ? &firstGain : &secondGain; }

    const t_smooth_var &getFirstGain() const { return firstGain; }
    const t_smooth_var &getSecondGain() const { return secondGain; }

private:
    void rampGainsToMix();

    int index = 0;
    std::string name;
    float mix = 0.0f;
    t_smooth_var firstGain{};
    t_smooth_var secondGain{};
    float midiValue = 0.0f;
    float maximum = 1.0f;
};
