// Creators of the modal module types, sorted by creator name.
#pragma once

#include "modular/module.h"

// C linkage gives each creator a plain symbol equal to its name, so no two can share a name and
// differ only in arguments. A source file defining one must include this header first, or its
// definition gets a C++ symbol and the callers fail to link. The block has no __cplusplus guard,
// so only C++ sources can include it.
extern "C"
{
    t_module *create_beam(const char *text);
    t_module *create_bowed_beam(const char *text);
    t_module *create_bowed_marimba(const char *text);
    t_module *create_bowed_membrane(const char *text);
    t_module *create_bowed_plate(const char *text);
    t_module *create_bowed_string(const char *text);
    t_module *create_electric_piano(const char *text);
    t_module *create_fork(const char *text);
    t_module *create_mallet(const char *text);
    t_module *create_mallet_pd4(const char *text);
    t_module *create_marimba(const char *text);
    t_module *create_membrane(const char *text);
    t_module *create_noise_damper(const char *text);
    t_module *create_noise_mallet(const char *text);
    t_module *create_pick_up(const char *text);
    t_module *create_plate(const char *text);
    t_module *create_plectre(const char *text);
    t_module *create_qel_mallet(const char *text);
    t_module *create_qel_resonator(const char *text);
    t_module *create_soundboard(const char *text);
    t_module *create_string(const char *text);
    t_module *create_vd_mallet(const char *text);
    t_module *create_vd_reso_col(const char *text);
    t_module *create_vd_resonator(const char *text);
}
