// What the host-parameter store needs of the plug-in object that owns it: the host's vendor string
// and its automation, edit and display reports. The VST 2 plug-in implements it over its host
// callback; tests answer it themselves.
#pragma once

#include <stddef.h>

class HostParameterLink
{
public:
    virtual ~HostParameterLink() = default;
    // Writes the host's vendor string into text (size bytes); false when the host does not answer.
    virtual bool hostVendorString(char *text, size_t size) = 0;
    // Reports a normalised value to the host as automation (nothing without a host callback).
    virtual void hostAutomate(int index, float value) = 0;
    // Begin and end of an edit; true when the host answers non-zero.
    virtual bool hostBeginEdit(int index) = 0;
    virtual bool hostEndEdit(int index) = 0;
    // Asks the host to read names and values again.
    virtual void hostUpdateDisplay() = 0;
};
