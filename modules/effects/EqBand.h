// "eq_band": one equaliser band for a mono signal: low shelf, peak, high shelf, low-pass,
// band-pass or high-pass, with a gain in whole dB, a coarse and a fine frequency, a Q and, for the
// pass types, an order of 1 to 8 built from up to four ramped sections. Gain, frequency and Q
// messages glide over 25 ms; type and order messages, state loads and set-up settle at once.
// Parameter 7 holds the band's frequency as the text "<Hz> Hz".
//   input 1: the signal; output 1: the filtered signal
#pragma once

#include "modular/StandardModule.h"
#include "modules/dsp/RampedBiquad.h"
#include "modules/effects/FiniteStateParameter.h"
#include "parameters/EnumParameter.h"
#include "parameters/LinearIntParameter.h"
#include "parameters/Parameter_T.h"
#include "parameters/StringParameter.h"

class EqBand : public StandardModule
{
public:
    static constexpr const char *typeName = "eq_band";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 1;

    enum ParameterId
    {
        dbGainId = 1,
        frequencyCoarseId = 2,
        frequencyFineId = 3,
        qId = 4,
        typeId = 5,
        orderId = 6,
        frequencyTextId = 7,
        onOffId = 65535
    };
    enum BandType
    {
        lowShelf,
        peak,
        highShelf,
        lowpass,
        bandpass,
        highpass,
        bandTypeCount
    };
    static constexpr int orderCount = 6; // "ordre 1", 2, 3, 4, 6, 8

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;

    const std::string &getFrequencyText() const { return *frequencyText.getStringValue(); }

private:
    void design(int id, intptr_t how);
    void designShelfOrPeak(int type, int order, float frequency, float q);
    void designPass(int type, int order, float frequency, float q);
    void writeFrequencyText(float frequency);

    FiniteStateParameter<EnumParameter> onOff;
    FiniteStateParameter<LinearIntParameter> dbGain;
    FiniteStateParameter<Parameter_T<ExponentialDriver, ParameterFloatValue>> frequencyCoarse;
    FiniteStateParameter<Parameter_T<LinearDriver, ParameterFloatValue>> frequencyFine;
    FiniteStateParameter<Parameter_T<ExponentialDriver, ParameterFloatValue>> q;
    FiniteStateParameter<EnumParameter> type;
    FiniteStateParameter<EnumParameter> order;
    StringParameter frequencyText;
    RampedBiquad sections[4];
    float a = 1.0f; // square root of the linear gain, for the shelves and the peak
    float g = 1.0f; // the linear gain
};
