// Recorder-like flute: a bore of 13 tube sections joined by 12 tone holes, blown at the top of
// tube_1 through the flue pipe model and radiating at the end of tube_13 and through its open
// holes. Each note closes a fingering's holes; a note change cross-fades the holes that move while
// the bore keeps sounding. Inputs gate, driving pressure and pitch (octaves, 0 = note 60); one
// output. Notes 60 to 91 are voiced, every other note is silent.
#include "modules/wave_guide/creators.h"
#include "modules/wave_guide/flute_bore.h"
#include "modules/wave_guide/flute_common.h"
#include "modules/wave_guide/flute_excitation.h"
#include "modules/wave_guide/waveguide_module.h"
#include "platform/debug_trace.h"
#include "platform/text_scan.h"

#include <stdlib.h>
#include <string.h>

namespace
{
const int TUBES = 13;
const int HOLES = 12;
const int FLUTE_ROWS = 128;
const int LOWEST_NOTE = 60;
const int VOICED_NOTES = 32; // 60 to 91

const float TUBE_LENGTHS[TUBES] = {0.25f, 0.02f, 0.02f, 0.02f, 0.03f, 0.03f, 0.03f,
                                   0.03f, 0.03f, 0.03f, 0.04f, 0.05f, 0.07f};
const float TUBE_RADIUS = 0.008176f;
const float HOLE_RADII[HOLES] = {0.0034f, 0.0032f, 0.003f,  0.0026f, 0.0027f, 0.0028f,
                                 0.0028f, 0.0026f, 0.0026f, 0.0023f, 0.0026f, 0.0031f};
const float HOLE_LENGTH = 0.008f;

// The closed holes of notes 60 to 91, by hole number, ended by 0.
const signed char FINGERINGS[VOICED_NOTES][HOLES + 1] = {
    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0}, // 60
    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0},
    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0},
    {1, 2, 3, 4, 5, 6, 7, 8, 9, 0},
    {1, 2, 3, 4, 5, 6, 7, 8, 0},
    {1, 2, 3, 4, 5, 6, 7, 0}, // 65
    {1, 2, 3, 4, 5, 6, 0},
    {1, 2, 3, 4, 5, 0},
    {1, 2, 3, 4, 0},
    {1, 2, 3, 0},
    {1, 2, 0}, // 70
    {1, 0},
    {0},
    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0},
    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0},
    {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}, // 75
    {1, 2, 3, 4, 5, 6, 7, 8, 0},
    {1, 2, 3, 4, 5, 6, 7, 0},
    {1, 2, 3, 4, 5, 6, 0},
    {1, 2, 3, 4, 5, 0},
    {1, 2, 3, 4, 0}, // 80
    {1, 2, 3, 0},
    {1, 2, 0},
    {1, 0},
    {0},
    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0}, // 85
    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0},
    {1, 2, 3, 4, 6, 0},
    {1, 2, 3, 0},
    {1, 2, 0},
    {1, 3, 4, 5, 6, 7, 8, 10, 11, 0}, // 90
    {4, 5, 6, 7, 8, 10, 11, 0},
};

const float PRESSURE_GAINS[VOICED_NOTES] = {
    20.999968f, 27.0f,  30.699997f, 30.0f,  31.75f,     37.63999f,  45.519993f, 49.0f,
    60.399994f, 72.0f,  71.0f,      81.56f, 98.709984f, 79.5f,      82.5f,      105.0f,
    104.0f,     130.0f, 131.59999f, 155.0f, 175.0f,     185.79999f, 200.0f,     200.4f,
    225.0f,     267.0f, 371.59998f, 330.0f, 366.0f,     560.0f,     541.6f,     491.0f};

float note_delta_d(int note)
{
    switch (note)
    {
        case 86:
        case 89:
        case 90:
            return 0.003543f;
        case 87:
        case 88:
            return 0.002992f;
        case 91:
            return 0.003858f;
        default:
            return 0.004f;
    }
}

char *element_name(const char *prefix, int number)
{
    char name[24];
    text_printf(name, sizeof name, "%s%d", prefix, number);
    return strdup(name);
}

