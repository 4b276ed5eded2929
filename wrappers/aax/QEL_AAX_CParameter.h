// A float parameter of the AAX instance that mirrors one parameter of the VST 2 effect: every
// value the host settles on goes on to the effect.
#pragma once

#include "platform/aax/AAX_CParameter.h"
#include "platform/vst2/vst2_interface.h"

class QEL_AAX_CParameter : public AAX_CParameter<float>
{
public:
    // The effect may be null; the parameter then keeps its value to itself.
    QEL_AAX_CParameter(AEffect *newEffect, VstInt32 newIndex, const std::string &newIdentifier,
                       const std::string &newName, float defaultValue);

    void UpdateNormalizedValue(double normalizedValue) override;

private:
    AEffect *effect;
    VstInt32 index;
};
