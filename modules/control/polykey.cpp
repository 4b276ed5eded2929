// Polyphonic keyboard: per voice v a gate (output 2v+1) and a pitch (2v+2); the last third of its
// 3 x voices outputs is never written.
#include "modules/control/creators.h"
#include "modules/control/polykey_engine.h"

t_module *create_polykey(const char *text)
{
    return polykey_engine_create(text, false, "polykey");
}