void set_flute_defaults(t_flute *f)
{
    f->input_count = 3;
    f->output_count = 1;
    f->canal_length = 0.065512f;
    f->canal_length_span = 0.15f;
    f->canal_length_offset = 0.01f;
    f->canal_height = 0.001f;
    f->delta_d = 0.004f;
    f->delta_d_span = 0.01f;
    f->flue_labium_dist = 0.003961f;
    f->jet_width = 0.012961f;
    f->max_jet_width = 0.05f;
    f->min_jet_width = 0.001f;
    f->pipe_area = 0.00021f;
    f->constriction_end_correction = 0.00899f;
    f->mouth_end_correction = 0.00674f;
    f->labium_position = 0.0f;
    f->labium_range = 0.001f;
    f->convection_factor = 0.4f;
    f->jet_ampli_cst = 1.02f;
    f->jet_ampli_span = 5.0f;
    f->b_constant = 0.4f;
    f->vortex_ampli = 0.98f;
    f->vortex_span = 5.0f;
    f->noise_ampli = 0.12f;
    f->noise_span = 10.0f;
    f->St_max_noise = 0.1f;
    f->delta_jet_filter = 1.0f;
}

int add_bore_elements(t_resonator *r)
{
    for (int k = 0; k < TUBES + HOLES; ++k)
    {
        t_cylinder *c = &r->cylinders[k];
        const bool tube = k < TUBES;
        c->name = tube ? element_name("tube_", k + 1) : element_name("chimney_", k - TUBES + 1);
        c->kind = tube ? 0 : 1;
        c->radius_left = c->radius_right = tube ? TUBE_RADIUS : HOLE_RADII[k - TUBES];
        c->length = tube ? TUBE_LENGTHS[k] : HOLE_LENGTH;
        c->step = tube ? cylinder_apply_loss : pipes_chimneys_flute_no_op;
        if (c->name == nullptr || (tube ? create_cylinder(r, c) : create_chimney(r, c)) != 0)
            return -1;
    }
    t_ending *e = &r->endings[0];
    e->name = element_name("tube_", TUBES);
    e->kind = 0;
    e->side = 1;
    e->step = ending_reflect;
    if (e->name == nullptr || bind_radiating_ending(e, r) != 0)
        return -1;
    for (int j = 1; j <= HOLES; ++j)
    {
        t_node *node = &r->nodes[j - 1];
        node->bind = create_node;
        node->branches = (t_node_branch *)calloc(3, sizeof(t_node_branch));
        if (node->branches == nullptr)
            return -1;
        node->branch_count = 3;
        node->right_count = 2;
        node->left_count = 1;
        node->branches[0].name = element_name("tube_", j);
        node->branches[1].name = element_name("chimney_", j);
        node->branches[2].name = element_name("tube_", j + 1);
        for (int b = 0; b < 3; ++b)
        {
            node->branches[b].orientation = b == 0 ? 0 : 1;
            QEL_TRACE("create_pipes_chimneys_flute(): %s : orientation of branch is %s\n",
                      node->branches[b].name != nullptr ? node->branches[b].name : "",
                      b == 0 ? "left" : "right");
        }
        if (node->bind(r, node) != 0)
            return -1;
    }
    return 0;
}

// Each voiced row's closed holes as a name list in fingering order.
int add_fingering_rows(t_resonator *r)
{
    r->rows = (t_resonator_row *)calloc(FLUTE_ROWS, sizeof(t_resonator_row));
    if (r->rows == nullptr)
        return -1;
    r->row_count = FLUTE_ROWS;
    for (int k = 1; k <= FLUTE_ROWS; ++k)
    {
        t_resonator_row *row = &r->rows[k - 1];
        row->index = k;
        if (k < LOWEST_NOTE || k >= LOWEST_NOTE + VOICED_NOTES)
            continue;
        t_name_node **tail = &row->names;
        for (const signed char *hole = FINGERINGS[k - LOWEST_NOTE]; *hole != 0; ++hole)
        {
            t_name_node *name = (t_name_node *)calloc(1, sizeof(t_name_node));
            if (name == nullptr)
                return -1;
            *tail = name;
            tail = &name->next;
            name->name = element_name("chimney_", *hole);
            if (name->name == nullptr)
                return -1;
            ++row->junction_count;
        }
    }
    return 0;
}

