// The VST 3 instance around one VST 2 effect of the shared plug-in library: it opens and closes
// the effect, derives the buses, the unit and the parameters from it, turns processing calls
// into the effect's events and audio, keeps the effect's chunk as its state, shows its editor
// and answers the effect's host requests.
#pragma once

#include "platform/vst2/vst2_interface.h"
#include "wrappers/vst3/UnifiedComponent.h"
#include "wrappers/vst3/time_info_from_context.h"

#include <string>
#include <vector>

class GenericVst3Plugin : public UnifiedComponent
{
public:
    GenericVst3Plugin();

    tresult PLUGIN_API initialize(Steinberg::FUnknown *context) override;
    tresult PLUGIN_API terminate() override;
    tresult PLUGIN_API setActive(TBool state) override;
    tresult PLUGIN_API setBusArrangements(SpeakerArrangement *inputs, int32 numIns,
                                          SpeakerArrangement *outputs, int32 numOuts) override;
    tresult PLUGIN_API getMidiControllerAssignment(int32 busIndex, Steinberg::int16 channel,
                                                   Steinberg::Vst::CtrlNumber midiControllerNumber,
                                                   Steinberg::Vst::ParamID &id) override;
    tresult PLUGIN_API process(Steinberg::Vst::ProcessData &data) override;

    // The effect holds the values of its own parameters; the others always read 0.
    Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized(Steinberg::Vst::ParamID id) override;
    tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id,
                                          Steinberg::Vst::ParamValue value) override;
    Steinberg::IPlugView *PLUGIN_API createView(Steinberg::FIDString name) override;

    // The open effect; null before initialisation and after termination.
    AEffect *wrappedEffect() const { return effect; }

    // The host callback handed to the effect.
    static VstIntPtr hostCallback(AEffect *effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                  void *ptr, float opt);

    OBJ_METHODS(GenericVst3Plugin, UnifiedComponent)

protected:
    ~GenericVst3Plugin() override;
    tresult restoreState(Steinberg::IBStream *state) override;
    tresult saveState(Steinberg::IBStream *state) override;

private:
    void addParameters();
    // The next free event record of this call; null when all are taken.
    VstMidiEvent *nextEvent();
    void convertEvents(Steinberg::Vst::IEventList &list);
    void convertParameterChanges(Steinberg::Vst::IParameterChanges &changes);

    VstIntPtr answerHost(VstInt32 opcode, VstInt32 index, void *ptr);
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void *ptr = nullptr, float opt = 0.0f);
    void closeEffect();

    AEffect *effect = nullptr;
    VstTimeInfo timeInfo{};
    std::vector<unsigned char> eventBlock; // a VstEvents record with room for every event
    std::vector<VstMidiEvent> midiEvents;
    std::vector<VstEvent *> sortScratch;
    QuarterNoteCount quarterNotes;
    std::string hostName; // UTF-8
    bool instrument = false;
    bool midiInput = false;
    int32 parameterCount = 0;
    int32 programChangeId = 0;
};
