/*
 * Wraps the effect rack as a module and turns its own parameters into messages for the rack. Setup
 * builds the rack first and registers the parameters last, because each registration calls back
 * into onOwnParameterChanged, which needs the rack and the choice table. A change of "Effect"
 * switches the selector and then sends the macros and the sync setting again, so the new effect
 * takes on the current control positions. Audio goes through the embedded graph, or is copied
 * straight across when "OnOff" is Off.
 */
#include "modules/effects/MultiEffectModuleBase.h"

#include "modular/module.h"
#include "modules/dsp/tempo_divisions.h"
#include "modules/effects/MultiEffectImp.h"

#include <string.h>

namespace
{
// "Auto Wah 2" plays the rack's first auto-wah, like "Auto Wah".
const MultiEffectModuleBase::EffectChoice effectChoices[] = {
    {0, "Chorus (Mono)"},      {1, "Chorus (Stereo)"}, {2, "Flanger (Mono)"},
    {3, "Flanger (Stereo)"},   {4, "Vibrato"},         {5, "Ping Pong Delay"},
    {6, "Digital Delay"},      {7, "Tape Delay"},      {8, "Phaser"},
    {9, "Auto Wah"},           {10, "Wah Wah"},        {11, "Notch Filter"},
    {12, "Distortion"},        {13, "Tremolo (Mono)"}, {14, "Tremolo (Stereo)"},
    {9, "Auto Wah 2"},         {16, "Wah Wah 2"},      {17, "Auto Wah 3"},
    {18, "3 Band Eq"},         {19, "Distortion 2"},   {20, "Distortion 3"},
    {21, "Distortion 4"},      {22, "Club Reverb"},    {23, "Hall Reverb"},
    {24, "Large Hall Reverb"},
};
static_assert(sizeof effectChoices / sizeof effectChoices[0] ==
                  MultiEffectModuleBase::effectChoiceCount,
              "one row per choice");

// The three macro ids (3 to 5) and label ids (6 to 8) must stay consecutive: setup counts up from
// the first of each, and onOwnParameterChanged subtracts MACRO_1_PARAM to get the macro's index.
enum
{
    ON_OFF_PARAM = 65535,
    EFFECT_PARAM = 1,
    SYNC_PARAM = 2,
    MACRO_1_PARAM = 3,
    LABEL_1_PARAM = 6
};

constexpr int readOnlyFlags = 21; // not loaded, not saved, not settable by message
} // namespace

void MultiEffectModuleBase::effectTable(const EffectChoice *&table, int &count) const
{
    table = effectChoices;
    count = effectChoiceCount;
}

// Maps the position in the choice list to a rack effect, and the two can differ: position 15,
// "Auto Wah 2", gives type 9. A position outside the table, or no table yet, gives type 0.
int MultiEffectModuleBase::chosenType() const
{
    const int index = (int)effect.getValue();
    return choices != nullptr && index >= 0 && index < choiceCount ? choices[index].type : 0;
}

void MultiEffectModuleBase::setup(std::istream &)
{
    useOwnPorts(1, 2, 1, 2);
    rack = new MultiEffectImp();
    if (!rack->setup(nullptr, nullptr, this, embeddedQueue(), getSampleRate(), nullptr, nullptr, 0,
                     0))
    {
        // Copied before the rack that holds the text is deleted.
        const std::string reason = rack->buildError().empty()
                                       ? std::string("the effect rack could not be built")
                                       : rack->buildError();
        rack->teardown();
        delete rack;
        // A null rack makes onOwnParameterChanged, resetSmoothing and release pass over it from
        // here on.
        rack = nullptr;
        refuseSetup(reason);
        return;
    }
    setEmbeddedGraph(rack);

    // Fills choices and choiceCount, which chosenType reads as soon as "Effect" is registered
    // below. The table is virtual, so a derived class can offer other names or a different order.
    effectTable(choices, choiceCount);
    std::vector<std::string> names;
    for (int i = 0; i < choiceCount; ++i)
        names.emplace_back(choices[i].name);
    std::vector<std::string> divisions;
    fillTempoDivisionNames(divisions);
    onOff.init(ON_OFF_PARAM, 1, "OnOff", "Off", "On");
    effect.initFromVector(EFFECT_PARAM, 0, "Effect", names);
    sync.initFromVector(SYNC_PARAM, 0, "Sync", divisions);
    const char *const macroNames[3] = {"Param1", "Param2", "Param3"};
    const char *const labelTexts[3] = {"param 1", "param 2", "param 3"};
    // All macros and labels are initialised before the first addParameter, since registering
    // "Effect" already reads the macros and may set the labels.
    for (int k = 0; k < 3; ++k)
    {
        macros[k].init(MACRO_1_PARAM + k, -1.0f, 1.0f, 0.0f, macroNames[k], 0);
        labels[k].init(LABEL_1_PARAM + k, 50, labelTexts[k], "");
    }
    // Each registration reports the parameter, so "Effect" switches the rack's first effect in.
    addParameter(&onOff, 0);
    addParameter(&effect, 0);
    addParameter(&sync, 0);
    for (auto &macro : macros)
        addParameter(&macro, 0);
    for (StringParameter &label : labels)
        addParameter(&label, readOnlyFlags);
}

