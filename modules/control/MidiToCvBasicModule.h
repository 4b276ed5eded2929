// "midi_to_cv_basic": the MIDI-to-CV converter behind eleven user parameters on the MIDI scale
// (bend ranges as choices, curved times and depths). They take the converter's ids 1 to 11, so
// messages, presets and saved state reach them; each change is clamped into the converter's own
// parameter of that id, which stays the working value.
#pragma once

#include "modules/control/DirectMidiToCvBasicModule.h"
#include "parameters/EnumParameter.h"
#include "parameters/Parameter_T.h"

class MidiToCvBasicModule : public DirectMidiToCvBasicModule
{
public:
    static constexpr const char *typeName = "midi_to_cv_basic";

    void setup(std::istream &args) override;
    void parameterChanged(int id, intptr_t how) override;

private:
    using Linear = Parameter_T<LinearDriver, ParameterFloatValue>;
    using Curved = Parameter_T<ExponentialDriver, ParameterFloatValue>;
    using CurvedFromZero = Parameter_T<ExponentialDriver, ParameterFloatZeroValue>;

    Parameter *userParameter(int id);

    EnumParameter pitchBendRangeChoice;
    EnumParameter vibratoOn;
    Linear userVibratoError;
    CurvedFromZero userVibratoDelay;
    CurvedFromZero userVibratoFade;
    Linear userVibratoRate;
    Curved modwheelDepth;
    CurvedFromZero userVibratoAmount;
    Parameter_T<LinearDriver, ParameterIntValue> userVibratoMidiCtrl;
    Linear userDetune;
    Linear userFineTune;
};
