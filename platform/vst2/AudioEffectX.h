// The extended VST 2 plug-in base: events, pins, names, vendor requests, can-do strings, editor
// keys, and the host services of the extended interface (time, process level, host strings,
// vendor-specific calls, edits, display update).
#pragma once

#include "platform/vst2/AudioEffect.h"

class AudioEffectX : public AudioEffect
{
public:
    AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);

    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void *ptr,
                         float opt) override;
    // Tells the host that the plug-in wants MIDI events.
    void resume() override;

    // The host's requests of the extended interface.
    virtual VstInt32 processEvents(VstEvents *events);
    virtual bool canParameterBeAutomated(VstInt32 index);
    virtual bool getParameterProperties(VstInt32 index, VstParameterProperties *properties);
    virtual bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char *text);
    virtual bool getInputProperties(VstInt32 index, VstPinProperties *properties);
    virtual bool getOutputProperties(VstInt32 index, VstPinProperties *properties);
    virtual VstPlugCategory getPlugCategory();
    virtual bool getEffectName(char *name);
    virtual bool getVendorString(char *text);
    virtual bool getProductString(char *text);
    virtual VstInt32 getVendorVersion();
    virtual VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void *ptr, float opt);
    // 1 yes, -1 no, 0 don't know (some answers use the upper bits, hence the width).
    virtual VstIntPtr canDo(const char *text);
    virtual VstInt32 getVstVersion();
    virtual VstInt32 getNumMidiInputChannels();
    virtual VstInt32 getNumMidiOutputChannels();

    // Set-up of the AEffect record.
    void isSynth(bool state = true) { setFlag(effFlagsIsSynth, state); }

    // Host services. Texts from the host are cut to size bytes, terminator included.
    bool wantEvents();
    // The host's time record for the given request flags, or null.
    VstTimeInfo *getTimeInfo(VstInt32 filter);
    VstInt32 getCurrentProcessLevel();
    bool getHostVendorString(char *text, size_t size);
    bool getHostProductString(char *text, size_t size);
    VstIntPtr hostVendorSpecific(VstInt32 index, VstIntPtr value, void *ptr, float opt);
    // The host's answer as it gives it (non-zero for yes).
    VstIntPtr canHostDo(const char *text);
    bool updateDisplay();
    bool beginEdit(VstInt32 index);
    bool endEdit(VstInt32 index);

private:
    VstIntPtr dispatchNames(VstInt32 opcode, VstInt32 index, VstIntPtr value, void *ptr);
    VstIntPtr dispatchPins(VstInt32 opcode, VstInt32 index, void *ptr);
    VstIntPtr dispatchEditorKeys(VstInt32 opcode, VstInt32 index, VstIntPtr value, float opt);
    bool hostText(VstInt32 opcode, char *text, size_t size);
};
