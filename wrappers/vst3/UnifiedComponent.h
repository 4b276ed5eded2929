// One object in every VST 3 role of a plug-in instance: edit controller (the SDK's), component,
// audio processor, MIDI mapping and unit information, with its bus lists, units and process setup.
#pragma once

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <public.sdk/source/vst/vstbus.h>
#include <public.sdk/source/vst/vsteditcontroller.h>
#include <vector>

// The interfaces have no virtual destructors by design: objects end through release(), never
// through delete on an interface.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// IComponent's state calls under names of their own: the edit controller's setState and getState
// have the same signatures and stay the controller's.
class ComponentStateCalls : public Steinberg::Vst::IComponent
{
public:
    // Final, because one setState in a derived class would override the controller's and the
    // component's at once. With this seal such an override fails to compile, and component state
    // has to go through restoreState.
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream *state) final
    {
        return restoreState(state);
    }
    // Which state a host gets depends on the interface it calls through: IComponent leads here,
    // IEditController to the controller's own getState. Called by plain name on a
    // UnifiedComponent, getState is ambiguous between the two bases.
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream *state) final
    {
        return saveState(state);
    }

protected:
    // Pure, so the class that joins this base to the controller must supply both halves of the
    // component's state.
    virtual Steinberg::tresult restoreState(Steinberg::IBStream *state) = 0;
    virtual Steinberg::tresult saveState(Steinberg::IBStream *state) = 0;
};

// FUnknown is a base here several times over, once for each interface, so a conversion to FUnknown
// has to name the interface it goes through, and queryInterface has to hand out the pointer of the
// matching base. The class stays abstract: IMidiMapping's getMidiControllerAssignment is not
// declared here and is left to a subclass.
class UnifiedComponent : public Steinberg::Vst::EditController,
                         public ComponentStateCalls,
                         public Steinberg::Vst::IAudioProcessor,
                         public Steinberg::Vst::IMidiMapping,
                         public Steinberg::Vst::IUnitInfo
{
public:
    using tresult = Steinberg::tresult;
    using int32 = Steinberg::int32;
    using uint32 = Steinberg::uint32;
    using TBool = Steinberg::TBool;
    using MediaType = Steinberg::Vst::MediaType;
    using BusDirection = Steinberg::Vst::BusDirection;
    using UnitID = Steinberg::Vst::UnitID;
    using ProgramListID = Steinberg::Vst::ProgramListID;
    using SpeakerArrangement = Steinberg::Vst::SpeakerArrangement;
    using String128 = Steinberg::Vst::String128;

    UnifiedComponent();

    // The host reaches initialize and terminate through either interface; both lead here.
    tresult PLUGIN_API initialize(Steinberg::FUnknown *context) override;
    tresult PLUGIN_API terminate() override;

    // IComponent
    tresult PLUGIN_API getControllerClassId(Steinberg::TUID classId) override;
    tresult PLUGIN_API setIoMode(Steinberg::Vst::IoMode mode) override;
    int32 PLUGIN_API getBusCount(MediaType type, BusDirection dir) override;
    tresult PLUGIN_API getBusInfo(MediaType type, BusDirection dir, int32 index,
                                  Steinberg::Vst::BusInfo &bus) override;
    tresult PLUGIN_API getRoutingInfo(Steinberg::Vst::RoutingInfo &inInfo,
                                      Steinberg::Vst::RoutingInfo &outInfo) override;
    tresult PLUGIN_API activateBus(MediaType type, BusDirection dir, int32 index,
                                   TBool state) override;
    // VST 3 hosts start an instance in a fixed order: initialize, setupProcessing while inactive,
    // setActive(true), setProcessing(true), then process; they stop it in reverse. Work that
    // depends on the sample rate or block size therefore belongs after setupProcessing.
    tresult PLUGIN_API setActive(TBool state) override;

    // IAudioProcessor
    tresult PLUGIN_API setBusArrangements(SpeakerArrangement *inputs, int32 numIns,
                                          SpeakerArrangement *outputs, int32 numOuts) override;
    tresult PLUGIN_API getBusArrangement(BusDirection dir, int32 index,
                                         SpeakerArrangement &arr) override;
    tresult PLUGIN_API canProcessSampleSize(int32 symbolicSampleSize) override;
    // Zero tells the host that the output is not delayed, so it shifts no other track to
    // compensate.
    uint32 PLUGIN_API getLatencySamples() override { return 0; }
    tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup &setup) override;
    tresult PLUGIN_API setProcessing(TBool state) override;
    // Runs on the host's audio thread, where waiting on a lock or allocating memory can cause
    // dropouts.
    tresult PLUGIN_API process(Steinberg::Vst::ProcessData &data) override;
    // Zero means no tail: the host may stop processing as soon as the input is silent.
    uint32 PLUGIN_API getTailSamples() override { return 0; }

    // IUnitInfo
    int32 PLUGIN_API getUnitCount() override;
    tresult PLUGIN_API getUnitInfo(int32 unitIndex, Steinberg::Vst::UnitInfo &info) override;
    // With no program lists there is no valid list index or list identifier for the program calls
    // that follow.
    int32 PLUGIN_API getProgramListCount() override { return 0; }
    tresult PLUGIN_API getProgramListInfo(int32 listIndex,
                                          Steinberg::Vst::ProgramListInfo &info) override;
    tresult PLUGIN_API getProgramName(ProgramListID listId, int32 programIndex,
                                      String128 name) override;
    tresult PLUGIN_API getProgramInfo(ProgramListID listId, int32 programIndex,
                                      Steinberg::Vst::CString attributeId,
                                      String128 attributeValue) override;
    tresult PLUGIN_API hasProgramPitchNames(ProgramListID listId, int32 programIndex) override;
    tresult PLUGIN_API getProgramPitchName(ProgramListID listId, int32 programIndex,
                                           Steinberg::int16 midiPitch, String128 name) override;
    UnitID PLUGIN_API getSelectedUnit() override { return selectedUnit; }
    tresult PLUGIN_API selectUnit(UnitID unitId) override;
    tresult PLUGIN_API getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel,
                                    UnitID &unitId) override;
    tresult PLUGIN_API setUnitProgramData(int32 listOrUnitId, int32 programIndex,
                                          Steinberg::IBStream *data) override;

    OBJ_METHODS(UnifiedComponent, EditController)
    tresult PLUGIN_API queryInterface(const Steinberg::TUID interfaceId, void **obj) override;
    // Sends addRef and release of every inherited interface to the controller's single count.
    // Without it the pure versions from the other interfaces would stay unimplemented.
    REFCOUNT_METHODS(EditController)

