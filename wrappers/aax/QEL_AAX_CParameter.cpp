/*
 * Stores a host value in the AAX base class first, then reads back the normalized value the base
 * now holds and hands that to the effect, which so follows the stored value and not the raw
 * argument.
 */
#include "wrappers/aax/QEL_AAX_CParameter.h"

namespace
{
constexpr int decimals = 2;
}

// The linear taper from 0 to 1 keeps real and normalized values alike: 0.25 stays 0.25.
QEL_AAX_CParameter::QEL_AAX_CParameter(AEffect *newEffect, VstInt32 newIndex,
                                       const std::string &newIdentifier, const std::string &newName,
                                       float defaultValue)
    : AAX_CParameter<float>(newIdentifier, newName, defaultValue,
                            AAX_CLinearTaperDelegate<float>(0.0f, 1.0f),
                            AAX_CNumberDisplayDelegate<float>(decimals), true),
      effect(newEffect),
      index(newIndex)
{
}

// A value that is no number changes nothing, here or in the effect.
void QEL_AAX_CParameter::UpdateNormalizedValue(double normalizedValue)
{
    if (std::isnan(normalizedValue))
        return;
    AAX_CParameter<float>::UpdateNormalizedValue(normalizedValue);
    if (effect != nullptr)
        effect->setParameter(effect, index, static_cast<float>(GetNormalizedValue()));
}
