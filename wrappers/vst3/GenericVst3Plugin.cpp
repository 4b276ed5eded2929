#include "wrappers/vst3/GenericVst3Plugin.h"

#include "wrappers/SharedLibraryLoader.h"
#include "wrappers/vst3/utf16_text.h"

#include <pluginterfaces/vst/ivsthostapplication.h>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
constexpr int maxEvents = 10000;
constexpr int32 midiChannels = 16;
constexpr int32 controllersPerChannel = 130; // 128 controllers, channel aftertouch, pitch bend
constexpr size_t hostNameUnits = 128;
constexpr size_t productStringSize = 64; // the VST 2 product-string buffer, terminator included
constexpr int32 timeTempoAndPositionValid = 0x600;

// The instance whose effect is being created on this thread: the effect calls back before its
// record can point at the instance. Per thread, since hosts may create instances on several.
thread_local GenericVst3Plugin *instanceBeingCreated = nullptr;
} // namespace

GenericVst3Plugin::GenericVst3Plugin()
    : eventBlock(sizeof(VstEvents) + maxEvents * sizeof(VstEvent *)),
      midiEvents(maxEvents)
{
    timeInfo.sampleRate = 44100.0;
    timeInfo.tempo = 120.0;
    timeInfo.timeSigNumerator = 4;
    timeInfo.timeSigDenominator = 4;
    timeInfo.flags = timeTempoAndPositionValid;
    auto *events = reinterpret_cast<VstEvents *>(eventBlock.data());
    for (int i = 0; i < maxEvents; ++i)
    {
        midiEvents[i].type = kVstMidiType;
        midiEvents[i].byteSize = sizeof(VstMidiEvent);
        events->events[i] = reinterpret_cast<VstEvent *>(&midiEvents[i]);
    }
}

GenericVst3Plugin::~GenericVst3Plugin()
{
    closeEffect();
}

VstIntPtr GenericVst3Plugin::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void *ptr,
                                      float opt)
{
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

tresult PLUGIN_API GenericVst3Plugin::initialize(FUnknown *context)
{
    // The base refuses a second initialisation only when a context came with the first: without
    // this, a second call without one would lose the open effect.
    if (effect != nullptr)
        return kResultFalse;
    if (context != nullptr)
    {
        FUnknownPtr<IHostApplication> host(context);
        if (host)
        {
            String128 name = {};
            host->getName(name);
            hostName = utf8_from_utf16(name, hostNameUnits);
        }
    }
    const tresult result = UnifiedComponent::initialize(context);
    if (result != kResultOk)
        return result;

    GenericVst3Plugin *const outer = instanceBeingCreated;
    instanceBeingCreated = this;
    effect = sharedLibraryLoader().createEffect(hostCallback);
    if (effect != nullptr)
        effect->resvd1 = reinterpret_cast<VstIntPtr>(this);
    instanceBeingCreated = outer;
    if (effect == nullptr)
        return kInternalError;
    dispatch(effOpen);

    parameterCount = effect->numParams > 0 ? effect->numParams : 0;
    instrument = (effect->flags & effFlagsIsSynth) != 0;
    char receiveMidi[] = "receiveVstMidiEvent";
    midiInput = dispatch(effCanDo, 0, 0, receiveMidi) != 0;
    programChangeId = parameterCount + midiChannels * controllersPerChannel;

    if (!instrument)
        addAudioBus(audioInputs, u"AudioInput");
    addAudioBus(audioOutputs, u"AudioOutput");
    if (midiInput)
        addEventBus(eventInputs, u"MIDI In", 1);
    addUnit(new Unit(u"Root", kRootUnitId, kNoParentUnitId, programChangeId));
    return kResultOk;
}

void GenericVst3Plugin::closeEffect()
{
    if (effect == nullptr)
        return;
    dispatch(effMainsChanged, 0, 0);
    dispatch(effClose);
    effect = nullptr;
    parameterCount = 0;
    sharedLibraryLoader().effectClosed();
}

tresult PLUGIN_API GenericVst3Plugin::terminate()
{
    closeEffect();
    return UnifiedComponent::terminate();
}

// No block size goes to the effect: it renders whatever length each call brings.
tresult PLUGIN_API GenericVst3Plugin::setActive(TBool state)
{
    if (effect == nullptr)
        return kResultFalse;
    if (state)
    {
        timeInfo.sampleRate = processSetup.sampleRate;
        dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(processSetup.sampleRate));
        dispatch(effMainsChanged, 0, 1);
    }
    else
        dispatch(effMainsChanged, 0, 0);
    return kResultOk;
}

// Stereo in and stereo out only; an instrument, which has no input bus, refuses every proposal.
tresult PLUGIN_API GenericVst3Plugin::setBusArrangements(SpeakerArrangement *inputs, int32 numIns,
                                                         SpeakerArrangement *outputs, int32 numOuts)
{
    if (numIns != 1 || numOuts != 1 || inputs == nullptr || outputs == nullptr ||
        inputs[0] != SpeakerArr::kStereo || outputs[0] != SpeakerArr::kStereo)
        return kResultFalse;
    if (audioInputs.empty())
        return kResultFalse;
    const auto *input = FCast<AudioBus>(audioInputs.at(0).get());
    if (input == nullptr)
        return kResultFalse;
    if (input->getArrangement() == SpeakerArr::kStereo)
        return kResultOk;
    removeAudioBusses();
    addAudioBus(audioInputs, u"Stereo In");
    addAudioBus(audioOutputs, u"Stereo Out");
    return kResultOk;
}

// Controllers 128 and 129 are channel aftertouch and pitch bend; each channel has 130 parameters
// after the effect's own. Any bus index maps alike.
tresult PLUGIN_API GenericVst3Plugin::getMidiControllerAssignment(int32, int16 channel,
                                                                  CtrlNumber midiControllerNumber,
                                                                  ParamID &id)
{
    if (channel < 0 || channel >= midiChannels || midiControllerNumber < 0 ||
        midiControllerNumber >= controllersPerChannel)
        return kResultFalse;
    id = static_cast<ParamID>(parameterCount + channel * controllersPerChannel +
                              midiControllerNumber);
    return kResultOk;
}

VstIntPtr GenericVst3Plugin::answerHost(VstInt32 opcode, VstInt32 index, void *ptr)
{
    switch (opcode)
    {
        case audioMasterAutomate:
        {
            const float value = effect != nullptr ? effect->getParameter(effect, index) : 0.0f;
            performEdit(static_cast<ParamID>(index), value);
            return 0;
        }
        case audioMasterGetTime:
            return reinterpret_cast<VstIntPtr>(&timeInfo);
        case audioMasterGetProductString:
            if (ptr == nullptr)
                return 0;
            copy_utf8_cut(static_cast<char *>(ptr), productStringSize, hostName);
            return 1;
        case audioMasterBeginEdit:
            beginEdit(static_cast<ParamID>(index));
            return 0;
        case audioMasterEndEdit:
            endEdit(static_cast<ParamID>(index));
            return 0;
        default:
            return 0;
    }
}

VstIntPtr GenericVst3Plugin::hostCallback(AEffect *effect, VstInt32 opcode, VstInt32 index,
                                          VstIntPtr, void *ptr, float)
{
    if (opcode == audioMasterVersion)
        return 1;
    GenericVst3Plugin *instance = effect != nullptr && effect->resvd1 != 0
                                      ? reinterpret_cast<GenericVst3Plugin *>(effect->resvd1)
                                      : instanceBeingCreated;
    return instance != nullptr ? instance->answerHost(opcode, index, ptr) : 0;
}