// Every row's names resolved to the tone-hole junctions of those names.
int find_pipe_element(t_resonator *r)
{
    for (int32_t k = 1; k <= r->row_count; ++k)
    {
        t_resonator_row *row = &r->rows[k - 1];
        row->index = k;
        row->junctions = nullptr;
        if (row->junction_count <= 0)
            continue;
        row->junctions = (t_node **)calloc((size_t)row->junction_count, sizeof(t_node *));
        if (row->junctions == nullptr)
            return -1;
        int32_t i = 0;
        for (const t_name_node *name = row->names; name != nullptr; name = name->next, ++i)
        {
            for (int32_t j = 0; j < r->node_count && row->junctions[i] == nullptr; ++j)
                if (r->nodes[j].chimney_name != nullptr &&
                    strcmp(r->nodes[j].chimney_name, name->name) == 0)
                    row->junctions[i] = &r->nodes[j];
            if (row->junctions[i] == nullptr) // a row may name only holes of the bore
                return -1;
        }
    }
    return 0;
}

int create_pipes_chimneys_flute(t_resonator *r)
{
    flute_clear_network(r);
    r->fade_period = 4;
    r->fade_rate = 0.0078125f; // a hole moves 1/128 of its area per update
    if (waveguide_allocate(r, TUBES + HOLES, HOLES, 1, 1, 1) != 0 || add_bore_elements(r) != 0 ||
        add_fingering_rows(r) != 0)
        return -1;
    if (flute_bind_mouth(r, "tube_1", 0) != 0)
        return -1;
    return find_pipe_element(r);
}

// The bore stepped element by element, as the network's steps go, one frame at a time.
struct ElementBore
{
    t_resonator *r;
    t_cell_float *entrance, *back;
    static const int ahead = 1;

    float returning(int) const { return back->value; }
    void coefficients_moved() {}
    void enter(int, float entering) { entrance->value = entering; }
    void step(int, int)
    {
        for (int32_t k = 0; k < r->node_count; ++k)
            r->nodes[k].step(&r->nodes[k]);
        for (int32_t k = 0; k < r->ending_count; ++k)
            r->endings[k].step(&r->endings[k]);
        entrance = entrance->prev;
        back = back->prev;
    }
};

// The bore on its matrix, frame i of a run at its frame base; the mouth runs up to the bore's
// ahead frames before the bore steps them. The mouth's cells are reached from copies of its
// first frame's read, the row width and the write's offset from the read, which no other code
// can reach, so that one pointer moving a row a frame reaches both.
struct MatrixBore
{
    t_flute_bore *bore;
    const int ahead = bore->ahead;
    const intptr_t width = bore->width;
    float *const back = bore->top + bore->mouth_read;
    const intptr_t into = bore->mouth_write - bore->mouth_read;

    float returning(int i) const { return back[-i * width]; }
    void coefficients_moved() { flute_bore_load_coefficients(bore); }
    void enter(int i, float entering) { back[-i * width + into] = entering; }
    void step(int i, int n) { flute_bore_steps(bore, i, n); }
};

// Frames from to end of a block; count counts the samples since the block start or the last
// lengthening, and frame i is the bore's frame i - from. The mouth's frames run in stretches of
// up to the bore's ahead frames (200 at most), each followed by the bore's steps of them. A stretch
// starts at each cross-fade step, which moves the coefficients of the frames from it on, and at
// each note change, the note being decided once per run of equal notes. The frames run on a copy of
// the working set whose address stays here, so its states stay out of memory across the stores into
// the bore; everything it calls that can be inlined is, so that they stay in registers.
template <typename Bore>
__attribute__((flatten)) void run_frames(t_flute *f, t_flute_work &work, Bore &bore, int from,
                                         int end, int &count)
{
    t_resonator *r = f->network;
    const int32_t period = r->fade_period;
    t_flute_work w = work;
    int counter = count;
    // A stretch of more than 200 frames could hold two samples that may lengthen the jet delay,
    // of which the counting below sees only the first.
    const int longest = bore.ahead < 200 ? bore.ahead : 200;
    int note_end = from;
    for (int i = from; i < end;)
    {
        if (i == note_end)
        {
            const int32_t d = flute_note(w.pitch[i], r->row);
            if (d != r->row)
            {
                const t_flute_control *c = &f->controls[d - 1];
                f->pressure_gain = c->pressure_gain;
                organ_select_row(r, d);
                f->jet_drive_factor = w.jet_drive_factor = c->jet_drive_factor;
            }
            note_end = flute_note_end(w.pitch, i + 1, end, d);
        }
        int stop = end - i > longest ? i + longest : end;
        stop = note_end < stop ? note_end : stop;
        if (r->fading)
        {
            if (r->fade_counter == period)
            {
                organ_update_crossfades(r);
                bore.coefficients_moved();
                r->fade_counter = 1;
            }
            else
                ++r->fade_counter;
        }
        if (r->fading)
        {
            // the stretch's further frames count towards the next step, which starts the next
            if (r->fade_counter <= period && i + 1 + (period - r->fade_counter) < stop)
                stop = i + 1 + (period - r->fade_counter);
            r->fade_counter += stop - i - 1;
        }
        const float pressure_gain = f->pressure_gain;
        // Only the 200th sample since the last lengthening may lengthen the jet delay.
        const int chance = counter < 200 ? i + 199 - counter : -1;
        for (int j = i; j < stop; ++j)
        {
            w.out[j] = flute_excite(&w, w.gated, w.pressure[j], bore.returning(j - from),
                                    pressure_gain, 0.98f, 0.01f, j == chance);
            bore.enter(j - from, w.wave_z1);
        }
        if (chance >= i && chance < stop)
            counter = (w.lengthened ? 0 : 200) + stop - chance - 1;
        else
            counter += stop - i;
        bore.step(i - from, stop - i);
        i = stop;
    }
    work = w;
    count = counter;
}

