// The VST 3 instance around one VST 2 effect of the shared plug-in library: it opens and closes
// the effect, derives the buses and the unit from it, and answers the effect's host requests.
#pragma once

#include "platform/vst2/vst2_interface.h"
#include "wrappers/vst3/UnifiedComponent.h"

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

    // The host callback handed to the effect.
    static VstIntPtr hostCallback(AEffect *effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                  void *ptr, float opt);

    OBJ_METHODS(GenericVst3Plugin, UnifiedComponent)

protected:
    ~GenericVst3Plugin() override;

private:
    VstIntPtr answerHost(VstInt32 opcode, VstInt32 index, void *ptr);
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void *ptr = nullptr, float opt = 0.0f);
    void closeEffect();

    AEffect *effect = nullptr;
    VstTimeInfo timeInfo{};
    std::vector<unsigned char> eventBlock; // a VstEvents record with room for every event
    std::vector<VstMidiEvent> midiEvents;
    std::string hostName; // UTF-8
    bool instrument = false;
    bool midiInput = false;
    int32 parameterCount = 0;
    int32 programChangeId = 0;
};
