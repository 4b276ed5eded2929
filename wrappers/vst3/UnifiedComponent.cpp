/*
 * Supplies the common part of a VST 3 plug-in whose component and controller are one object, built
 * on EditController. It keeps four bus lists and a list of units, which a derived class fills
 * through the add methods and the host reads through the queries; terminate empties them. The
 * processing setup is stored here for the derived class to use. Calls that have no common
 * behaviour answer kNotImplemented until a derived class overrides them.
 */
#include "wrappers/vst3/UnifiedComponent.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

UnifiedComponent::UnifiedComponent() = default;

UnifiedComponent::~UnifiedComponent() = default;

tresult PLUGIN_API UnifiedComponent::initialize(FUnknown *context)
{
    return EditController::initialize(context);
}

// The lists hold counted references, so clearing them releases the buses and units. A later
// initialize then starts with empty lists and does not add its buses to old ones.
tresult PLUGIN_API UnifiedComponent::terminate()
{
    units.clear();
    audioInputs.clear();
    audioOutputs.clear();
    eventInputs.clear();
    eventOutputs.clear();
    return EditController::terminate();
}

tresult PLUGIN_API UnifiedComponent::getControllerClassId(TUID)
{
    // There is no separate controller class to name, as this object is the controller too.
    return kNotImplemented;
}

tresult PLUGIN_API UnifiedComponent::setIoMode(IoMode)
{
    return kNotImplemented;
}

// Selects the list for the bus queries. A direction other than kInput counts as output, and a
// media type other than audio or event gives null, which the callers check for.
BusList *UnifiedComponent::busList(MediaType type, BusDirection dir)
{
    if (type == kAudio)
        return dir == kInput ? &audioInputs : &audioOutputs;
    if (type == kEvent)
        return dir == kInput ? &eventInputs : &eventOutputs;
    return nullptr;
}

int32 PLUGIN_API UnifiedComponent::getBusCount(MediaType type, BusDirection dir)
{
    const BusList *list = busList(type, dir);
    // An unknown media type simply has no buses.
    return list != nullptr ? static_cast<int32>(list->size()) : 0;
}

tresult PLUGIN_API UnifiedComponent::getBusInfo(MediaType type, BusDirection dir, int32 index,
                                                BusInfo &bus)
{
    BusList *list = busList(type, dir);
    if (list == nullptr || index < 0 || index >= static_cast<int32>(list->size()))
        return kInvalidArgument;
    bus.mediaType = type;
    bus.direction = dir;
    // The bus fills in the rest, such as its name and channel count; it does not know its media
    // type or direction, which depend on the list it is kept in.
    return list->at(static_cast<size_t>(index))->getInfo(bus) ? kResultOk : kResultFalse;
}

tresult PLUGIN_API UnifiedComponent::getRoutingInfo(RoutingInfo &, RoutingInfo &)
{
    return kNotImplemented;
}

tresult PLUGIN_API UnifiedComponent::activateBus(MediaType type, BusDirection dir, int32 index,
                                                 TBool state)
{
    BusList *list = busList(type, dir);
    if (list == nullptr || index < 0 || index >= static_cast<int32>(list->size()))
        return kResultFalse;
    // Only the flag of the bus changes; no processing is started or stopped by it.
    list->at(static_cast<size_t>(index))->setActive(state);
    return kResultOk;
}

tresult PLUGIN_API UnifiedComponent::setActive(TBool)
{
    return kResultOk;
}

tresult UnifiedComponent::restoreState(IBStream *)
{
    return kNotImplemented;
}

tresult UnifiedComponent::saveState(IBStream *)
{
    return kNotImplemented;
}

// Each given arrangement goes to the audio bus of the same position.
tresult PLUGIN_API UnifiedComponent::setBusArrangements(SpeakerArrangement *inputs, int32 numIns,
                                                        SpeakerArrangement *outputs, int32 numOuts)
{
    // All checks come before the first change, so a refused call leaves every bus as it was. A
    // null array is accepted when its count is 0. With fewer arrangements than buses, the
    // remaining buses keep theirs.
    if (numIns < 0 || numOuts < 0)
        return kInvalidArgument;
    if (numIns > static_cast<int32>(audioInputs.size()) ||
        numOuts > static_cast<int32>(audioOutputs.size()))
        return kResultFalse;
    if ((numIns > 0 && inputs == nullptr) || (numOuts > 0 && outputs == nullptr))
        return kInvalidArgument;
    for (int32 i = 0; i < numIns; ++i)
        if (auto *bus = FCast<AudioBus>(audioInputs.at(static_cast<size_t>(i)).get()))
            bus->setArrangement(inputs[i]);
    for (int32 i = 0; i < numOuts; ++i)
        if (auto *bus = FCast<AudioBus>(audioOutputs.at(static_cast<size_t>(i)).get()))
            bus->setArrangement(outputs[i]);
    return kResultOk;
}

