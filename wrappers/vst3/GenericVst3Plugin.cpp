/*
 * Runs one VST 2 effect behind a single object that is both VST 3 component and controller. The
 * constructor allocates the event storage, initialize creates and opens the effect and builds
 * buses and parameters from it, and terminate or the destructor closes it. Each process call
 * refreshes the time record, turns notes and parameter changes into MIDI events, hands them over
 * sorted and then renders. Parameter ids follow one layout that several methods share: the
 * effect's own, a block for each MIDI channel, then the program change. Requests from the effect
 * come back through hostCallback, which finds the instance and passes them to answerHost.
 */
#include "wrappers/vst3/GenericVst3Plugin.h"

#include "platform/DenormalGuard.h"
#include "wrappers/SharedLibraryLoader.h"
#include "wrappers/vst3/GenericParameter.h"
#include "wrappers/vst3/MidiParameter.h"
#include "wrappers/vst3/View.h"
#include "wrappers/vst3/midi_from_vst3.h"
#include "wrappers/vst3/saved_state.h"
#include "wrappers/vst3/stable_event_sort.h"
#include "wrappers/vst3/utf16_text.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <cmath>
#include <new>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
// Bounds the three event buffers sized in the constructor. Notes are converted before parameter
// changes, so when a call brings more than this, note events take the records first and the rest
// is dropped.
constexpr int maxEvents = 10000;
constexpr int32 midiChannels = midiChannelCount;
constexpr int32 controllersPerChannel = parametersPerMidiChannel;
constexpr int32 programChangeSteps = 128;
// A state of 2.5 GiB, for example, passes in three calls of 1, 1 and 0.5 GiB.
constexpr int32 streamPiece = 1 << 30; // stream calls count bytes in 32 bits
constexpr size_t hostNameUnits = 128;
constexpr size_t productStringSize = 64; // the VST 2 product-string buffer, terminator included
constexpr int32 timeTempoAndPositionValid = 0x600;

// The instance whose effect is being created on this thread: the effect calls back before its
// record can point at the instance. Per thread, since hosts may create instances on several.
thread_local GenericVst3Plugin *instanceBeingCreated = nullptr;
} // namespace

// All event memory is taken here so that process needs none. The pointer table in eventBlock
// refers to the elements of midiEvents, so that vector must not be resized afterwards: its
// elements would move and leave the table dangling.
GenericVst3Plugin::GenericVst3Plugin()
    : eventBlock(sizeof(VstEvents) + maxEvents * sizeof(VstEvent *)),
      midiEvents(maxEvents),
      sortScratch(maxEvents)
{
    // An effect may ask for the time before the first process call has brought a context, even
    // while it is being opened; until then it gets 120 beats per minute in 4/4 at 44100 Hz.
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

// Covers an instance released without terminate; after terminate the effect is null and this does
// nothing.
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
            // The name is fetched before the effect exists, because the effect may ask for the
            // product string as early as its own creation.
            String128 name = {};
            host->getName(name);
            hostName = utf8_from_utf16(name, hostNameUnits);
        }
    }
    const tresult result = UnifiedComponent::initialize(context);
    if (result != kResultOk)
        return result;

    // The previous value is kept and put back, so a creation nested inside another on the same
    // thread leaves the outer one its instance.
    GenericVst3Plugin *const outer = instanceBeingCreated;
    instanceBeingCreated = this;
    effect = sharedLibraryLoader().createEffect(hostCallback);
    // From here on hostCallback finds the instance through the effect itself. This has to be set
    // before instanceBeingCreated is put back and before effOpen, during which the effect may call
    // the host.
    if (effect != nullptr)
        effect->resvd1 = reinterpret_cast<VstIntPtr>(this);
    instanceBeingCreated = outer;
    if (effect == nullptr)
        return kInternalError;
    dispatch(effOpen);

    // A negative count becomes 0, which keeps the later casts to the unsigned ParamID from turning
    // it into a huge limit.
    parameterCount = effect->numParams > 0 ? effect->numParams : 0;
    instrument = (effect->flags & effFlagsIsSynth) != 0;
    char receiveMidi[] = "receiveVstMidiEvent";
    midiInput = dispatch(effCanDo, 0, 0, receiveMidi) != 0;
    // The first id after all the MIDI parameters, so ids below it belong to the effect or to a
    // MIDI channel.
    programChangeId = parameterCount + midiChannels * controllersPerChannel;

    // An instrument keeps an empty input list, which setBusArrangements later takes as its sign to
    // refuse.
    if (!instrument)
        addAudioBus(audioInputs, u"AudioInput");
    addAudioBus(audioOutputs, u"AudioOutput");
    if (midiInput)
        addEventBus(eventInputs, u"MIDI In", 1);
    addParameters();
    // The unit names programChangeId as its program list, the same number that the program change
    // parameter has as its id.
    addUnit(new Unit(u"Root", kRootUnitId, kNoParentUnitId, programChangeId));
    return kResultOk;
}

