// Creators of the control, MIDI and sequencer module types, sorted by creator name.
#pragma once

#include "modular/module.h"

// C linkage gives each creator its plain, unmangled symbol name, which also rules out overloads:
// every creator needs a name of its own. A source file that includes this header before defining a
// creator gets the same linkage without repeating it.
extern "C"
{
    t_module *create_after_touch(const char *text);
    t_module *create_and(const char *text);
    t_module *create_audio_in(const char *text);
    t_module *create_audio_out(const char *text);
    t_module *create_breath_ctrl(const char *text);
    // The module has no inputs and one output. Null comes back when the text is refused or memory
    // runs out.
    t_module *create_damper(const char *text);
    t_module *create_honest_polyvkey(const char *text);
    // The text holds six fields in order: sample rate, channel handling, bend range, channel,
    // voices and name. For example, "48000 0 0.5 0 8 keys" makes eight voices and so 24 outputs.
    // Null comes back for unreadable text, a channel out of range, a rate that is not positive and
    // finite, or failed allocation. A voice count out of range is clamped instead.
    t_module *create_itpolyvkey(const char *text);
    t_module *create_keyboard(const char *text);
    t_module *create_less(const char *text);
    t_module *create_level(const char *text);
    t_module *create_mod_wheel(const char *text);
    t_module *create_nand(const char *text);
    t_module *create_nor(const char *text);
    t_module *create_not(const char *text);
    t_module *create_on_off(const char *text);
    t_module *create_on_off2(const char *text);
    t_module *create_on_off3(const char *text);
    t_module *create_on_off4(const char *text);
    t_module *create_or(const char *text);
    t_module *create_passthrough(const char *text);
    t_module *create_pitch_wheel(const char *text);
    t_module *create_pm_polyvkey(const char *text);
    t_module *create_pm_polyvkey_legacy(const char *text);
    t_module *create_pm_polyvkey_restrike(const char *text);
    t_module *create_pm_polyvkey_with_midi_input_wire(const char *text);
    t_module *create_poly_keyboard(const char *text);
    t_module *create_poly_keyboard_with_midi_input(const char *text);
    t_module *create_polykey(const char *text);
    t_module *create_polyvkey(const char *text);
    t_module *create_selector(const char *text);
    t_module *create_sequencer(const char *text);
    t_module *create_sequencer_cv(const char *text);
    t_module *create_sequencer_cv_s(const char *text);
    t_module *create_sequencer_dg(const char *text);
    t_module *create_sequencer_dg_s(const char *text);
    t_module *create_sequencer_sg(const char *text);
    t_module *create_sequencer_sg_s(const char *text);
    t_module *create_start_stop_send(const char *text);
    t_module *create_stereo_audio_in(const char *text);
    t_module *create_stereo_audio_out(const char *text);
    t_module *create_stereo_audio_out_unbound(const char *text);
    t_module *create_stereo_audio_send(const char *text);
    t_module *create_toggle(const char *text);
    t_module *create_transport(const char *text);
    t_module *create_transport_slave(const char *text);
    t_module *create_vkeyboard(const char *text);
    t_module *create_xor(const char *text);
}
