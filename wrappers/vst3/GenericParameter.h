// A VST 3 parameter standing for one VST 2 parameter of the effect: named from the effect's long
// name (else its short one) and showing the effect's own display text.
#pragma once

#include "platform/vst2/vst2_interface.h"

#include <public.sdk/source/vst/vstparameters.h>

class GenericParameter : public Steinberg::Vst::Parameter
{
public:
    // Asks the effect for the name and the current value of its parameter index.
    GenericParameter(AEffect *effect, VstInt32 index);

    // The effect's display of its current value, whatever value is asked about; an empty display
    // shows the asked value with two decimals.
    void toString(Steinberg::Vst::ParamValue valueNormalized,
                  Steinberg::Vst::String128 string) const override;
    // The effect reads no text.
    bool fromString(const Steinberg::Vst::TChar *string,
                    Steinberg::Vst::ParamValue &valueNormalized) const override;

    OBJ_METHODS(GenericParameter, Parameter)

private:
    AEffect *effect;
};