protected:
    // Protected, so code outside the class hierarchy can neither delete an instance nor place one
    // on the stack.
    ~UnifiedComponent() override;

    // The component's state; the controller keeps none (its state calls are not implemented).
    tresult restoreState(Steinberg::IBStream *state) override;
    tresult saveState(Steinberg::IBStream *state) override;

    Steinberg::Vst::BusList *busList(MediaType type, BusDirection dir);
    void addAudioBus(Steinberg::Vst::BusList &list, const Steinberg::Vst::TChar *name);
    // An event bus is described by a number of channels, where an audio bus has a speaker
    // arrangement.
    void addEventBus(Steinberg::Vst::BusList &list, const Steinberg::Vst::TChar *name,
                     int32 channels);
    void removeAudioBusses();
    void addUnit(Steinberg::Vst::Unit *unit);

    // In field order: processing mode, sample size, largest block in samples, sample rate. The
    // defaults give every field a defined value before the host has called setupProcessing.
    Steinberg::Vst::ProcessSetup processSetup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32,
                                              1024, 44100.0};
    // One list for each pair of media type and direction. A list is constructed with the pair it
    // stands for, so a bus has to go into the list that matches it.
    Steinberg::Vst::BusList audioInputs{Steinberg::Vst::kAudio, Steinberg::Vst::kInput};
    Steinberg::Vst::BusList audioOutputs{Steinberg::Vst::kAudio, Steinberg::Vst::kOutput};
    Steinberg::Vst::BusList eventInputs{Steinberg::Vst::kEvent, Steinberg::Vst::kInput};
    Steinberg::Vst::BusList eventOutputs{Steinberg::Vst::kEvent, Steinberg::Vst::kOutput};
    // Each entry holds a counted reference and releases it when the entry goes. An IPtr made from
    // a raw pointer adds a reference by default, which matters for whoever holds the unit's first
    // one.
    std::vector<Steinberg::IPtr<Steinberg::Vst::Unit>> units;
    // Zero is the identifier of the VST 3 root unit, so the root is selected at the start.
    UnitID selectedUnit = 0;
};
#pragma GCC diagnostic pop
