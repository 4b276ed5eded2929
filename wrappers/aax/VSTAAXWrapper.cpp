/*
 * Runs one VST 2 effect as an AAX instance, from its creation through parameters and saved state
 * to the requests it sends back. The constructor gets the effect from the shared loader and opens
 * it, EffectInit publishes its parameters, sets the sample rate and resumes it, and the destructor
 * suspends and closes it. The dispatch helper needs a non-null effect, so callers test for one
 * first. In the other direction hostCallback finds the instance through resvd1 and leaves the
 * answer to answerHost. GetChunk relies on the size that GetChunkSize last recorded.
 */
#include "wrappers/aax/VSTAAXWrapper.h"

#include "platform/debug_trace.h"
#include "wrappers/SharedLibraryLoader.h"
#include "wrappers/aax/aax_identifiers.h"

#include <cmath>
#include <new>
#include <string.h>

namespace
{
// collectEvents stops at its own constant of the same value; raising that one alone would let it
// write past the end of midiEvents.
constexpr int maxEvents = 10000;
// Longer mono buffers are rendered in pieces of this size: 10000 samples take pieces of 4096, 4096
// and 1808.
constexpr int monoScratchFrames = 4096;
constexpr VstInt32 longParameterNameRequest = 0x6010;
constexpr int longParameterNameSize = 2048;
constexpr int32_t chunkVersion = 1;
constexpr uint64_t chunkHeadroom = 0x20000; // room for the state to grow before the host fetches it
constexpr char chunkName[] = "VST data";
constexpr char productString[] = "QEL AAX2 Host";
} // namespace

AAX_IEffectParameters *VSTAAXWrapper::Create()
{
    return new (std::nothrow) VSTAAXWrapper;
}

VSTAAXWrapper::VSTAAXWrapper() : monoScratch(monoScratchFrames)
{
    timeInfo.sampleRate = 44100.0;
    timeInfo.tempo = 120.0;
    timeInfo.timeSigNumerator = 4;
    timeInfo.timeSigDenominator = 4;
    timeInfo.flags = kVstTempoValid | kVstPpqPosValid;

    effect = sharedLibraryLoader().createEffect(hostCallback);
    QEL_TRACE("Created VST: %p\n", static_cast<void *>(effect));
    if (effect == nullptr)
        return;
    eventBlock.resize(sizeof(VstEvents) + maxEvents * sizeof(VstEvent *));
    chunkEventBlock.resize(eventBlock.size());
    midiEvents.resize(maxEvents);
    // Each slot keeps pointing at the record of the same position, so collectEvents only fills
    // records and sets the count. Resizing midiEvents later could leave the slots dangling.
    for (int i = 0; i < maxEvents; ++i)
        eventList()->events[i] = reinterpret_cast<VstEvent *>(&midiEvents[i]);
    instrument = (effect->flags & effFlagsIsSynth) != 0;
    editor = (effect->flags & effFlagsHasEditor) != 0;
    // Set before effOpen, so that a request the effect makes while opening reaches this instance;
    // parameters is still empty then, so an automation request is ignored.
    effect->resvd1 = reinterpret_cast<VstIntPtr>(this);
    dispatch(effOpen);
}

VSTAAXWrapper::~VSTAAXWrapper()
{
    if (effect == nullptr)
        return;
    if (resumed)
        dispatch(effMainsChanged, 0, 0);
    dispatch(effClose);
    effect = nullptr;
    // Told last, since the loader may free the library, and with it the effect's code, once no
    // effect remains.
    sharedLibraryLoader().effectClosed();
}