void flute_resonator_process(t_module *m, int n)
{
    t_flute *f = flute_of(m);
    t_flute_work w;
    flute_begin_block(m, &w);
    int counter = 0;
    t_flute_bore *matrix = f->bore;
    if (matrix != nullptr && n > 0 && flute_bore_begin(matrix))
    {
        MatrixBore bore{matrix};
        flute_bore_fill(matrix);
        for (int from = 0;; from += FLUTE_BORE_RUN)
        {
            const int end = n - from > FLUTE_BORE_RUN ? from + FLUTE_BORE_RUN : n;
            run_frames(f, w, bore, from, end, counter);
            if (end == n)
            {
                flute_bore_drain(matrix, end - from);
                break;
            }
            flute_bore_carry(matrix, end - from);
        }
        flute_bore_end(matrix);
    }
    else
    {
        ElementBore bore{f->network, f->entrance, f->return_cursor};
        run_frames(f, w, bore, 0, n, counter);
        f->entrance = bore.entrance;
        f->return_cursor = bore.back;
    }
    flute_store_work(f, &w);
}
} // namespace

t_module *create_flute_resonator(const char *text)
{
    t_flute_module *x = flute_module_new(text, "flute_resonator");
    if (x == nullptr)
        return nullptr;
    x->module.process = flute_resonator_process;
    t_flute *f = &x->flute;
    set_flute_defaults(f);
    bool built = flute_create_network(f, "flute_resonator") == 0 &&
                 create_pipes_chimneys_flute(f->network) == 0 && flute_prepare(f) == 0;
    if (built)
    {
        flute_derive_distance(f);
        f->jet_delay = f->resting_jet_delay;
        flute_place_jet_cursors(f, f->jet_delay);
        built = create_flute_control(f) == 0;
    }
    if (!built)
    {
        module_free(&x->module);
        return nullptr;
    }
    for (int32_t k = 0; k < f->control_count; ++k)
    {
        t_flute_control *c = &f->controls[k];
        const int note = k + 1;
        const bool voiced = note >= LOWEST_NOTE && note < LOWEST_NOTE + VOICED_NOTES;
        c->pressure_gain = voiced ? PRESSURE_GAINS[note - LOWEST_NOTE] : 0.0f;
        c->delta_d = note_delta_d(note);
        c->pipe_area = f->pipe_area;
        c->flue_labium_dist = f->flue_labium_dist;
        c->jet_width = f->jet_width;
        update_flute_pipe_coefficients(f, c);
    }
    t_resonator *r = f->network;
    f->pipe_area = 412.24802f / r->inputs[0].impedance;
    flute_derive_mouth(f);
    r->row = 0;
    f->entrance = r->inputs[0].line->first;
    f->return_cursor = r->inputs[0].line->last;
    f->pressure_gain = 0.0f;
    f->bore = flute_bore_create(r, &f->entrance, &f->return_cursor); // none: stepped one by one
    return &x->module;
}
