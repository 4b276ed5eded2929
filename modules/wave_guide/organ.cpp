// Street pipe organ: 61 pipes, one per note from 36 to 96, each sounding through the flue pipe
// model; notes outside that range use the nearest pipe with no pressure and stay silent. Inputs
// gate, driving pressure and pitch (octaves, 0 = note 60); one output. A note change starts the
// new note's pipe from silence.
#include "modules/wave_guide/organ.h"

#include "modules/wave_guide/creators.h"
#include "modules/wave_guide/flute_common.h"
#include "modules/wave_guide/flute_excitation.h"
#include "modules/wave_guide/waveguide_module.h"
#include "platform/text_scan.h"

#include <stdlib.h>
#include <string.h>

namespace
{
// Builds the organ on the shared flute record and renders it in stretches of constant note.
// create_organ fills in defaults, replaces the generic network with the pipes, then computes one
// control entry per note from the voicing table. During a block, organ_process works on a
// t_flute_work copy of the record's state, while the delay-line cursors live in the network's rows
// and move there. organ_change_note edits the record instead, so the copy has to be stored before
// it runs and loaded again after it. Rows and controls both sit at index note - 1.
const int LOWEST_PIPE = 36;
const int PIPE_COUNT = 61;
// Rows stand for notes 1 to 128, more than there are pipes, so a row exists for notes at either
// end that merely borrow a pipe.
const int ORGAN_ROWS = 128;

// One pipe's settings. Length and radius shape the cylinder in add_pipes; the other fields are
// copied into the note's control entry by organ_init_pipe_controls and reach the record at a note
// change.
struct PipeVoicing
{
    float length, radius; // m
    float pressure_gain, output_gain;
    float jet_width, flue_labium_dist, delta_d; // m
};

// Position decides the note, so entries must stay in ascending order without gaps: entry 0 is note
// 36, entry 24 is note 60 and entry 60 is note 96.
const PipeVoicing VOICING[PIPE_COUNT] = {
    {2.45f, 0.024f, 5.0f, 0.15f, 0.028024f, 0.00585f, 0.008504f},             // 36
    {2.33f, 0.023f, 5.43f, 0.126722f, 0.026181f, 0.006291f, 0.00811f},        // 37
    {2.17f, 0.023f, 5.9f, 0.126269f, 0.021882f, 0.005157f, 0.008661f},        // 38
    {2.05f, 0.023f, 8.0f, 0.092f, 0.024031f, 0.006417f, 0.008425f},           // 39
    {1.92f, 0.023f, 6.4f, 0.09039f, 0.026181f, 0.006039f, 0.007638f},         // 40
    {1.82f, 0.022f, 7.9f, 0.090222f, 0.024646f, 0.006165f, 0.00811f},         // 41
    {1.72f, 0.022f, 9.429996f, 0.052182f, 0.028945f, 0.006165f, 0.007953f},   // 42
    {1.6f, 0.021f, 9.49999f, 0.045393f, 0.027409f, 0.005283f, 0.007402f},     // 43
    {1.5f, 0.021f, 12.0f, 0.045077f, 0.022496f, 0.005283f, 0.008189f},        // 44
    {1.42f, 0.02f, 12.599998f, 0.040873f, 0.024646f, 0.005031f, 0.008504f},   // 45
    {1.34f, 0.0198f, 11.35098f, 0.02544f, 0.029559f, 0.004843f, 0.008189f},   // 46
    {1.27f, 0.0188f, 13.0f, 0.047385f, 0.028024f, 0.006291f, 0.005827f},      // 47
    {1.17f, 0.0178f, 13.799994f, 0.04f, 0.022496f, 0.004843f, 0.005669f},     // 48
    {1.13f, 0.0097f, 12.0f, 0.025667f, 0.010213f, 0.004024f, 0.005669f},      // 49
    {1.07f, 0.0096f, 14.0f, 0.01564f, 0.010827f, 0.004024f, 0.006693f},       // 50
    {1.01f, 0.0095f, 14.199991f, 0.020184f, 0.011748f, 0.00415f, 0.006693f},  // 51
    {0.95f, 0.0094f, 16.259993f, 0.0148f, 0.01052f, 0.003835f, 0.005669f},    // 52
    {0.9f, 0.0093f, 17.20999f, 0.01558f, 0.012976f, 0.003457f, 0.005669f},    // 53
    {0.85f, 0.0092f, 18.699999f, 0.014143f, 0.014512f, 0.003646f, 0.005669f}, // 54
    {0.8f, 0.0091f, 20.099997f, 0.0122f, 0.014205f, 0.003583f, 0.005669f},    // 55
    {0.75f, 0.009f, 24.0f, 0.010247f, 0.012669f, 0.003961f, 0.005669f},       // 56
    {0.71f, 0.0089f, 25.0f, 0.01f, 0.014819f, 0.003709f, 0.005669f},          // 57
    {0.67f, 0.0088f, 29.0f, 0.00817f, 0.016047f, 0.003709f, 0.005669f},       // 58
    {0.63f, 0.00875f, 33.0f, 0.00704f, 0.013591f, 0.003835f, 0.005827f},      // 59
    {0.59f, 0.00877f, 34.66999f, 0.01f, 0.013591f, 0.004024f, 0.004f},        // 60
    {0.55f, 0.00866f, 45.0f, 0.009008f, 0.011748f, 0.004276f, 0.004f},        // 61
    {0.51f, 0.00855f, 44.0f, 0.01f, 0.011748f, 0.004024f, 0.004f},            // 62
    {0.47f, 0.00844f, 45.0f, 0.01f, 0.011134f, 0.003646f, 0.004f},            // 63
    {0.44f, 0.00833f, 58.0f, 0.007f, 0.010213f, 0.00352f, 0.004f},            // 64
    {0.41f, 0.00822f, 69.0f, 0.007646f, 0.008984f, 0.003835f, 0.004f},        // 65
    {0.38f, 0.00811f, 59.09999f, 0.009646f, 0.009598f, 0.003583f, 0.004f},    // 66
    {0.36f, 0.008f, 75.79999f, 0.008646f, 0.009905f, 0.003583f, 0.004f},      // 67
    {0.33f, 0.00789f, 78.7f, 0.003236f, 0.009598f, 0.003016f, 0.004f},        // 68
    {0.32f, 0.00778f, 84.29999f, 0.004598f, 0.011748f, 0.003331f, 0.004f},    // 69
    {0.3f, 0.00767f, 80.79999f, 0.004f, 0.012055f, 0.003268f, 0.004f},        // 70
    {0.29f, 0.00756f, 87.7f, 0.003004f, 0.014512f, 0.003268f, 0.004f},        // 71
    {0.28f, 0.0075f, 109.0f, 0.002833f, 0.015126f, 0.003142f, 0.004f},        // 72
    {0.26f, 0.00745f, 120.0f, 0.002698f, 0.014819f, 0.00352f, 0.004f},        // 73
    {0.24f, 0.0074f, 131.0f, 0.002111f, 0.013591f, 0.003142f, 0.004f},        // 74
    {0.22f, 0.00735f, 141.0f, 0.002053f, 0.014205f, 0.003772f, 0.004f},       // 75
    {0.2f, 0.00735f, 169.0f, 0.002052f, 0.010827f, 0.003016f, 0.004f},        // 76
    {0.19f, 0.0073f, 193.0f, 0.001823f, 0.012976f, 0.002701f, 0.004f},        // 77
    {0.18f, 0.00725f, 246.0f, 0.001813f, 0.012055f, 0.003457f, 0.004f},       // 78
    {0.17f, 0.0072f, 275.0f, 0.00173f, 0.011134f, 0.003268f, 0.004f},         // 79
    {0.16f, 0.00715f, 266.0f, 0.001743f, 0.015126f, 0.004213f, 0.004f},       // 80
    {0.15f, 0.0071f, 299.0f, 0.001571f, 0.013898f, 0.003394f, 0.004f},        // 81
    {0.14f, 0.00705f, 272.0f, 0.001671f, 0.013591f, 0.002953f, 0.004f},       // 82
    {0.13f, 0.0071f, 399.0f, 0.001046f, 0.012055f, 0.003268f, 0.004f},        // 83
    {0.12f, 0.007f, 396.0f, 0.001175f, 0.013591f, 0.00289f, 0.00378f},        // 84
    {0.11f, 0.00695f, 543.0f, 0.000813f, 0.012055f, 0.003142f, 0.005197f},    // 85
    {0.1f, 0.0069f, 548.0f, 0.000908f, 0.008984f, 0.002764f, 0.003543f},      // 86
    {0.09f, 0.00685f, 555.0f, 0.000889f, 0.008984f, 0.002449f, 0.005669f},    // 87
    {0.08f, 0.0068f, 575.0f, 0.001279f, 0.01574f, 0.00415f, 0.004252f},       // 88
    {0.08f, 0.0068f, 742.0f, 0.00097f, 0.009905f, 0.003268f, 0.004252f},      // 89
    {0.08f, 0.0067f, 823.0f, 0.000804f, 0.013591f, 0.003394f, 0.004567f},     // 90
    {0.08f, 0.00675f, 924.0f, 0.000614f, 0.018504f, 0.003709f, 0.004567f},    // 91
    {0.07f, 0.0066f, 1156.0f, 0.000604f, 0.008063f, 0.003583f, 0.005039f},    // 92
    {0.07f, 0.00655f, 1300.0f, 0.000355f, 0.011441f, 0.004024f, 0.005039f},   // 93
    {0.06f, 0.0065f, 1450.0f, 0.000369f, 0.008984f, 0.003583f, 0.005512f},    // 94
    {0.06f, 0.0064f, 1600.0f, 0.000361f, 0.011748f, 0.003583f, 0.005669f},    // 95
    {0.06f, 0.0063f, 1613.0f, 0.000357f, 0.016968f, 0.003457f, 0.003858f},    // 96
};

// Notes without a pipe of their own: no pressure, so they stay silent.
const PipeVoicing SILENT = {0.0f, 0.0f, 0.0f, 0.004f, 0.013f, 0.004f, 0.004f};

// Returns a reference into constant data, so there is nothing to free. Note 96 gives VOICING[60],
// while 35 and 97 both give SILENT. SILENT has zero length and radius, so geometry for such notes
// must be taken from the row's pipe, not from here.
const PipeVoicing &voicing_of(int note)
{
    return note >= LOWEST_PIPE && note < LOWEST_PIPE + PIPE_COUNT ? VOICING[note - LOWEST_PIPE]
                                                                  : SILENT;
}

// Each call returns a fresh heap string, or null when strdup fails, which callers have to check.
// Cylinders, endings and rows get separate copies of equal text, so no two of them hold the same
// pointer.
char *pipe_name(int note)
{
    char name[16];
    text_printf(name, sizeof name, "tube_%d", note);
    return strdup(name);
}

// Switches to note d's pipe: the pipe and the jet line start from silence, the note's voicing
// and coefficients replace the record's, the states start from rest.
void organ_change_note(t_flute *f, int32_t d)
{
    // Requires d between 1 and the row count, since both the row and the control entry are taken
    // at d - 1 without a check.
    t_resonator *r = f->network;
    // Recording the row here is what makes organ_process see the note as current and not restart
    // the pipe at the next stretch.
    r->row = d;
    t_resonator_row *row = &r->rows[d - 1];
    const t_flute_control *c = &f->controls[d - 1];
    // These are addresses of the row's cursors, not of the cells they point to, so they stay right
    // while organ_run moves the cursors.
    f->row_first = &row->first;
    f->row_read = &row->read;
    f->row_right_read = &row->right_read;
    f->pipe_ending = row->ending;
    // Only the values are cleared; the row's cursors stay where they were. With each of the
    // cell_count cells at zero, the starting position makes no difference to the sound.
    t_cell_float *cell = row->first;
    for (int32_t i = 0; i < row->cell_count; ++i, cell = cell->next)
        cell->value = 0.0f;
    cell = f->jet_write;
    for (int32_t i = 0; i < f->jet_line_length; ++i, cell = cell->next)
        cell->value = 0.0f;
    // The delay and the read cursor are reset together, so that the cursor's place next to the
    // write cursor goes with a delay of the full line.
    f->jet_delay = f->jet_line_length;
    f->jet_read = f->jet_write->prev;
    t_ending *e = row->ending;
    // The ending's cursors are realigned with the row's right-hand read position, the write cell
    // being the next one along. They must refer to the new row's line before the first reflection
    // runs.
    e->read = row->right_read;
    e->write = row->right_read->next;
    e->x1 = e->y1 = 0.0f;

    // organ_process passes both gains from the record to organ_run, so copying them here is what
    // applies the new voicing. For a note such as 20 the pressure gain becomes 0.
    f->output_gain = c->output_gain;
    f->pressure_gain = c->pressure_gain;
    f->jet_width = c->jet_width;
    f->jet_flux_factor = c->jet_flux_factor;
    f->radiation_term = c->radiation_term;
    f->half_mouth_mass = c->half_mouth_mass;
    f->pipe_admittance = c->pipe_admittance;
    f->jet_drive_factor = c->jet_drive_factor;
    f->bernoulli = c->bernoulli;
    f->mouth_e = c->mouth_e;
    f->mouth_f = c->mouth_f;
    f->mouth_g = c->mouth_g;
    f->pipe_area = c->pipe_area;
    f->jet_section = c->jet_section;
    f->resting_jet_delay = c->resting_jet_delay;
    f->inverse_mouth_area = c->inverse_mouth_area;
    f->flue_labium_dist = c->flue_labium_dist;
    // These two are derived rather than copied, and must follow the copies above because they use
    // the new note's bernoulli and flue_labium_dist. vortex_ampli and convection_factor belong to
    // the whole organ and are left alone by a note change.
    f->vortex_coef = f->bernoulli * f->vortex_ampli;
    // Equals distance times sample rate over the convection factor. For note 60 at 48000 Hz with
    // the default factor 0.4, that is 0.004024 * 48000 / 0.4, about 482.9.
    f->delay_factor = f->flue_labium_dist / ((1.0f / f->sample_rate) * f->convection_factor);

    f->jet_velocity = f->reference_velocity = f->mouth_pressure = 0.0f;
    f->noise_x1 = f->noise_x2 = f->noise_y1 = f->noise_y2 = 0.0f;
    f->jet_flow = f->acoustic_flow = 0.0f;
    f->wave_v1 = f->wave_v2 = f->wave_z1 = f->wave_z2 = f->wave_q1 = f->wave_q2 = 0.0f;
    f->jet_x1 = f->jet_x2 = 0.0f;
    // The same starting value create_organ gives it, so a changed note begins as a new organ does.
    f->filter_index = -1;
}

// Frames from to end of the current note on a copy of the working set whose address stays in
// this function, so the states ride in registers across the frames instead of being reloaded
// after every store into a delay line.
static void organ_run(t_flute_work *work, t_resonator_row *row, float pressure_gain,
                      float output_gain, int from, int end)
{
    t_flute_work w = *work;
    for (int i = from; i < end; ++i)
    {
        // The excitation takes what comes back from the pipe at the read cursor, returns the
        // output sample and leaves the wave for the pipe in w.wave_z1. The last argument is true
        // only on the block's first frame, not at the start of a later stretch: one that begins at
        // frame 20 passes false throughout.
        w.out[i] = flute_excite(&w, w.gated, w.pressure[i], row->read->value, pressure_gain, 0.92f,
                                output_gain, i == 0);
        // Must follow flute_excite, which produces this frame's wave, and precede the cursor
        // moves, which make another cell the first one.
        row->first->value = w.wave_z1;
        ending_reflect(row->ending);
        // The samples stay put and the three cursors step back together, so every stored value
        // ages by one place without copying. Moving one cursor alone would change the pipe's delay
        // and so its pitch. The cursors belong to the row, so they carry over to the next stretch
        // without a store.
        row->first = row->first->prev;
        row->read = row->read->prev;
        row->right_read = row->right_read->prev;
    }
    *work = w;
}

// Cuts the block wherever the note changes, so that the inner loop runs with fixed gains and one
// row. If the pitch moves to another note at frame 20 of 64, frames 0 to 19 and 20 to 63 are run
// separately.
void organ_process(t_module *m, int n)
{
    t_flute *f = flute_of(m);
    t_flute_work w;
    flute_begin_block(m, &w);
    t_resonator *r = f->network;
    for (int i = 0; i < n;)
    {
        const int32_t d = flute_note(w.pitch[i], r->row);
        if (d != r->row)
        {
            // The order is store, change, load. Without the store, state that the note change
            // leaves alone would come back as it was when last saved; without the load, the old
            // note's states and coefficients would go on in the copy.
            flute_store_work(f, &w);
            organ_change_note(f, d);
            flute_load_work(f, &w);
        }
        // The search starts at i + 1 because frame i has already been assigned to note d, so a
        // pitch that changes on every frame still gives stretches of one frame.
        const int end = flute_note_end(w.pitch, i + 1, n, d);
        // The gains are read from the record on each pass, after a possible change, so they belong
        // to note d.
        organ_run(&w, &r->rows[d - 1], f->pressure_gain, f->output_gain, i, end);
        i = end;
    }
    // Keeps the states for the next block; leaving this out would replay the block's starting
    // state.
    flute_store_work(f, &w);
}

// Cylinders and endings of the 61 pipes, then rows naming each note's pipe.
int add_pipes(t_resonator *r)
{
    for (int k = 0; k < PIPE_COUNT; ++k)
    {
        const PipeVoicing &v = VOICING[k];
        t_cylinder *c = &r->cylinders[k];
        // The name is the link between the parts: entry 24 becomes "tube_60", and the row for note
        // 60 asks for that same text.
        c->name = pipe_name(LOWEST_PIPE + k);
        c->kind = 0;
        c->radius_left = c->radius_right = v.radius;
        c->length = v.length;
        c->step = cylinder_apply_loss;
        // The name is tested first, so create_cylinder does not run without one. A failure leaves
        // the network partly built, and create_organ disposes of it.
        if (c->name == nullptr || create_cylinder(r, c) != 0)
            return -1;
    }
    // A separate loop, so that all cylinders exist before any ending is bound against the network.
    for (int k = 0; k < PIPE_COUNT; ++k)
    {
        t_ending *e = &r->endings[k];
        e->name = pipe_name(LOWEST_PIPE + k);
        e->kind = 0;
        e->side = 1;
        e->step = ending_reflect;
        if (e->name == nullptr || bind_radiating_ending(e, r) != 0)
            return -1;
    }
    return 0;
}
// Returns 0 only when each step has worked. The network is cleared first because
// flute_create_network has already given it contents that the organ's own arrays replace.
int organ_build_pipes(t_resonator *r)
{
    flute_clear_network(r);
    if (waveguide_allocate(r, PIPE_COUNT, 0, PIPE_COUNT, 1, 1) != 0 || add_pipes(r) != 0)
        return -1;
    r->rows = (t_resonator_row *)calloc(ORGAN_ROWS, sizeof(t_resonator_row));
    if (r->rows == nullptr)
        return -1;
    // Set as soon as the array exists, so that a teardown after a later failure covers the rows.
    // calloc left unfilled rows with null names and lists, which free accepts.
    r->row_count = ORGAN_ROWS;
    for (int k = 1; k <= ORGAN_ROWS; ++k)
    {
        // Clamps to the nearest pipe: row 20 names tube_36, row 60 names tube_60 and row 110 names
        // tube_96.
        const int note = k < LOWEST_PIPE
                             ? LOWEST_PIPE
                             : (k >= LOWEST_PIPE + PIPE_COUNT ? LOWEST_PIPE + PIPE_COUNT - 1 : k);
        t_resonator_row *row = &r->rows[k - 1];
        row->index = k;
        row->junction_count = 1; // one pipe, named rather than listed
        row->pipe_name = pipe_name(note);
        if (row->pipe_name == nullptr)
            return -1;
    }
    link_resonator_elements(r);
    // A row whose name matched nothing would still hold null here. Later code follows these
    // pointers without testing them, so the build fails now instead.
    for (int k = 0; k < ORGAN_ROWS; ++k)
        if (r->rows[k].pipe == nullptr || r->rows[k].ending == nullptr)
            return -1;
    // tube_36 is also the pipe of row 1, the row create_organ points the record at.
    return flute_bind_mouth(r, "tube_36", 1);
}

// Needs linked rows and allocated controls, and control_count may not exceed the row count, since
// both are indexed by k - 1.
void organ_init_pipe_controls(t_flute *f)
{
    for (int32_t k = 1; k <= f->control_count; ++k)
    {
        t_flute_control *c = &f->controls[k - 1];
        const t_cylinder *pipe = f->network->rows[k - 1].pipe;
        // The area uses the borrowed pipe's radius, so notes without a pipe do not get a zero
        // area. Note 60 gives pi * 0.00877 squared, about 0.000242 square metres; note 20 uses the
        // 0.024 of tube_36.
        c->pipe_area = 3.1415927f * pipe->radius_left * pipe->radius_left;
        const PipeVoicing &v = voicing_of(k);
        c->pressure_gain = v.pressure_gain;
        c->output_gain = v.output_gain;
        c->jet_width = v.jet_width;
        c->flue_labium_dist = v.flue_labium_dist;
        c->delta_d = v.delta_d;
        // Comes last because the coefficients are worked out from the entry's fields set above.
        update_flute_pipe_coefficients(f, c);
    }
}
} // namespace

