/*
 * Connects a C host to a C++ plug-in object. The constructor fills a record with plain functions
 * and the object's address; the host calls those functions with the record, and each finds the
 * object and runs its virtual method under a guard. Numbered requests pass through dispatcher,
 * which hands text and editor requests to helpers. In the other direction, callHost passes the
 * same record to the host's callback. The close request destroys the object together with the
 * record inside it, so it must be the last call.
 */
#include "platform/vst2/AudioEffect.h"

#include "platform/process_end_host_calls.h"
#include "platform/vst2/AEffEditor.h"

#include <malloc.h>
#include <stdio.h>
#include <string.h>

namespace
{
// Reads back the address the constructor stored in the record; a null record gives null, which the
// entries below answer with 0 or by doing nothing.
AudioEffect *objectOf(AEffect *e)
{
    return e != nullptr ? static_cast<AudioEffect *>(e->object) : nullptr;
}

// The host is C code: an exception must not unwind into it. Each entry answers its fallback
// instead and says so on the standard error stream.
// Counted as a host's call for its length, for the process's end to wait for.
template <typename Result, typename Call>
Result guarded(const char *entry, Result fallback, Call call)
{
    ProcessEndHostCall counted;
    try
    {
        return call();
    }
    catch (...)
    {
        fprintf(stderr, "%s: exception escaped the plug-in\n", entry);
    }
    return fallback;
}

VstIntPtr dispatchThunk(AEffect *e, int opcode, int index, VstIntPtr value, void *ptr, float opt)
{
    AudioEffect *effect = objectOf(e);
    if (effect == nullptr)
        return 0;
    return guarded("dispatcher", VstIntPtr(0),
                   [&] { return effect->dispatcher(opcode, index, value, ptr, opt); });
}

void setParameterThunk(AEffect *e, int index, float value)
{
    AudioEffect *effect = objectOf(e);
    if (effect == nullptr)
        return;
    // setParameter returns nothing, so the lambda answers a 0 that nobody reads, to give guarded a
    // result type.
    guarded("setParameter", 0,
            [&]
            {
                effect->setParameter(index, value);
                return 0;
            });
}

float getParameterThunk(AEffect *e, int index)
{
    AudioEffect *effect = objectOf(e);
    if (effect == nullptr)
        return 0.0f;
    return guarded("getParameter", 0.0f, [&] { return effect->getParameter(index); });
}

void processReplacingThunk(AEffect *e, float **inputs, float **outputs, int sampleFrames)
{
    AudioEffect *effect = objectOf(e);
    // An empty block ends here, so through this entry processReplacing gets a positive frame
    // count.
    if (effect == nullptr || sampleFrames <= 0)
        return;
    guarded("processReplacing", 0,
            [&]
            {
                effect->processReplacing(inputs, outputs, sampleFrames);
                return 0;
            });
}
} // namespace

void vst2::copyText(char *dst, const char *src, size_t size)
{
    if (dst == nullptr || size == 0)
        return;
    // strnlen looks at no more than size - 1 bytes, which leaves room for the zero. With size 8,
    // "Resonance" becomes "Resonan"; a null src gives an empty text.
    const size_t length = src != nullptr ? strnlen(src, size - 1) : 0;
    if (length > 0)
        memcpy(dst, src, length);
    dst[length] = '\0';
}

AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : hostCallback(audioMaster),
      programCount(numPrograms),
      parameterCount(numParams)
{
    effectRecord.magic = kEffectMagic;
    effectRecord.dispatcher = dispatchThunk;
    // Hosts of this interface version call processReplacing; an older host asking for the
    // accumulating entry gets the replacing one rather than none.
    effectRecord.process = processReplacingThunk;
    effectRecord.setParameter = setParameterThunk;
    effectRecord.getParameter = getParameterThunk;
    effectRecord.numPrograms = numPrograms;
    effectRecord.numParams = numParams;
    // One input and two outputs are defaults; a derived class changes them with setNumInputs and
    // setNumOutputs.
    effectRecord.numInputs = 1;
    effectRecord.numOutputs = 2;
    // The thunks get nothing but the record, so this is their way back to the object. It is also
    // why the object must stay at one address.
    effectRecord.object = this;
    effectRecord.version = 1;
    effectRecord.processReplacing = processReplacingThunk;
    canProcessReplacing();
}

