// A read-only VST 3 parameter through which a host sends one MIDI controller, the channel
// aftertouch (128) or the pitch bend (129) of a channel; it always reads 0.
#pragma once

#include <public.sdk/source/vst/vstparameters.h>

class MidiParameter : public Steinberg::Vst::Parameter
{
public:
    MidiParameter(Steinberg::Vst::ParamID id, Steinberg::int32 newController)
        : Parameter(u"", id, u"", 0.0, 0, Steinberg::Vst::ParameterInfo::kIsReadOnly,
                    Steinberg::Vst::kNoParentUnitId),
          controller(newController)
    {
    }

    Steinberg::int32 controllerNumber() const { return controller; }

    OBJ_METHODS(MidiParameter, Parameter)

private:
    Steinberg::int32 controller; // 0 to 129
};
