// Base of a VST 2 plug-in object: owns the AEffect record the host holds, turns the host's
// requests into virtual operations and wraps the host callback. The host's close request deletes
// the object.
#pragma once

#include "platform/vst2/vst2_interface.h"

#include <type_traits>

class AEffEditor;

class AudioEffect
{
public:
    AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    virtual ~AudioEffect();
    AudioEffect(const AudioEffect &) = delete;
    AudioEffect &operator=(const AudioEffect &) = delete;

    AEffect *getAeffect() { return &effectRecord; }

    // The host's requests. Text requests get a cleared buffer at least 256 bytes long; the
    // dispatcher cuts what is written there to the size the request allows.
    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void *ptr,
                                 float opt);
    virtual void open() {}
    virtual void close() {}
    virtual void setProgram(VstInt32 program);
    virtual VstInt32 getProgram() { return currentProgram; }
    virtual void setProgramName(const char *name);
    virtual void getProgramName(char *name);
    virtual void getParameterLabel(VstInt32 index, char *label);
    virtual void getParameterDisplay(VstInt32 index, char *text);
    virtual void getParameterName(VstInt32 index, char *text);
    virtual void setSampleRate(float newRate) { currentSampleRate = newRate; }
    virtual void setBlockSize(VstInt32 newSize) { currentBlockSize = newSize; }
    virtual void suspend() {}
    virtual void resume() {}
    // Answers the size of the bytes and stores their address in *data; they stay valid until
    // the next call. 0 when there is nothing to save.
    virtual VstInt32 getChunk(void **data, bool isPreset);
    virtual VstInt32 setChunk(void *data, VstInt32 byteSize, bool isPreset);
    virtual void setParameter(VstInt32 index, float value);
    virtual float getParameter(VstInt32 index);
    virtual void processReplacing(float **inputs, float **outputs, VstInt32 sampleFrames) = 0;

    // Set-up of the AEffect record.
    void setUniqueID(VstInt32 id) { effectRecord.uniqueID = id; }
    void setVersion(VstInt32 version) { effectRecord.version = version; }
    void setNumInputs(VstInt32 count) { effectRecord.numInputs = count; }
    void setNumOutputs(VstInt32 count) { effectRecord.numOutputs = count; }
    void setNumParams(VstInt32 count);
    void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
    void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }
    // Takes ownership of the editor and deletes the previous one; null only deletes.
    void setEditor(AEffEditor *newEditor);

    AEffEditor *getEditor() const { return effectEditor; }
    float getSampleRate() const { return currentSampleRate; }
    VstInt32 getBlockSize() const { return currentBlockSize; }
    VstInt32 getNumPrograms() const { return programCount; }
    VstInt32 getNumParams() const { return parameterCount; }
    VstInt32 getNumInputs() const { return effectRecord.numInputs; }
    VstInt32 getNumOutputs() const { return effectRecord.numOutputs; }

    // Host callback wrappers; without a callback every answer is 0.
    bool hasHostCallback() const { return hostCallback != nullptr; }
    VstIntPtr callHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void *ptr = nullptr, float opt = 0.0f);
    VstInt32 getMasterVersion();
    // Tells the host that parameter index now has the value (automation).
    void reportAutomation(VstInt32 index, float value);
    void setParameterAutomated(VstInt32 index, float value);

protected:
    void setFlag(VstInt32 flag, bool state);
    // Fills a cleared scratch buffer through fill, then copies it to the host's text cut to size;
    // answers what fill answers (0 when fill answers nothing).
    template <typename Fill>
    static VstIntPtr answerText(void *ptr, size_t size, Fill fill);

private:
    VstIntPtr dispatchText(VstInt32 opcode, VstInt32 index, void *ptr);
    VstIntPtr dispatchEditor(VstInt32 opcode, void *ptr);

    audioMasterCallback hostCallback = nullptr;
    AEffEditor *effectEditor = nullptr;
    float currentSampleRate = 44100.0f;
    VstInt32 currentBlockSize = 1024;
    VstInt32 programCount = 0;
    VstInt32 parameterCount = 0;
    VstInt32 currentProgram = 0;
    AEffect effectRecord{};
};

template <typename Fill>
VstIntPtr AudioEffect::answerText(void *ptr, size_t size, Fill fill)
{
    if (ptr == nullptr)
        return 0;
    char scratch[256] = {};
    VstIntPtr answer = 0;
    if constexpr (std::is_void_v<decltype(fill(scratch))>)
        fill(scratch);
    else
        answer = fill(scratch);
    scratch[sizeof scratch - 1] = '\0';
    vst2::copyText(static_cast<char *>(ptr), scratch, size);
    return answer;
}
