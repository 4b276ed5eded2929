// Creators of the wave-guide module types, each from its creation text; null when the text does
// not parse or describes no buildable bore.
#pragma once

#include "modular/module.h"

t_module *create_brass(const char *text);
t_module *create_tube(const char *text);
t_module *create_tube4(const char *text);
t_module *create_flute_resonator(const char *text);
t_module *create_organ(const char *text);
t_module *create_reverb(const char *text);
t_module *create_spring_reverb(const char *text);
t_module *create_string_machine(const char *text);
// The organ's and the flute's network holder; no catalogue entry names it.
t_module *create_resonator_module(const char *text);
