// Monophonic velocity keyboard: gate, pitch and shaped velocity of the highest held note of one
// MIDI channel.
#include "modules/control/creators.h"
#include "modules/control/mono_keyboard.h"

t_module *create_vkeyboard(const char *text)
{
    return mono_keyboard_create(text, true, "vkeyboard");
}
