/*
 * Presents one parameter of a VST 2 effect to the VST 3 parameter container. The constructor asks
 * the effect once for the title and the starting value, while the display text is fetched afresh
 * on each toString. The effect is borrowed through a plain pointer, so it must still be open
 * whenever toString is called.
 */
#include "wrappers/vst3/GenericParameter.h"

#include "wrappers/vst3/utf16_text.h"

#include <stdio.h>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
constexpr VstInt32 vendorLongParameterName = 0x6010;
constexpr size_t nameBufferSize = 2048;
constexpr size_t displayBufferSize = 256; // more than the 8 bytes VST 2 promises, for safety
constexpr size_t maxTextUnits = 127;      // a String128 with its terminator
} // namespace

GenericParameter::GenericParameter(AEffect *newEffect, VstInt32 index) : effect(newEffect)
{
    char name[nameBufferSize] = {};
    // The long-name request carries the parameter index as its value and the buffer size as its
    // float argument. An answer of 0 makes the short name go into the same buffer.
    if (effect->dispatcher(effect, effVendorSpecific, vendorLongParameterName, index, name,
                           static_cast<float>(nameBufferSize)) == 0)
        effect->dispatcher(effect, effGetParamName, index, 0, name, 0.0f);
    name[nameBufferSize - 1] = '\0';
    utf16_from_utf8(name, info.title, maxTextUnits);
    info.id = static_cast<ParamID>(index);
    info.stepCount = 0;
    // The value the effect holds at this moment also becomes the default that the host sees.
    info.defaultNormalizedValue = valueNormalized = effect->getParameter(effect, index);
    info.unitId = kRootUnitId;
    info.flags = ParameterInfo::kCanAutomate;
}

void GenericParameter::toString(ParamValue value, String128 string) const
{
    char display[displayBufferSize] = {};
    effect->dispatcher(effect, effGetParamDisplay, static_cast<VstInt32>(info.id), 0, display,
                       0.0f);
    display[displayBufferSize - 1] = '\0';
    // An asked value of 0.5 then reads "0.50".
    if (display[0] == '\0')
        snprintf(display, sizeof display, "%.2f", value);
    utf16_from_utf8(display, string, maxTextUnits);
}

bool GenericParameter::fromString(const TChar *, ParamValue &) const
{
    return false;
}
