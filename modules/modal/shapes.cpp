// The struck and bowed shapes: each scales its object so that the lowest mode sits at the
// requested frequency, solves its modes, turns the positions in metres into sample-point rows and
// returns the mode bank built from the table, struck ("multi_mode") or bowed
// ("bowed_multi_mode"). The lengths in metres only place the points (and give the plate and
// membrane their aspect ratio).
#include "modules/modal/bowed_multi_mode.h"
#include "modules/modal/creators.h"
#include "modules/modal/modal_bank.h"
#include "modules/modal/mode_table.h"
#include "modules/modal/multi_mode.h"
#include "modules/modal/shape_points.h"
#include "platform/text_scan.h"

#include <math.h>

typedef t_module *(*t_bank_builder)(float sample_rate, int count, t_mode_table *table,
                                    int excitation, int listening, const char *name);

static bool shape_positive(float v)
{
    return v > 0.0f && isfinite(v);
}

static int shape_count(int n)
{
    return n < 1 ? 1 : (n > MODAL_BANK_MAX_MODES ? MODAL_BANK_MAX_MODES : n);
}

typedef t_mode_table *(*t_bar_solver)(int n, float length, float stiffness, float mass,
                                      float damping);

// Beam and marimba share the text and the points; only the solver and the scaled length differ
// (the bowed beam takes the marimba's length).
static t_module *create_bar(const char *text, t_bar_solver solver, bool marimba_length,
                            t_bank_builder build)
{
    int rate = 0, buffer_size = 0, n = 0;
    float length = 0.0f, frequency = 0.0f, decay = 0.0f, excitation = 0.0f, listening = 0.0f;
    char name[64];
    if (text == nullptr ||
        text_scan(text, "%d %d %f %f %f %d %f %f %63s", &rate, &buffer_size, &length, &frequency,
                  &decay, &n, &excitation, &listening, name) != 9 ||
        rate <= 0 || !shape_positive(length) || !shape_positive(frequency) || !isfinite(decay) ||
        !isfinite(excitation) || !isfinite(listening))
        return nullptr;
    n = shape_count(n);
    const float scaled = marimba_length
                             ? (float)(47.300000000000004 / (double)sqrtf(6.2831855f * frequency))
                             : (float)(4.73 * (double)sqrtf(15.915494f / frequency));
    t_mode_table *table = solver(n, scaled, 100.0f, 0.01f, decay);
    return build((float)rate, n, table, shape_point(excitation, length, n),
                 shape_point(listening, length, n), name);
}

t_module *create_beam(const char *text)
{
    return create_bar(text, compute_beam_modes, false, multi_mode_from_table);
}

t_module *create_marimba(const char *text)
{
    return create_bar(text, compute_marimba_modes, true, multi_mode_from_table);
}

t_module *create_bowed_beam(const char *text)
{
    return create_bar(text, compute_beam_modes, true, bowed_multi_mode_from_table);
}

t_module *create_bowed_marimba(const char *text)
{
    return create_bar(text, compute_marimba_modes, true, bowed_multi_mode_from_table);
}

static t_module *create_stiff_string(const char *text, t_bank_builder build)
{
    int rate = 0, buffer_size = 0, n = 0;
    float length = 0.0f, frequency = 0.0f, decay = 0.0f, inharmonicity = 0.0f;
    float excitation = 0.0f, listening = 0.0f;
    char name[64];
    if (text == nullptr ||
        text_scan(text, "%d %d %f %f %f %f %d %f %f %63s", &rate, &buffer_size, &length, &frequency,
                  &decay, &inharmonicity, &n, &excitation, &listening, name) != 10 ||
        rate <= 0 || !shape_positive(length) || !shape_positive(frequency) || !isfinite(decay) ||
        !isfinite(inharmonicity) || !isfinite(excitation) || !isfinite(listening))
        return nullptr;
    n = shape_count(n);
    t_mode_table *table =
        compute_string_modes(n, 50.0f / frequency, 100.0f, 0.01f, decay, inharmonicity);
    return build((float)rate, n, table, shape_point(excitation, length, n),
                 shape_point(listening, length, n), name);
}

t_module *create_string(const char *text)
{
    return create_stiff_string(text, multi_mode_from_table);
}

t_module *create_bowed_string(const char *text)
{
    return create_stiff_string(text, bowed_multi_mode_from_table);
}

// Plate and membrane: the grid side for the rows truncates the root of the count, where the solver
// rounds it. by_columns takes the grid's axes the other way round.
static t_module *create_surface(const char *text, bool plate, t_bank_builder build, bool by_columns)
{
    int rate = 0, buffer_size = 0, requested = 0;
    float length = 0.0f, width = 0.0f, frequency = 0.0f, decay = 0.0f;
    float ex = 0.0f, ey = 0.0f, lx = 0.0f, ly = 0.0f;
    char name[64];
    if (text == nullptr ||
        text_scan(text, "%d %d %f %f %f %f %d %f %f %f %f %63s", &rate, &buffer_size, &length,
                  &width, &frequency, &decay, &requested, &ex, &ey, &lx, &ly, name) != 12 ||
        rate <= 0 || !shape_positive(length) || !shape_positive(width) ||
        !shape_positive(frequency) || !isfinite(decay) || !isfinite(ex) || !isfinite(ey) ||
        !isfinite(lx) || !isfinite(ly))
        return nullptr;
    requested = shape_count(requested);
    const float r = width / length;
    const float c = 1.0f / (r * r) + 1.0f;
    t_mode_table *table =
        plate ? compute_plate_modes(requested, 1.0f, r, 100.0f,
                                    246.74013f / (frequency * frequency) * c * c, decay)
              : compute_membrane_modes(requested, 1.0f, r, 100.0f,
                                       c * 100.0f / (frequency * frequency * 4.0f), decay);
    return build((float)rate, requested, table,
                 surface_point(ex, ey, length, width, requested, by_columns),
                 surface_point(lx, ly, length, width, requested, by_columns), name);
}

t_module *create_plate(const char *text)
{
    return create_surface(text, true, multi_mode_from_table, false);
}

t_module *create_membrane(const char *text)
{
    return create_surface(text, false, multi_mode_from_table, false);
}

t_module *create_bowed_plate(const char *text)
{
    return create_surface(text, true, bowed_multi_mode_from_table, false);
}

t_module *create_bowed_membrane(const char *text)
{
    return create_surface(text, false, bowed_multi_mode_from_table, true);
}
