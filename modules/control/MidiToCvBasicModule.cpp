/*
 * Puts a set of user parameters in front of the inherited converter and copies each change into
 * it. setup lets the base class register its own parameters first and then registers the user ones
 * under the same ids. From then on parameterChanged finds the user parameter by id, clamps its
 * value to the limits of the working parameter and marks that as changed, before the base class
 * hears of the change.
 */
#include "modules/control/MidiToCvBasicModule.h"

#include "modular/module_parameters.h"

#include <string>
#include <vector>

namespace
{
// "0", "1 semitone", "2 semitones" ... "24 semitones": the index is the number of semitones.
std::vector<std::string> bendRangeChoices()
{
    std::vector<std::string> choices{"0", "1 semitone"};
    for (int k = 2; k <= 24; ++k)
        choices.push_back(std::to_string(k) + " semitones");
    return choices;
}

// Needs lowest <= highest. With limits 0 and 2, 3 gives 2 and -1 gives 0.
float clamped(float x, float lowest, float highest)
{
    return x < lowest ? lowest : (highest < x ? highest : x);
}
} // namespace

void MidiToCvBasicModule::setup(std::istream &args)
{
    DirectMidiToCvBasicModule::setup(args);
    pitchBendRangeChoice.initFromVector(pitchBendRangeId, 5, "pitch_bend_range",
                                        bendRangeChoices());
    vibratoOn.init(vibratoOnOffId, 0, "vibrato_on", "Off", "On");
    userVibratoError.init(vibratoErrorId, 0.0f, 0.2f, 0.0f, "vibrato_error", 0);
    userVibratoDelay.init(vibratoDelayId, 0.05f, 5.0f, 0.05f, "vibrato_delay", 15);
    userVibratoFade.init(vibratoFadeId, 0.05f, 5.0f, 0.05f, "vibrato_fade", 15);
    userVibratoRate.init(vibratoRateId, 0.25f, 10.0f, 0.25f, "vibrato_rate", 3);
    modwheelDepth.init(vibratoMidiCCDepthId, 0.0002f, 0.16666667f, 0.0002f,
                       "vibrato_modwheel_depth", 0);
    userVibratoAmount.init(vibratoAmountId, 0.0002f, 0.16666667f, 0.0002f, "vibrato_amount", 0);
    userVibratoMidiCtrl.init(vibratoMidiCtrlId, 0.0f, 127.0f, 1.0f, "vibrato_midi_ctrl", 0);
    userDetune.init(detuneId, -2.0f, 2.0f, 0.0f, "detune", 0);
    userFineTune.init(fineTuneId, -0.041666668f, 0.041666668f, 0.0f, "finetune", 0);
    // The ids must run without a gap from pitchBendRangeId to fineTuneId, because userParameter
    // returns null for an id it does not list.
    for (int id = pitchBendRangeId; id <= fineTuneId; ++id)
        addParameter(userParameter(id), id == vibratoMidiCtrlId ? PARAM_NOT_LOADED : 0);
}

// Ties each id to its user parameter for both setup and parameterChanged, so a new parameter needs
// a case here as well as an id within the range of setup's loop.
Parameter *MidiToCvBasicModule::userParameter(int id)
{
    switch (id)
    {
        case pitchBendRangeId:
            return &pitchBendRangeChoice;
        case vibratoOnOffId:
            return &vibratoOn;
        case vibratoErrorId:
            return &userVibratoError;
        case vibratoDelayId:
            return &userVibratoDelay;
        case vibratoFadeId:
            return &userVibratoFade;
        case vibratoRateId:
            return &userVibratoRate;
        case vibratoMidiCCDepthId:
            return &modwheelDepth;
        case vibratoAmountId:
            return &userVibratoAmount;
        case vibratoMidiCtrlId:
            return &userVibratoMidiCtrl;
        case detuneId:
            return &userDetune;
        case fineTuneId:
            return &userFineTune;
        default:
            return nullptr;
    }
}

// The converter's own registrations arrive here too, while the user parameters still read 0;
// their registrations then copy their defaults.
void MidiToCvBasicModule::parameterChanged(int id, intptr_t how)
{
    if (Parameter *user = userParameter(id))
    {
        const float x = user->getValue(); // a choice's index for the two enumerations
        if (id == vibratoAmountId)
        {
            // The amount glides to its new value through a ramp, while the other working
            // parameters take theirs at once.
            vibratoAmount.ramp.rampTo(clamped(x, vibratoAmount.minimum, vibratoAmount.maximum));
            vibratoAmount.changed = true;
        }
        else if (DirectParameter *working = workingParameter(id))
        {
            working->value = clamped(x, working->minimum, working->maximum);
            working->changed = true;
        }
    }
    // This comes after the copy so that the base class finds the new working value, and it also
    // runs for ids that have no user parameter.
    DirectMidiToCvBasicModule::parameterChanged(id, how);
}