VstIntPtr VSTAAXWrapper::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void *ptr,
                                  float opt)
{
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

// The long name when the effect keeps one, else its plain name.
std::string VSTAAXWrapper::parameterName(VstInt32 index)
{
    char name[longParameterNameSize] = {};
    if (dispatch(effVendorSpecific, longParameterNameRequest, index, name,
                 static_cast<float>(longParameterNameSize)) == 0)
    {
        // The declined request may have left text in the buffer, so it is cleared before the plain
        // name is asked for.
        memset(name, 0, sizeof name);
        dispatch(effGetParamName, index, 0, name);
    }
    name[longParameterNameSize - 1] = 0;
    return name;
}

AAX_Result VSTAAXWrapper::EffectInit()
{
    // Added even without an effect, so such an instance still has its bypass; RenderAudio then
    // puts out silence.
    masterBypass = new AAX_CParameter<bool>("MasterBypassID", "Master Bypass", false,
                                            AAX_CBinaryTaperDelegate<bool>(),
                                            AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true);
    masterBypass->SetNumberOfSteps(2);
    masterBypass->SetType(AAX_eParameterType_Discrete);
    mParameterManager.AddParameter(masterBypass);
    if (effect == nullptr)
        return AAX_SUCCESS;

    for (VstInt32 i = 0; i < effect->numParams; ++i)
    {
        // The ID is the effect's index in decimal, 3 becoming "3", and the vectors grow in step,
        // so answerHost can use an effect index as the position in them.
        parameterIds.push_back(std::to_string(i));
        parameterNames.push_back(parameterName(i));
        auto *parameter = new QEL_AAX_CParameter(
            effect, i, parameterIds.back(), parameterNames.back(), effect->getParameter(effect, i));
        parameters.push_back(parameter);
        mParameterManager.AddParameter(parameter);
    }

    if (resumed)
        dispatch(effMainsChanged, 0, 0);
    AAX_CSampleRate rate = 0.0;
    // A missing controller, a failed query or a rate that is not finite and positive leaves
    // sampleRate as it was, at first 44100; advanceTime divides by it.
    if (Controller() != nullptr && Controller()->GetSampleRate(&rate) == AAX_SUCCESS &&
        std::isfinite(rate) && rate > 0.0)
        sampleRate = rate;
    // The effect places its events by the time info's rate, so it carries the host's.
    timeInfo.sampleRate = sampleRate;
    dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    dispatch(effMainsChanged, 0, 1);
    resumed = true;
    return AAX_SUCCESS;
}

AAX_Result VSTAAXWrapper::GetChunkIDFromIndex(int32_t index, AAX_CTypeID *chunkID) const
{
    if (index != 0)
        return AAX_ERROR_INVALID_CHUNK_INDEX;
    if (chunkID == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *chunkID = aax_ids::vstChunk;
    return AAX_SUCCESS;
}

// The effect's bank chunk; 0 bytes when it gives none.
VstIntPtr VSTAAXWrapper::effectChunk(void **data)
{
    const VstIntPtr bytes = dispatch(effGetChunk, 0, 0, data);
    return bytes > 0 && *data != nullptr ? bytes : 0;
}

uint64_t VSTAAXWrapper::reservedChunkSize() const
{
    // A state of 1000 bytes reserves 2 * 1000 + 131072 = 133072. The sum is made in 64 bits, so
    // that GetChunkSize can check it against the limit before narrowing it.
    return 2 * static_cast<uint64_t>(lastChunkSize) + chunkHeadroom;
}

AAX_Result VSTAAXWrapper::GetChunkSize(AAX_CTypeID chunkID, uint32_t *size)
{
    if (chunkID != aax_ids::vstChunk)
        return AAX_ERROR_INVALID_CHUNK_ID;
    if (effect == nullptr || size == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    void *data = nullptr;
    lastChunkSize = effectChunk(&data);
    // The record counts its data in 32 bits.
    if (reservedChunkSize() > INT32_MAX)
    {
        // Back to 0, so the refused size does not stand as the limit in GetChunk, which then takes
        // at most 131072 bytes.
        lastChunkSize = 0;
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    }
    *size = static_cast<uint32_t>(reservedChunkSize());
    return AAX_SUCCESS;
}

// The host reserved what GetChunkSize answered: a chunk that has grown past it is refused.
AAX_Result VSTAAXWrapper::GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk *chunk)
{
    if (chunkID != aax_ids::vstChunk)
        return AAX_ERROR_INVALID_CHUNK_ID;
    if (effect == nullptr || chunk == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    void *data = nullptr;
    const VstIntPtr bytes = effectChunk(&data);
    if (static_cast<uint64_t>(bytes) > reservedChunkSize())
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    // The bytes really copied, not the larger reservation; SetChunk passes the effect the count it
    // finds here.
    chunk->fSize = static_cast<int32_t>(bytes);
    chunk->fVersion = chunkVersion;
    chunk->fManufacturerID = aax_ids::manufacturer;
    chunk->fProductID = static_cast<AAX_CTypeID>(effect->uniqueID);
    chunk->fPlugInID = aax_ids::instrumentPlugIn;
    chunk->fChunkID = aax_ids::vstChunk;
    memset(chunk->fName, 0, sizeof chunk->fName);
    memcpy(chunk->fName, chunkName, sizeof chunkName);
    if (bytes > 0)
        memcpy(chunk->fData, data, static_cast<size_t>(bytes));
    return AAX_SUCCESS;
}

// Only the data size and the data are read; a chunk of another id is not this effect's.
AAX_Result VSTAAXWrapper::SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk *chunk)
{
    if (chunkID != aax_ids::vstChunk)
        return AAX_SUCCESS;
    if (effect == nullptr || chunk == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    if (chunk->fSize < 0)
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    // Index 0 means the bank, as in effectChunk, so state is restored in the form it was saved.
    dispatch(effSetChunk, 0, chunk->fSize, const_cast<unsigned char *>(chunk->fData));
    return AAX_SUCCESS;
}

// Indices outside the parameter list name no parameter: such requests are ignored.
VstIntPtr VSTAAXWrapper::answerHost(VstInt32 opcode, VstInt32 index)
{
    const bool known = index >= 0 && static_cast<size_t>(index) < parameters.size();
    switch (opcode)
    {
        case audioMasterAutomate:
            if (known)
                SetParameterNormalizedValue(parameterIds[static_cast<size_t>(index)].c_str(),
                                            effect->getParameter(effect, index));
            return 0;
        case audioMasterGetTime:
            // The address of the member itself: refreshTime updates the record in place before the
            // effect renders.
            return reinterpret_cast<VstIntPtr>(&timeInfo);
        case audioMasterBeginEdit:
            if (known)
                TouchParameter(parameterIds[static_cast<size_t>(index)].c_str());
            return 0;
        case audioMasterEndEdit:
            if (known)
                ReleaseParameter(parameterIds[static_cast<size_t>(index)].c_str());
            return 0;
        default:
            return 0;
    }
}

// The instance is found only through the effect's record: while the effect is being made, only
// requests that need none come.
VstIntPtr VSTAAXWrapper::hostCallback(AEffect *effect, VstInt32 opcode, VstInt32 index, VstIntPtr,
                                      void *ptr, float)
{
    if (opcode == audioMasterVersion)
        return 1;
    if (opcode == audioMasterGetProductString)
    {
        if (ptr == nullptr)
            return 0;
        memcpy(ptr, productString, sizeof productString);
        return 1;
    }
    if (effect == nullptr || effect->resvd1 == 0)
        return 0;
    return reinterpret_cast<VSTAAXWrapper *>(effect->resvd1)->answerHost(opcode, index);
}