// The effect's own parameters under their indices, then 130 MIDI parameters for each channel,
// then the program change.
void GenericVst3Plugin::addParameters()
{
    for (int32 i = 0; i < parameterCount; ++i)
        parameters.addParameter(new GenericParameter(effect, i));
    // With 10 effect parameters, controller 7 of channel 2 (counted from 0) gets 10 + 2 * 130 + 7
    // = 277. getMidiControllerAssignment computes the same id and convertParameterChanges undoes
    // it, so the three must change together.
    for (int32 c = 0; c < midiChannels; ++c)
        for (int32 k = 0; k < controllersPerChannel; ++k)
            parameters.addParameter(new MidiParameter(
                static_cast<ParamID>(parameterCount + c * controllersPerChannel + k), k));
    parameters.addParameter(new Parameter(u"ProgramChange", static_cast<ParamID>(programChangeId),
                                          u"", 0.0, programChangeSteps,
                                          ParameterInfo::kIsProgramChange, kRootUnitId));
}

ParamValue PLUGIN_API GenericVst3Plugin::getParamNormalized(ParamID id)
{
    // ParamID is unsigned and parameterCount is never negative, so this one comparison covers the
    // whole range. The effect is asked each time, which shows changes it made by itself.
    if (effect != nullptr && id < static_cast<ParamID>(parameterCount))
        return effect->getParameter(effect, static_cast<VstInt32>(id));
    return 0.0;
}

// A value beyond 0..1 goes to the effect as the nearest end; one that is no number does not go.
tresult PLUGIN_API GenericVst3Plugin::setParamNormalized(ParamID id, ParamValue value)
{
    // Both comparisons of the clamp below are false for NaN, so it would pass through them
    // unchanged.
    if (std::isnan(value))
        return kResultFalse;
    value = value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value;
    if (effect != nullptr && id < static_cast<ParamID>(parameterCount))
        effect->setParameter(effect, static_cast<VstInt32>(id), static_cast<float>(value));
    // The base updates its own parameter object and supplies the result, also for ids that the
    // effect does not have.
    return UnifiedComponent::setParamNormalized(id, value);
}

// Any view name other than "editor" gives null, as does a failed allocation. The view receives
// this instance and reaches the effect through it.
IPlugView *PLUGIN_API GenericVst3Plugin::createView(FIDString name)
{
    if (effect == nullptr || name == nullptr || strcmp(name, "editor") != 0)
        return nullptr;
    return new (std::nothrow) View(this);
}

// Hands out the record without counting it: the caller raises numEvents only once the conversion
// has succeeded, so a record left unused is handed out again. It is taken through the pointer
// table and not as midiEvents[n], since sorting in an earlier call may have left the pointers in
// another order.
VstMidiEvent *GenericVst3Plugin::nextEvent()
{
    auto *events = reinterpret_cast<VstEvents *>(eventBlock.data());
    if (events->numEvents >= maxEvents)
        return nullptr;
    return reinterpret_cast<VstMidiEvent *>(events->events[events->numEvents]);
}

void GenericVst3Plugin::convertEvents(IEventList &list)
{
    auto *events = reinterpret_cast<VstEvents *>(eventBlock.data());
    const int32 count = list.getEventCount();
    for (int32 i = 0; i < count && i < maxEvents; ++i)
    {
        Event event = {};
        if (list.getEvent(i, event) != kResultOk)
            continue;
        // A full table ends the loop, as no later note could find a record either.
        VstMidiEvent *out = nextEvent();
        if (out == nullptr)
            return;
        // An event that has no MIDI counterpart returns false and leaves the record free for the
        // next one.
        if (midiFromNoteEvent(event, *out))
            ++events->numEvents;
    }
}