tresult PLUGIN_API UnifiedComponent::getBusArrangement(BusDirection dir, int32 index,
                                                       SpeakerArrangement &arr)
{
    BusList *list = busList(kAudio, dir);
    if (list == nullptr || index < 0 || index >= static_cast<int32>(list->size()))
        return kInvalidArgument;
    // The list holds general buses, and only an audio bus has an arrangement; FCast gives null for
    // another type.
    const auto *bus = FCast<AudioBus>(list->at(static_cast<size_t>(index)).get());
    if (bus == nullptr)
        return kResultFalse;
    arr = bus->getArrangement();
    return kResultOk;
}

tresult PLUGIN_API UnifiedComponent::canProcessSampleSize(int32 symbolicSampleSize)
{
    // Only 32-bit samples are accepted, so a derived process can rely on the 32-bit channel
    // buffers.
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API UnifiedComponent::setupProcessing(ProcessSetup &setup)
{
    if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue)
        return kResultFalse;
    // The whole setup is copied; GenericVst3Plugin reads the sample rate from it when it is
    // activated. A refused setup leaves the previous one in force.
    processSetup = setup;
    return kResultOk;
}

tresult PLUGIN_API UnifiedComponent::setProcessing(TBool)
{
    return kNotImplemented;
}

tresult PLUGIN_API UnifiedComponent::process(ProcessData &)
{
    return kNotImplemented;
}

int32 PLUGIN_API UnifiedComponent::getUnitCount()
{
    return static_cast<int32>(units.size());
}

tresult PLUGIN_API UnifiedComponent::getUnitInfo(int32 unitIndex, UnitInfo &info)
{
    // The range is checked before the element is touched, and an empty entry is refused like a bad
    // index.
    if (unitIndex < 0 || unitIndex >= static_cast<int32>(units.size()) ||
        units[static_cast<size_t>(unitIndex)] == nullptr)
        return kResultFalse;
    info = units[static_cast<size_t>(unitIndex)]->getInfo();
    return kResultOk;
}

tresult PLUGIN_API UnifiedComponent::getProgramListInfo(int32, ProgramListInfo &)
{
    return kNotImplemented;
}

tresult PLUGIN_API UnifiedComponent::getProgramName(ProgramListID, int32, String128)
{
    return kNotImplemented;
}

tresult PLUGIN_API UnifiedComponent::getProgramInfo(ProgramListID, int32, Vst::CString, String128)
{
    return kNotImplemented;
}

tresult PLUGIN_API UnifiedComponent::hasProgramPitchNames(ProgramListID, int32)
{
    return kNotImplemented;
}

tresult PLUGIN_API UnifiedComponent::getProgramPitchName(ProgramListID, int32, int16, String128)
{
    return kNotImplemented;
}

tresult PLUGIN_API UnifiedComponent::selectUnit(UnitID unitId)
{
    // The id is stored as given, without a look at the unit list.
    selectedUnit = unitId;
    return kResultOk;
}

// Only the first MIDI channel of the first event input belongs to a unit, the root.
tresult PLUGIN_API UnifiedComponent::getUnitByBus(MediaType type, BusDirection dir, int32 busIndex,
                                                  int32 channel, UnitID &unitId)
{
    if (type != kEvent || dir != kInput || busIndex != 0 || channel != 0)
        return kResultFalse;
    unitId = kRootUnitId;
    return kResultOk;
}

tresult PLUGIN_API UnifiedComponent::setUnitProgramData(int32, int32, IBStream *)
{
    return kNotImplemented;
}

// Each audio bus made here is a stereo main bus, active by default. The new object already carries
// one reference, which owned takes over without adding another, so clearing the list frees the bus
// unless someone else still holds it.
void UnifiedComponent::addAudioBus(BusList &list, const TChar *name)
{
    list.push_back(owned(new AudioBus(name, kMain, BusInfo::kDefaultActive, SpeakerArr::kStereo)));
}

void UnifiedComponent::addEventBus(BusList &list, const TChar *name, int32 channels)
{
    list.push_back(owned(new EventBus(name, kMain, BusInfo::kDefaultActive, channels)));
}

// The event buses stay, so changing the audio arrangement does not take away the MIDI input.
void UnifiedComponent::removeAudioBusses()
{
    audioInputs.clear();
    audioOutputs.clear();
}

void UnifiedComponent::addUnit(Unit *unit)
{
    // The list takes over the caller's reference; the caller must not release the unit as well.
    units.push_back(owned(unit));
}

// The controller's connection point is refused: component and controller are one object, so a
// host has nothing to connect.
tresult PLUGIN_API UnifiedComponent::queryInterface(const TUID interfaceId, void **obj)
{
    // This test has to come first, because the base class at the end would hand out its own
    // connection point.
    if (FUnknownPrivate::iidEqual(interfaceId, IConnectionPoint::iid))
    {
        *obj = nullptr;
        return kNoInterface;
    }
    // Each macro returns from the method when the id matches, with a reference added for the
    // caller. Ids that match none go to the base, which answers for the controller interfaces.
    QUERY_INTERFACE(interfaceId, obj, IComponent::iid, IComponent)
    QUERY_INTERFACE(interfaceId, obj, IAudioProcessor::iid, IAudioProcessor)
    QUERY_INTERFACE(interfaceId, obj, IMidiMapping::iid, IMidiMapping)
    QUERY_INTERFACE(interfaceId, obj, IUnitInfo::iid, IUnitInfo)
    return EditController::queryInterface(interfaceId, obj);
}
