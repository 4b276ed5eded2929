// The performance keyboard at the head of the product voice: the keyboard engine with three
// outputs per voice (gate 3v+1, pitch 3v+2, velocity 3v+3), bend from the pitch wheel only and
// the offset octave + semitones / 12 + fine tuning. Its family: "pm_polyvkey" (the catalogue's,
// MIDI from the graph's bus), "honest_polyvkey" (an idle voice's gate rises on the note's own
// sample), "pm_polyvkey_with_midi_input_wire" (MIDI from input 2), and two unregistered members:
// one that gives a re-struck note a new voice, and the version-1 keyboard whose tuning is an
// absolute reference frequency. Every member stores the type name "pm_polyvkey".
#include "modular/module.h"
#include "modular/module_members.h"
#include "modular/module_parameters.h"
#include "modular/signals.h"
#include "modules/control/creators.h"
#include "modules/control/keyboard_engine.h"
#include "platform/DenormalGuard.h"

#include <math.h>
#include <stdlib.h>

#define PM_POLYVKEY_OUTPUTS_PER_VOICE 3

typedef struct t_pm_polyvkey
{
    t_module module; // engine header; first, so the engine frees the whole block
    t_keyboard_engine engine;
    t_keyboard_linear tuning_fine;
    t_keyboard_exponential unisson_detune;
} t_pm_polyvkey;

static void pm_polyvkey_process(t_module *m, int n)
{
    DenormalGuard guard;
    t_pm_polyvkey *x = (t_pm_polyvkey *)m;
    t_keyboard_engine *k = &x->engine;
    const t_midi_channel_state *state = keyboard_engine_begin(k, m, n);
    t_keyboard_block block;
    block.bend = state != nullptr ? state->pitch : 8192;
    block.offset = (float)k->octave_detune.value.value +
                   (float)k->semitone_detune.value.value / 12.0f + x->tuning_fine.value.value;
    if (m->version == 1)
        block.offset +=
            log2f(((float)k->tuning_int.value.value + (float)k->tuning_dec.value.value / 100.0f) /
                  440.0f);
    block.unison_detune = x->unisson_detune.value.value;
    keyboard_engine_run(k, m, n, state, block);
}


static void pm_polyvkey_destroy(t_module *m)
{
    t_pm_polyvkey *x = (t_pm_polyvkey *)m;
    keyboard_engine_destroy(&x->engine);
    destroy_members(&x->tuning_fine, &x->unisson_detune);
}


static void pm_polyvkey_register(t_pm_polyvkey *x, int version)
{
    t_keyboard_engine *k = &x->engine;
    t_module *m = &x->module;
    const int hidden = PARAM_NOT_LOADED | PARAM_NOT_SAVED;
    // Version 1 saves its absolute reference and leaves the relative tuning out.
    const int absolute = version == 1 ? 0 : PARAM_NOT_SAVED;
    const int relative = version == 1 ? PARAM_NOT_SAVED : 0;
    for (int d = 0; d < 5; ++d)
        module_add_parameter(m, &k->digits[d], hidden | PARAM_NOT_SETTABLE);
    module_add_parameter(m, &k->tuning_int, absolute);
    module_add_parameter(m, &k->tuning_dec, absolute);
    module_add_parameter(m, &k->tuning_type, relative);
    module_add_parameter(m, &k->tuning_note_ref, relative);
    module_add_parameter(m, &x->tuning_fine, relative);
    Parameter *const plain[] = {&k->octave_detune,  &k->semitone_detune, &k->stretch,
                                &k->error,          &k->velocity_curve,  &k->mono_poly,
                                &k->voice_mode,     &k->arp.active,      &k->unisson_mode,
                                &x->unisson_detune, &k->unisson_delay};
    for (Parameter *p : plain)
        module_add_parameter(m, p, 0);
    module_add_parameter(m, &k->alt_unison_on, hidden);
    module_add_parameter(m, &k->alt_unison_mode, hidden);
    module_add_parameter(m, &k->do_hold_pedal, 0);
    module_add_parameter(m, &k->polyphony, hidden);
    module_add_parameter(m, &k->bend_range, hidden);
}

static t_module *pm_polyvkey_construct(int version, const char *text, bool restrike_new_voice,
                                       bool restrike_smoothing, bool strict_retrigger,
                                       bool midi_wire)
{
    t_keyboard_text parsed;
    if (!keyboard_read_text(text, &parsed))
        return nullptr;
    t_pm_polyvkey *x = (t_pm_polyvkey *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    construct_members(&x->tuning_fine, &x->unisson_detune);
    t_module *m = &x->module;
    if (!keyboard_record_init(m, pm_polyvkey_destroy, &parsed, midi_wire,
                              PM_POLYVKEY_OUTPUTS_PER_VOICE, "pm_polyvkey", version))
        return nullptr;
    m->process = pm_polyvkey_process;
    t_keyboard_engine *k = &x->engine;
    k->restrike_new_voice = restrike_new_voice ? 1 : 0;
    k->restrike_smoothing = restrike_smoothing ? 1 : 0;
    k->strict_retrigger = strict_retrigger ? 1 : 0;
    k->tuning_fine = &x->tuning_fine;
    keyboard_engine_init_parameters(k, parsed.bend_range, "");
    x->tuning_fine.init(KEYBOARD_TUNING_FINE, -0.041666668f, 0.041666668f, 0.0f, "tuning_fine", 0);
    x->unisson_detune.init(KEYBOARD_UNISON_DETUNE, 0.001f, 1.0f, 0.005f, "unisson_detune", 0);
    arp_create_parameters(&k->arp, m, parsed.sample_rate, false);
    pm_polyvkey_register(x, version);
    return m;
}

t_module *create_pm_polyvkey(const char *text)
{
    return pm_polyvkey_construct(2, text, false, false, false, false);
}

t_module *create_honest_polyvkey(const char *text)
{
    return pm_polyvkey_construct(2, text, false, false, true, false);
}

t_module *create_pm_polyvkey_with_midi_input_wire(const char *text)
{
    return pm_polyvkey_construct(2, text, false, false, false, true);
}

t_module *create_pm_polyvkey_restrike(const char *text)
{
    return pm_polyvkey_construct(2, text, true, true, false, false);
}

t_module *create_pm_polyvkey_legacy(const char *text)
{
    return pm_polyvkey_construct(1, text, false, false, false, false);
}
