// Creators of the guitar module family: creation text in, a ready record out (null when the text
// has no readable sample rate or instance name).
#pragma once

struct t_module;

extern "C"
{
    t_module *create_guitar_string(const char *text);
    t_module *create_guitar_string_ht3(const char *text);
    t_module *create_electric_guitar_string(const char *text);
    t_module *create_guitar_pickup(const char *text);
    t_module *create_gtr_amp(const char *text);
    t_module *create_tone_stack(const char *text);
    t_module *create_guitar_soundboard(const char *text);
    t_module *create_guitar_soundboard_ht3(const char *text);
}