// Tears the rack down before deleting it, then clears the embedded graph, so that the base class's
// release does not find a pointer to the deleted rack.
void MultiEffectModuleBase::release()
{
    if (rack != nullptr)
    {
        rack->teardown();
        delete rack;
        rack = nullptr;
    }
    setEmbeddedGraph(nullptr);
    SynthWrapperModule::release();
}

// c + x c below the middle, c + x (127 - c) above: -1 gives 0, 0 the preset value, +1 gives 127.
void MultiEffectModuleBase::sendMacro(int macro)
{
    const int type = chosenType();
    const int id = rack->targetId(type, RACK_MACRO_1 + macro);
    if (id <= 0)
        return;
    const float c = rack->presetValue(type, RACK_MACRO_1 + macro);
    const float x = macros[macro].getValue();
    rack->sendToEffect(type, id, x <= 0.0f ? c + x * c : c + x * (127.0f - c));
}

// Sends the index of the chosen division unscaled, to effects that have a sync target.
void MultiEffectModuleBase::sendSync()
{
    const int type = chosenType();
    const int id = rack->targetId(type, RACK_SYNC);
    if (id > 0)
        rack->sendToEffect(type, id, sync.getValue());
}

// "OnOff" and the labels need no case: process reads "OnOff" itself on every call, and the labels
// are output only.
void MultiEffectModuleBase::onOwnParameterChanged(int id, Parameter *, bool)
{
    if (rack == nullptr)
        return;
    switch (id)
    {
        case EFFECT_PARAM:
        {
            // The selector is given the rack's type, not the position in the choice list.
            const int type = chosenType();
            t_message message{};
            message.kind = MESSAGE_MIDI_FLOAT;
            message.id = 1;
            message.value.f = (float)type;
            t_module *selector = rack->selector();
            module_broadcast_parameter(selector, &message);
            // While another effect was chosen, macro and sync changes went to that one, so the
            // newly chosen effect must be brought up to date.
            for (int k = 0; k < 3; ++k)
                sendMacro(k);
            sendSync();
            // Clears what the effect kept from the last time it played, after its parameters are
            // in place.
            rack->resetEffect(type);
            updateParameterLabels();
            break;
        }
        case SYNC_PARAM:
            sendSync();
            break;
        case MACRO_1_PARAM:
        case MACRO_1_PARAM + 1:
        case MACRO_1_PARAM + 2:
            sendMacro(id - MACRO_1_PARAM);
            break;
        default:
            break;
    }
}

// Types 18 and 20 to 24 keep whatever the labels said before.
void MultiEffectModuleBase::updateParameterLabels()
{
    // Goes by the rack type, so choices that share an effect share its labels. A null text means
    // "leave the label as it is".
    const int type = chosenType();
    const char *texts[3] = {nullptr, nullptr, nullptr};
    if ((type >= 0 && type <= 4) || type == 8)
        texts[0] = "mix", texts[1] = "depth", texts[2] = "rate";
    else if (type >= 5 && type <= 7)
        texts[0] = "wet", texts[1] = "feedback", texts[2] = "time";
    else if ((type >= 9 && type <= 11) || (type >= 15 && type <= 17))
        texts[0] = "freq", texts[1] = "depth", texts[2] = "rate";
    else if (type == 12 || type == 19)
        texts[0] = "pre", texts[1] = "tone", texts[2] = "post";
    else if (type == 13 || type == 14)
        texts[0] = "unused", texts[1] = "depth", texts[2] = "rate";
    for (int k = 0; k < 3; ++k)
        if (texts[k] != nullptr)
            labels[k].setCString(texts[k]);
}

// While Off the rack does not run at all, so its effects stand still and go on from the same state
// when it is switched On.
void MultiEffectModuleBase::process(int numFrames)
{
    if ((int)onOff.getValue() != 0)
    {
        SynthWrapperModule::process(numFrames);
        return;
    }
    for (int k = 1; k <= 2; ++k)
    {
        const float *in = inputBuffer(k);
        float *out = outputBuffer(k);
        // The buffers may be one and the same, when there is nothing to copy, or may overlap,
        // which memmove allows.
        if (in != nullptr && out != nullptr && in != out && numFrames > 0)
            memmove(out, in, (size_t)numFrames * sizeof(float));
    }
}

// Every effect starts again, not only the one playing.
void MultiEffectModuleBase::resetSmoothing()
{
    if (rack == nullptr)
        return;
    // Effects that are not selected do not run, so without the loop they would keep old state
    // until chosen.
    rack->reset();
    for (int type = 0; type < RACK_EFFECT_COUNT; ++type)
        rack->resetEffect(type);
}
