/*
 * Routes the host's extended VST 2 requests to virtual methods and carries the plug-in's own
 * questions back to the host. A request enters through dispatcher, which answers the simple ones
 * itself, gives names, pins and editor keys to three helpers, and leaves the rest to the base
 * class. The virtual methods here are plain defaults, mostly false or 0, so a subclass overrides
 * just what it supports. Calls in the other direction go through callHost, whose integer answer is
 * turned into a bool, a number, a pointer or a text.
 */
#include "platform/vst2/AudioEffectX.h"

#include "platform/vst2/AEffEditor.h"

#include <string.h>

AudioEffectX::AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms,
                           VstInt32 numParams)
    : AudioEffect(audioMaster, numPrograms, numParams)
{
}

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void *ptr,
                                   float opt)
{
    switch (opcode)
    {
        case effProcessEvents:
            return processEvents(static_cast<VstEvents *>(ptr));
        case effCanBeAutomated:
            return canParameterBeAutomated(index) ? 1 : 0;
        case effGetProgramNameIndexed:
        case effGetEffectName:
        case effGetVendorString:
        case effGetProductString:
            return dispatchNames(opcode, index, value, ptr);
        case effGetInputProperties:
        case effGetOutputProperties:
            return dispatchPins(opcode, index, ptr);
        case effGetPlugCategory:
            return getPlugCategory();
        case effGetVendorVersion:
            return getVendorVersion();
        case effVendorSpecific:
            return vendorSpecific(index, value, ptr, opt);
        case effCanDo:
        {
            if (ptr == nullptr)
                return 0;
            // canDo gets a local copy, not the host's own string: at most 255 characters and a
            // terminator, so an override can rely on the text ending within the buffer.
            char text[256];
            vst2::copyText(text, static_cast<const char *>(ptr), sizeof text);
            return canDo(text);
        }
        case vst2::effGetParameterProperties:
            return getParameterProperties(index, static_cast<VstParameterProperties *>(ptr)) ? 1
                                                                                             : 0;
        case effGetVstVersion:
            return getVstVersion();
        case vst2::effEditKeyDown:
        case vst2::effEditKeyUp:
        case vst2::effSetEditKnobMode:
            return dispatchEditorKeys(opcode, index, value, opt);
        case vst2::effGetNumMidiInputChannels:
            return getNumMidiInputChannels();
        case vst2::effGetNumMidiOutputChannels:
            return getNumMidiOutputChannels();
        // Opcodes without a case here reach the base class. Adding a case therefore takes that
        // opcode away from the base, unless the new case calls it too.
        default:
            return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

// Pairs each text request with the byte size that belongs to it: 24 for a program name, 32 for the
// effect name, 64 for the vendor and product strings. The lambda calls the virtual method that
// fills the text, so a new text request needs both its size and its getter here.
VstIntPtr AudioEffectX::dispatchNames(VstInt32 opcode, VstInt32 index, VstIntPtr value, void *ptr)
{
    switch (opcode)
    {
        case effGetProgramNameIndexed:
            // The category travels in value and the program number in index, so the two change
            // places on the way into getProgramNameIndexed.
            return answerText(
                ptr, vst2::programNameSize,
                [&](char *text)
                { return getProgramNameIndexed(static_cast<VstInt32>(value), index, text); });
        case effGetEffectName:
            return answerText(ptr, vst2::effectNameSize,
                              [&](char *text) { return getEffectName(text); });
        case effGetVendorString:
            return answerText(ptr, vst2::nameTextSize,
                              [&](char *text) { return getVendorString(text); });
        case effGetProductString:
            return answerText(ptr, vst2::nameTextSize,
                              [&](char *text) { return getProductString(text); });
        default:
            return 0;
    }
}

// Serves both pin directions, with the opcode choosing the getter. The copy starts zeroed, so
// fields an override leaves alone reach the host as 0, and a false answer leaves the host's record
// untouched.
VstIntPtr AudioEffectX::dispatchPins(VstInt32 opcode, VstInt32 index, void *ptr)
{
    if (ptr == nullptr)
        return 0;
    // Filled in a copy, so the texts reach the host terminated within their fields.
    VstPinProperties pin{};
    const bool answered = opcode == effGetInputProperties ? getInputProperties(index, &pin)
                                                          : getOutputProperties(index, &pin);
    if (!answered)
        return 0;
    // A label that fills its whole field loses its last character here; without this a reader
    // would run on into the field that follows.
    pin.label[sizeof pin.label - 1] = '\0';
    pin.shortLabel[sizeof pin.shortLabel - 1] = '\0';
    memcpy(ptr, &pin, sizeof pin);
    return 1;
}

// Turns the host's key and knob requests into editor calls. Without an editor the answer is 0, the
// same as for a key the editor did not use.
VstIntPtr AudioEffectX::dispatchEditorKeys(VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                           float opt)
{
    AEffEditor *keyEditor = getEditor();
    if (keyEditor == nullptr)
        return 0;
    if (opcode == vst2::effSetEditKnobMode)
        return keyEditor->setKnobMode(static_cast<VstInt32>(value)) ? 1 : 0;
    // The key requests carry the character in index, the virtual-key code in value and the
    // modifier bits in opt.
    vst2::KeyCode key;
    key.character = index;
    key.virt = static_cast<unsigned char>(value);
    // The modifier bits arrive as a float, so 2.0 becomes 2. Going through VstInt32 first matters:
    // converting a float directly to unsigned char is undefined when the value does not fit, while
    // the integer step just keeps the low eight bits.
    key.modifier = static_cast<unsigned char>(static_cast<VstInt32>(opt));
    const bool used =
        opcode == vst2::effEditKeyDown ? keyEditor->onKeyDown(key) : keyEditor->onKeyUp(key);
    return used ? 1 : 0;
}

// The host's answer is dropped. An override that does not call this method has to call wantEvents
// itself to make the request.
void AudioEffectX::resume()
{
    wantEvents();
}

VstInt32 AudioEffectX::processEvents(VstEvents *)
{
    return 0;
}

// Each parameter counts as automatable unless a subclass says otherwise.
bool AudioEffectX::canParameterBeAutomated(VstInt32)
{
    return true;
}

bool AudioEffectX::getParameterProperties(VstInt32, VstParameterProperties *)
{
    return false;
}

bool AudioEffectX::getProgramNameIndexed(VstInt32, VstInt32, char *)
{
    return false;
}

bool AudioEffectX::getInputProperties(VstInt32, VstPinProperties *)
{
    return false;
}

bool AudioEffectX::getOutputProperties(VstInt32, VstPinProperties *)
{
    return false;
}

// Reads the flag that isSynth sets in the AEffect record, so category and flag agree. A plug-in
// that is neither a synth nor content with "unknown" overrides this.
VstPlugCategory AudioEffectX::getPlugCategory()
{
    return (getAeffect()->flags & effFlagsIsSynth) != 0 ? kPlugCategSynth : kPlugCategUnknown;
}

bool AudioEffectX::getEffectName(char *)
{
    return false;
}

bool AudioEffectX::getVendorString(char *)
{
    return false;
}

bool AudioEffectX::getProductString(char *)
{
    return false;
}

VstInt32 AudioEffectX::getVendorVersion()
{
    return 0;
}

VstIntPtr AudioEffectX::vendorSpecific(VstInt32, VstIntPtr, void *, float)
{
    return 0;
}

VstIntPtr AudioEffectX::canDo(const char *)
{
    return 0;
}

VstInt32 AudioEffectX::getVstVersion()
{
    return kVstVersion;
}

VstInt32 AudioEffectX::getNumMidiInputChannels()
{
    return 0;
}

VstInt32 AudioEffectX::getNumMidiOutputChannels()
{
    return 0;
}

bool AudioEffectX::wantEvents()
{
    return callHost(audioMasterWantMidi, 0, 1) != 0;
}

// The filter goes out in the value argument, and the record's address comes back as the integer
// answer. An answer of 0 becomes null, so callers test the pointer before reading through it.
VstTimeInfo *AudioEffectX::getTimeInfo(VstInt32 filter)
{
    return reinterpret_cast<VstTimeInfo *>(callHost(audioMasterGetTime, 0, filter));
}

VstInt32 AudioEffectX::getCurrentProcessLevel()
{
    return static_cast<VstInt32>(callHost(audioMasterGetCurrentProcessLevel));
}

// Fetches a host string by way of the scratch buffer. The scratch starts zeroed, so a host that
// writes nothing yields an empty text, and the last byte is set before copyText looks for the end.
// The caller's text is filled even when the result is false. With a size of 16, a 20-character
// name arrives as its first 15 characters and a terminator.
bool AudioEffectX::hostText(VstInt32 opcode, char *text, size_t size)
{
    // Hosts write up to 64 bytes; the scratch is larger so an over-long answer stays ours.
    char scratch[256] = {};
    const bool answered = callHost(opcode, 0, 0, scratch) != 0;
    scratch[sizeof scratch - 1] = '\0';
    vst2::copyText(text, scratch, size);
    return answered;
}

bool AudioEffectX::getHostVendorString(char *text, size_t size)
{
    return hostText(audioMasterGetVendorString, text, size);
}

bool AudioEffectX::getHostProductString(char *text, size_t size)
{
    return hostText(audioMasterGetProductString, text, size);
}

VstIntPtr AudioEffectX::hostVendorSpecific(VstInt32 index, VstIntPtr value, void *ptr, float opt)
{
    return callHost(vst2::hostVendorSpecific, index, value, ptr, opt);
}

VstIntPtr AudioEffectX::canHostDo(const char *text)
{
    return callHost(audioMasterCanDo, 0, 0, const_cast<char *>(text));
}

bool AudioEffectX::updateDisplay()
{
    return callHost(vst2::hostUpdateDisplay) != 0;
}

bool AudioEffectX::beginEdit(VstInt32 index)
{
    return callHost(audioMasterBeginEdit, index) != 0;
}

bool AudioEffectX::endEdit(VstInt32 index)
{
    return callHost(audioMasterEndEdit, index) != 0;
}