// Several of these are only starting values: jet_width, flue_labium_dist, pipe_area and
// output_gain are overwritten at each note change. Others, such as convection_factor and
// vortex_ampli, stay in force for every pipe.
void organ_set_defaults(t_flute *f)
{
    f->input_count = 3;
    f->output_count = 1;
    f->canal_length = 0.098031f;
    f->canal_length_span = 0.15f;
    f->canal_length_offset = 0.01f;
    f->canal_height = 0.002f;
    f->delta_d = 0.004f;
    f->delta_d_span = 0.01f;
    f->flue_labium_dist = 0.003331f;
    f->jet_width = 0.012362f;
    f->max_jet_width = 0.04f;
    f->min_jet_width = 0.001f;
    f->pipe_area = 0.00021f;
    f->constriction_end_correction = 0.0089f;
    f->mouth_end_correction = 0.00674f;
    f->labium_position = 0.0f;
    f->labium_range = 0.002f;
    f->convection_factor = 0.4f;
    f->jet_ampli_cst = 0.8614f;
    f->jet_ampli_span = 10.0f;
    f->b_constant = 0.45f;
    f->vortex_ampli = 0.47244f;
    f->vortex_span = 2.5f;
    f->noise_ampli = 1.181f;
    f->noise_span = 120.0f;
    f->St_max_noise = 0.1f;
    f->delta_jet_filter = 1.0f;
    f->output_gain = 1.0f;
}

