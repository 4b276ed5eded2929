// The library's description of the wrapped effect, read from a temporary effect of the shared
// plug-in library: one stereo component for an instrument, a mono one beside it for an effect.
#include "platform/aax/AAX_CInstrumentParameters.h"
#include "platform/aax/AAX_Exports.h"
#include "platform/debug_trace.h"
#include "wrappers/SharedLibraryLoader.h"
#include "wrappers/aax/VSTAAXWrapper.h"
#include "wrappers/aax/VSTAAXWrapperGUI.h"
#include "wrappers/aax/aax_identifiers.h"

#include <array>
#include <string>

namespace
{
// An index passed with effVendorSpecific in readFacts; the answer's return value tells whether a
// short name was supplied.
constexpr VstInt32 shortNameRequest = 0x6000;
constexpr size_t vendorSize = 80;
constexpr size_t nameSize = 112;
constexpr size_t shortNameLength = 16;
constexpr size_t shortNameBufferSize = 256;
constexpr uint32_t packageVersion = 1;

// The maker's other products, whose identifiers were fixed before this naming rule: none here.
struct FixedIdentifier
{
    const char *effectName;
    const char *tail;
};
constexpr std::array<FixedIdentifier, 0> fixedIdentifiers{};

// The table is searched first and an exact name match wins. With the table empty every name takes
// the general rule, so an effect called "Delay" gives "Delay AAX". The tail ends the identifier
// built in describe, so renaming the effect changes its identifier.
std::string identifierTail(const std::string &effectName)
{
    for (const FixedIdentifier &fixed : fixedIdentifiers)
        if (effectName == fixed.effectName)
            return fixed.tail;
    return effectName + " AAX";
}

// What the description needs to know of the effect, held as copies, so nothing here points into
// the effect's memory or into the buffers of readFacts.
struct EffectFacts
{
    bool instrument = false;
    bool editor = false;
    bool midiInput = false;
    VstInt32 uniqueId = 0;
    std::string vendor;
    std::string name;
    std::string shortName;
};

VstIntPtr dispatch(AEffect *effect, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                   void *ptr = nullptr, float opt = 0.0f)
{
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

// The effect must be open already. Each text buffer starts out zeroed and has its last byte set to
// zero before it is read as a string, so an effect that writes nothing yields an empty text and
// one that fills the buffer still yields a terminated one.
EffectFacts readFacts(AEffect *effect)
{
    EffectFacts facts;
    facts.instrument = (effect->flags & effFlagsIsSynth) != 0;
    facts.editor = (effect->flags & effFlagsHasEditor) != 0;
    facts.uniqueId = effect->uniqueID;
    char receiveMidi[] = "receiveVstMidiEvent";
    facts.midiInput = dispatch(effect, effCanDo, 0, 0, receiveMidi) != 0;
    char vendor[vendorSize] = {};
    dispatch(effect, effGetVendorString, 0, 0, vendor);
    vendor[vendorSize - 1] = 0;
    facts.vendor = vendor;
    char name[nameSize] = {};
    dispatch(effect, effGetEffectName, 0, 0, name);
    name[nameSize - 1] = 0;
    facts.name = name;
    QEL_TRACE("Info: %s\n", name);
    char shortName[shortNameBufferSize] = {};
    // A non-zero answer counts as a supplied short name; on zero the buffer is ignored and the
    // full name takes its place.
    if (dispatch(effect, effVendorSpecific, shortNameRequest, 0, shortName) != 0)
    {
        shortName[shortNameBufferSize - 1] = 0;
        facts.shortName = shortName;
    }
    else
        facts.shortName = facts.name;
    // The cut applies to both sources and counts bytes: "Resonant Filter Bank" (20) becomes
    // "Resonant Filter " with its trailing space (16), while a shorter name stays whole.
    facts.shortName = facts.shortName.substr(0, shortNameLength);
    QEL_TRACE("Short name %s\n", facts.shortName.c_str());
    return facts;
}

// Adds the effect when every step succeeded; else the bitwise OR of the failed steps' results.
AAX_Result describe(AAX_ICollection *collection, AAX_IEffectDescriptor *descriptor,
                    const EffectFacts &facts)
{
    const std::string identifier = "com.tevrin-sound." + identifierTail(facts.name);
    QEL_TRACE("Bundle id is %s\n", identifier.c_str());
    AAX_Result result = descriptor->AddName(facts.name.c_str());
    // AAX_SUCCESS is 0, so the OR stays at success only while each step returns it. A failure does
    // not stop the later steps, but it keeps AddEffect from being reached.
    result |= descriptor->AddCategory(facts.instrument ? AAX_ePlugInCategory_SWGenerators
                                                       : AAX_EPlugInCategory_Effect);
    // The setup record holds only a pointer to these characters, so the string has to live until
    // the last StaticDescribe call below.
    const std::string midiNodeName = facts.name + " MIDI In";
    AAX_SInstrumentSetupInfo setup;
    setup.mNeedsGlobalMIDI = false;
    setup.mNeedsInputMIDI = facts.midiInput;
    setup.mInputMIDINodeName = midiNodeName.c_str();
    setup.mInputMIDIChannelMask = 1;
    setup.mNeedsTransport = true;
    setup.mInputStemFormat = AAX_eStemFormat_Stereo;
    setup.mOutputStemFormat = AAX_eStemFormat_Stereo;
    // Goes together with the GUI creation procedure registered below: an effect with an editor
    // gets that procedure, one without leaves its controls to the host.
    setup.mUseHostGeneratedGUI = !facts.editor;
    setup.mCanBypass = true;
    setup.mManufacturerID = aax_ids::manufacturer;
    setup.mProductID = static_cast<AAX_CTypeID>(facts.uniqueId);
    setup.mPluginID = aax_ids::instrumentPlugIn;
    result |= AAX_CInstrumentParameters::StaticDescribe(descriptor, setup);
    if (!facts.instrument)
    {
        // The same record is used again, so the mono component differs from the stereo one only in
        // its stem formats and plug-in ID.
        setup.mInputStemFormat = AAX_eStemFormat_Mono;
        setup.mOutputStemFormat = AAX_eStemFormat_Mono;
        setup.mPluginID = aax_ids::monoPlugIn;
        result |= AAX_CInstrumentParameters::StaticDescribe(descriptor, setup);
    }
    result |= descriptor->AddProcPtr(reinterpret_cast<void *>(&VSTAAXWrapper::Create),
                                     kAAX_ProcPtrID_Create_EffectParameters);
    if (facts.editor)
        result |= descriptor->AddProcPtr(reinterpret_cast<void *>(&VSTAAXWrapperGUI::Create),
                                         kAAX_ProcPtrID_Create_EffectGUI);
    if (result == AAX_SUCCESS)
        result = collection->AddEffect(identifier.c_str(), descriptor);
    return result;
}
} // namespace

AAX_Result GetEffectDescriptions(AAX_ICollection *collection)
{
    AEffect *effect = sharedLibraryLoader().createEffect(VSTAAXWrapper::hostCallback);
    QEL_TRACE("Created VST: %p\n", static_cast<void *>(effect));
    if (effect == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    dispatch(effect, effOpen);
    const EffectFacts facts = readFacts(effect);
    // A null collection or descriptor leaves the result at AAX_ERROR_NULL_OBJECT, yet control
    // still reaches the closing steps, so the effect opened above is closed and reported to the
    // loader on this path too.
    AAX_IEffectDescriptor *descriptor =
        collection != nullptr ? collection->NewDescriptor() : nullptr;
    AAX_Result result = AAX_ERROR_NULL_OBJECT;
    if (descriptor != nullptr)
    {
        result = describe(collection, descriptor, facts);
        // These names are set even when describe failed; the value returned is that of describe
        // alone.
        collection->SetManufacturerName(facts.vendor.c_str());
        collection->AddPackageName(facts.name.c_str());
        collection->AddPackageName(facts.shortName.c_str());
        collection->SetPackageVersion(packageVersion);
    }
    dispatch(effect, effClose);
    sharedLibraryLoader().effectClosed();
    return result;
}