// Only the last point of each queue counts: values of the effect's parameters go to it at once,
// the program change and the MIDI parameters become events.
void GenericVst3Plugin::convertParameterChanges(IParameterChanges &changes)
{
    auto *events = reinterpret_cast<VstEvents *>(eventBlock.data());
    const int32 count = changes.getParameterCount();
    for (int32 i = 0; i < count; ++i)
    {
        IParamValueQueue *queue = changes.getParameterData(i);
        if (queue == nullptr)
            continue;
        const int32 points = queue->getPointCount();
        int32 offset = 0;
        ParamValue value = 0.0;
        // Points come in the order of their offsets, so the last one is the value at the end of
        // the block. An empty or unreadable queue is skipped.
        if (points < 1 || queue->getPoint(points - 1, offset, value) != kResultOk)
            continue;
        const ParamID id = queue->getParameterId();
        if (id < static_cast<ParamID>(parameterCount))
        {
            // These values are set before the events are dispatched and before any audio is
            // rendered, whatever their offset in the block.
            if (!std::isnan(value))
                effect->setParameter(effect, static_cast<VstInt32>(id),
                                     static_cast<float>(value < 0.0   ? 0.0
                                                        : value > 1.0 ? 1.0
                                                                      : value));
            continue;
        }
        VstMidiEvent *out = nextEvent();
        // Goes on instead of returning, because a later queue may hold a value of the effect's own
        // parameters, which needs no event record.
        if (out == nullptr)
            continue;
        // Ids above programChangeId match neither branch and are ignored. Below it, taking off
        // parameterCount leaves channel and controller in one number: with 10 effect parameters,
        // id 277 gives 267, which is 2 * 130 + 7.
        if (id == static_cast<ParamID>(programChangeId))
        {
            midiFromProgramChange(offset, value, *out);
            ++events->numEvents;
        }
        else if (id < static_cast<ParamID>(programChangeId) &&
                 midiFromMidiParameter(static_cast<int32>(id) - parameterCount, offset, value,
                                       *out))
            ++events->numEvents;
    }
}

// Events first, in the order of their offsets (notes before parameter events at equal offsets),
// then the audio of the first two channels of the first buses. Nothing here allocates.
tresult PLUGIN_API GenericVst3Plugin::process(ProcessData &data)
{
    if (effect == nullptr)
        return kResultFalse;
    DenormalGuard denormals; // the host gets its own floating-point mode back
    auto *events = reinterpret_cast<VstEvents *>(eventBlock.data());
    // The table is reused from call to call; setting the count back to 0 is what discards the
    // events of the previous one.
    events->numEvents = 0;
    // Comes before the events so that an effect asking for the time while it handles them sees
    // this block's position. Without a context the earlier values stay.
    if (data.processContext != nullptr)
        quarterNotes.refresh(timeInfo, *data.processContext, data.numSamples);
    if (data.inputEvents != nullptr)
        convertEvents(*data.inputEvents);
    if (data.inputParameterChanges != nullptr)
        convertParameterChanges(*data.inputParameterChanges);
    // Notes and parameter changes were appended one group after the other, so their offsets are in
    // order only after the sort.
    if (events->numEvents > 0)
    {
        sortEventsByOffset(events->events, sortScratch.data(), events->numEvents);
        dispatch(effProcessEvents, 0, 0, events);
    }
    // A host may call with no samples merely to deliver parameter changes and events, which have
    // already reached the effect at this point.
    if (data.numSamples <= 0)
        return kResultOk;
    // Without the stereo buses there is nothing to render into.
    if (data.numOutputs < 1 || data.outputs == nullptr || data.outputs[0].numChannels < 2 ||
        data.outputs[0].channelBuffers32 == nullptr)
        return kResultOk;
    float *inputs[2] = {nullptr, nullptr};
    // Stays null for an instrument, which is rendered without input. For an effect, missing stereo
    // input ends the call before rendering.
    float **in = nullptr;
    if (!instrument)
    {
        if (data.numInputs < 1 || data.inputs == nullptr || data.inputs[0].numChannels < 2 ||
            data.inputs[0].channelBuffers32 == nullptr)
            return kResultOk;
        inputs[0] = data.inputs[0].channelBuffers32[0];
        inputs[1] = data.inputs[0].channelBuffers32[1];
        in = inputs;
    }
    float *outputs[2] = {data.outputs[0].channelBuffers32[0], data.outputs[0].channelBuffers32[1]};
    effect->processReplacing(effect, in, outputs, data.numSamples);
    return kResultOk;
}