// Returns a module the caller owns, or null if any stage fails.
t_module *create_organ(const char *text)
{
    t_flute_module *x = flute_module_new(text, "organ");
    if (x == nullptr)
        return nullptr;
    x->module.process = organ_process;
    t_flute *f = &x->flute;
    organ_set_defaults(f);
    // The stages depend on each other in this order, and the first failure skips the rest.
    bool built = flute_create_network(f, "organ") == 0 && organ_build_pipes(f->network) == 0 &&
                 flute_prepare(f) == 0;
    if (built)
    {
        // The jet starts at the longest delay its line can hold, and the cursors are placed to
        // match that delay.
        f->jet_delay = f->resting_jet_delay = f->jet_line_length;
        flute_place_jet_cursors(f, f->jet_delay);
        f->output_gain = 1.0f;
        built = create_flute_control(f) == 0;
    }
    if (!built)
    {
        // Releases the module together with whatever the completed stages attached to it.
        module_free(&x->module);
        return nullptr;
    }
    organ_init_pipe_controls(f);
    t_resonator *r = f->network;
    // Replaces the default area with one taken from the mouth input's impedance, in inverse
    // proportion, before the mouth values are derived. An impedance of zero is not handled here.
    f->pipe_area = 412.24802f / r->inputs[0].impedance;
    flute_derive_mouth(f);
    // Gives the record valid cursors before any note has been played. No control entry is loaded
    // yet, so the pressure gain is set to 0 below until a note change supplies one.
    t_resonator_row *first = &r->rows[0];
    f->row_first = &first->first;
    f->row_read = &first->read;
    f->row_right_read = &first->right_read;
    f->pipe_ending = first->ending;
    f->filter_index = -1;
    f->pressure_gain = 0.0f;
    return &x->module;
}