AudioEffect::~AudioEffect()
{
    // This runs after the derived destructor, so an editor still held here must not call into the
    // derived plug-in as it is destroyed.
    delete effectEditor;
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void *ptr,
                                  float opt)
{
    switch (opcode)
    {
        case effOpen:
            open();
            return 0;
        case effClose:
            // close runs while the object is still whole, so a derived override is reached; a
            // virtual call from the base destructor would not reach it. The delete that follows
            // requires an object made with new.
            close();
            delete this; // the record lives in the object: nothing may touch it from here on
            // The instance leaves its many small blocks free inside the heap, where the
            // allocator would keep their pages; they go back to the system with it.
            malloc_trim(0);
            return 1;
        case effSetProgram:
            setProgram(static_cast<VstInt32>(value));
            return 0;
        case effGetProgram:
            return getProgram();
        case effSetProgramName:
            if (ptr != nullptr)
            {
                // setProgramName gets a terminated copy, cut to this size, and not the host's own
                // buffer.
                char name[vst2::programNameSize];
                vst2::copyText(name, static_cast<const char *>(ptr), sizeof name);
                setProgramName(name);
            }
            return 0;
        case effGetProgramName:
        case effGetParamLabel:
        case effGetParamDisplay:
        case effGetParamName:
            return dispatchText(opcode, index, ptr);
        case effSetSampleRate:
            setSampleRate(opt);
            return 0;
        case effSetBlockSize:
            setBlockSize(static_cast<VstInt32>(value));
            return 0;
        case effMainsChanged:
            if (value != 0)
                resume();
            else
                suspend();
            return 0;
        case effGetChunk:
            // The host's pointer is cleared before the call, so it reads null when getChunk stores
            // nothing. A nonzero index asks for the preset and not the whole bank.
            if (ptr == nullptr)
                return 0;
            *static_cast<void **>(ptr) = nullptr;
            return getChunk(static_cast<void **>(ptr), index != 0);
        case effSetChunk:
            // value can be wider than VstInt32. The upper bound keeps the cast below exact:
            // 0x100000001 would otherwise arrive as a size of 1.
            if (ptr == nullptr || value <= 0 || value > 0x7fffffff)
                return 0;
            return setChunk(ptr, static_cast<VstInt32>(value), index != 0);
        case effEditGetRect:
        case effEditOpen:
        case effEditClose:
        case effEditIdle:
            return dispatchEditor(opcode, ptr);
        default:
            return 0;
    }
}

// Each request pairs a text method with the size its answer is cut to. The lambdas return nothing,
// so the host gets 0 even when a text was written.
VstIntPtr AudioEffect::dispatchText(VstInt32 opcode, VstInt32 index, void *ptr)
{
    switch (opcode)
    {
        case effGetProgramName:
            return answerText(ptr, vst2::programNameSize,
                              [&](char *text) { getProgramName(text); });
        case effGetParamLabel:
            return answerText(ptr, vst2::paramTextSize,
                              [&](char *text) { getParameterLabel(index, text); });
        case effGetParamDisplay:
            return answerText(ptr, vst2::paramTextSize,
                              [&](char *text) { getParameterDisplay(index, text); });
        case effGetParamName:
            return answerText(ptr, vst2::nameTextSize,
                              [&](char *text) { getParameterName(index, text); });
        default:
            return 0;
    }
}

VstIntPtr AudioEffect::dispatchEditor(VstInt32 opcode, void *ptr)
{
    // An effect without an editor answers 0 to all editor requests.
    if (effectEditor == nullptr)
        return 0;
    switch (opcode)
    {
        case effEditGetRect:
            // getRect writes through its argument, so a null ptr is turned away before the call.
            return ptr != nullptr && effectEditor->getRect(static_cast<ERect **>(ptr)) ? 1 : 0;
        case effEditOpen:
            return effectEditor->open(ptr) ? 1 : 0;
        case effEditClose:
            effectEditor->close();
            return 0;
        case effEditIdle:
            effectEditor->idle();
            return 0;
        default:
            return 0;
    }
}

void AudioEffect::setProgram(VstInt32 program)
{
    // A number out of range leaves the current program as it was: with 8 programs, 0 to 7 are
    // accepted.
    if (program >= 0 && program < programCount)
        currentProgram = program;
}

void AudioEffect::setProgramName(const char *) {}

void AudioEffect::getProgramName(char *name)
{
    name[0] = '\0';
}

void AudioEffect::getParameterLabel(VstInt32, char *label)
{
    label[0] = '\0';
}

void AudioEffect::getParameterDisplay(VstInt32, char *text)
{
    text[0] = '\0';
}

void AudioEffect::getParameterName(VstInt32, char *text)
{
    text[0] = '\0';
}

VstInt32 AudioEffect::getChunk(void **, bool)
{
    return 0;
}

VstInt32 AudioEffect::setChunk(void *, VstInt32, bool)
{
    return 0;
}

void AudioEffect::setParameter(VstInt32, float) {}

float AudioEffect::getParameter(VstInt32)
{
    return 0.0f;
}

// The count is held twice, for getNumParams and for the host's record, and both must change
// together.
void AudioEffect::setNumParams(VstInt32 count)
{
    parameterCount = count;
    effectRecord.numParams = count;
}

void AudioEffect::setEditor(AEffEditor *newEditor)
{
    // Setting the same editor again must do nothing: the delete below would leave effectEditor
    // pointing at a destroyed object.
    if (newEditor == effectEditor)
        return;
    delete effectEditor;
    effectEditor = newEditor;
    // The flag follows the new pointer, so setting null also tells the host that there is no
    // editor.
    setFlag(effFlagsHasEditor, effectEditor != nullptr);
}

// Changes the given bits and leaves the other flags as they are.
void AudioEffect::setFlag(VstInt32 flag, bool state)
{
    if (state)
        effectRecord.flags |= flag;
    else
        effectRecord.flags &= ~static_cast<VstIntPtr>(flag);
}

VstIntPtr AudioEffect::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void *ptr,
                                float opt)
{
    if (hostCallback == nullptr)
        return 0;
    // The record's address tells the host which effect is calling.
    return hostCallback(&effectRecord, opcode, index, value, ptr, opt);
}

VstInt32 AudioEffect::getMasterVersion()
{
    return static_cast<VstInt32>(callHost(audioMasterVersion));
}

void AudioEffect::reportAutomation(VstInt32 index, float value)
{
    // The parameter's value travels in opt, the float argument; the integer value stays 0.
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

void AudioEffect::setParameterAutomated(VstInt32 index, float value)
{
    // The parameter is set before the host is told, so a host that reads it back from inside the
    // callback meets the new value.
    setParameter(index, value);
    reportAutomation(index, value);
}
