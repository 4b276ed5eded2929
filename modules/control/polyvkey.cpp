// Polyphonic velocity keyboard: per voice v a gate (output 3v+1), a pitch (3v+2) and a shaped
// velocity (3v+3).
#include "modules/control/creators.h"
#include "modules/control/polykey_engine.h"

t_module *create_polyvkey(const char *text)
{
    return polykey_engine_create(text, true, "polyvkey");
}
