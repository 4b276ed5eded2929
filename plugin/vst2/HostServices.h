// What the scripts' `host` library asks of the plug-in object: display updates and the NKS host
// extension (key states, key colours, kinds and names, main-thread callbacks).
#pragma once

#include <string>

struct NksKeyInfo
{
    int colour = 16; // index into the NKS colour list; 16 is "Default"
    int kind = 0;    // 0 "Default", 1 "Control"
    std::string name;
};

class HostServices
{
public:
    virtual ~HostServices() = default;

    // Asks the host to read names, values and program names again.
    virtual void updateDisplay() = 0;
    // Whether the host offered the NKS vendor callbacks.
    virtual bool supportsNKS() const = 0;
    // Asks for one callbacks.nksMainThreadCallback() on the user-interface thread.
    virtual void requestNKSMainThreadCallback() = 0;
    virtual void setNKSNotePressed(int note, bool pressed) = 0;
    // One entry per MIDI note 0 to 127.
    virtual void setNKSNoteInfo(const NksKeyInfo (&keys)[128]) = 0;
};
