// A creator that keeps the creation text it was handed and builds a pass-through of the same
// instance name, and a lookup that links it to every type name: shows what a script's add hands a
// catalogue creator.
#pragma once

#include "modules/catalogue/catalogue_entry.h"
#include "modules/control/creators.h"

#include <string.h>
#include <string>

inline std::string lastCreationText;

inline t_module *create_recording(const char *text)
{
    lastCreationText = text;
    const char *name = strrchr(text, ' ');
    return create_passthrough((std::string("44100 1024 0 ") + (name ? name + 1 : text)).c_str());
}

inline module_creator recordingLookup(const char *)
{
    return create_recording;
}