// The effect's bank chunk, byte for byte; a write that takes fewer bytes fails.
tresult GenericVst3Plugin::saveState(IBStream *state)
{
    if (state == nullptr || effect == nullptr)
        return kResultFalse;
    void *data = nullptr;
    // The effect stores the address of its own chunk in data; the memory remains the effect's and
    // is not freed here.
    const VstIntPtr size = dispatch(effGetChunk, 0, 0, &data);
    if (size <= 0 || data == nullptr)
        return kResultFalse;
    auto *bytes = static_cast<unsigned char *>(data);
    for (VstIntPtr done = 0; done < size;)
    {
        const int32 piece =
            static_cast<int32>(size - done < streamPiece ? size - done : streamPiece);
        int32 written = 0;
        if (state->write(bytes + done, piece, &written) != kResultOk || written != piece)
            return kResultFalse;
        done += piece;
    }
    return kResultOk;
}

// The whole stream is read and checked before anything reaches the effect.
tresult GenericVst3Plugin::restoreState(IBStream *state)
{
    if (effect == nullptr || state == nullptr)
        return kResultFalse;
    int64 size = 0;
    // The size is the end position of the stream, and reading then starts from position 0,
    // wherever the host had left it. The comparison with SIZE_MAX matters where size_t has 32
    // bits: a larger size would be cut by the cast below.
    if (state->seek(0, IBStream::kIBSeekEnd, &size) != kResultOk || size <= 0 ||
        static_cast<uint64_t>(size) > SIZE_MAX)
        return kResultFalse;
    if (state->seek(0, IBStream::kIBSeekSet, nullptr) != kResultOk)
        return kResultFalse;
    std::vector<unsigned char> bytes;
    try
    {
        bytes.resize(static_cast<size_t>(size));
    }
    catch (const std::bad_alloc &)
    {
        // Running out of memory for a large state becomes a failed call and leaves the effect as
        // it was.
        return kResultFalse;
    }
    for (int64 done = 0; done < size;)
    {
        const int32 piece =
            static_cast<int32>(size - done < streamPiece ? size - done : streamPiece);
        int32 read = 0;
        // A stream that ends before its announced size fails here, so a partly filled buffer never
        // gets as far as the effect.
        if (state->read(bytes.data() + done, piece, &read) != kResultOk || read != piece)
            return kResultFalse;
        done += piece;
    }
    // Decides whether the bytes hold a chunk for the effect and where it lies. A refusal may bring
    // a message, which is printed before the call fails.
    const StateChunk chunk = chunkFromState(bytes.data(), bytes.size());
    if (!chunk.usable)
    {
        if (chunk.message != nullptr)
        {
            fputs(chunk.message, stdout);
            fflush(stdout);
        }
        return kResultFalse;
    }
    dispatch(effSetChunk, 0, static_cast<VstIntPtr>(chunk.size),
             const_cast<unsigned char *>(chunk.data));
    return kResultOk;
}

// Processing is switched off before the close, and the pointer is cleared only after it, so
// requests that the effect makes while closing can still be answered. With parameterCount at 0 no
// id counts as the effect's any more. A second call does nothing, so the loader hears of each
// close once.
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
    // With the pointer null again, a later initialize passes its first check and can open a new
    // effect.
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
        // The rate comes from the last setupProcessing, so that call has to precede activation.
        // The effect learns it before it is switched on; the time record keeps it in double
        // precision.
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
    // Buses that are already stereo stay as they are, with their names and activation; otherwise
    // both lists are emptied and rebuilt with one stereo bus each.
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
    // An id from the block that addParameters laid out, so the host's later changes to it arrive
    // in convertParameterChanges.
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
            // The value is read back from the effect, since hostCallback does not pass on the
            // float argument. While the effect is still being created there is nothing to read and
            // 0 is reported.
            const float value = effect != nullptr ? effect->getParameter(effect, index) : 0.0f;
            performEdit(static_cast<ParamID>(index), value);
            return 0;
        }
        case audioMasterGetTime:
            // Points at a member, so the address stays valid for the life of the instance while
            // process and setActive change its contents.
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
    // Needs no instance, so it is answered first, even when the effect passes a null record.
    if (opcode == audioMasterVersion)
        return 1;
    // resvd1 is still 0 while the effect is being created, and the instance noted for this thread
    // stands in. If there is neither, the request is answered with 0.
    GenericVst3Plugin *instance = effect != nullptr && effect->resvd1 != 0
                                      ? reinterpret_cast<GenericVst3Plugin *>(effect->resvd1)
                                      : instanceBeingCreated;
    return instance != nullptr ? instance->answerHost(opcode, index, ptr) : 0;
}
