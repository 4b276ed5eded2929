// The parameter objects of a plucked-string record, built from its type's table: one object per
// row, the stored effective values of the shifted parameters, and what the three types do alike
// with them: the parameter messages' mapping, the consolidation commands, the state-text lines
// and the mirrored query.
#pragma once

#include "modules/guitar/guitar_string_shell.h"

#include <iosfwd>

#define GS_MAX_PARAMETERS 43
#define GS_MAX_SHIFTS     15

// A shifted parameter and the offset that moves it along its MIDI scale.
typedef struct t_gs_shift
{
    int id, offset;
} t_gs_shift;

// A type's table: its rows in registration order and its shifted parameters in set-up order.
typedef struct t_gs_table
{
    const t_gs_param_row *rows;
    int count;
    const t_gs_shift *shifts;
    int shift_count;
} t_gs_table;

typedef struct t_gs_parameters
{
    const t_gs_table *table;
    t_gs_linear_parameter linear[GS_MAX_PARAMETERS];
    t_gs_int_parameter integer[GS_MAX_PARAMETERS];
    t_gs_exp_parameter exponential[GS_MAX_PARAMETERS];
    Parameter *by_row[GS_MAX_PARAMETERS];
    float effective[GS_MAX_SHIFTS];
} t_gs_parameters;

// Constructs the objects in place (the record is zero-filled memory) and ends them.
void gs_parameters_construct(t_gs_parameters *set);
void gs_parameters_destroy(t_gs_parameters *set);
// Initialises every row and registers it with flags 0, in table order; the polarisation gains
// snap to balance_s1_s2 right after it is initialised.
void gs_parameters_register(t_gs_parameters *set, const t_gs_table *table, t_module *m,
                            t_smooth_var gains[2]);

// The parameter with this id and its row (null for none), its plain value, and the stored
// effective value of a shifted parameter (null for one without an offset).
Parameter *gs_parameter(const t_gs_parameters *set, int id);
const t_gs_param_row *gs_row(const t_gs_parameters *set, int id);
float gs_value(const t_gs_parameters *set, int id);
float *gs_effective(t_gs_parameters *set, int id);
// The effective value of the shifted parameter with this id, computed and stored (0 for none).
float gs_update_effective(t_gs_parameters *set, int id);
// The effective values that depend on the parameter with this id: its own, or those of the
// parameters an offset shifts.
void gs_refresh_effective(t_gs_parameters *set, int id);
// Every effective value, in set-up order.
void gs_update_all_effective(t_gs_parameters *set);

// How a type maps messages onto its parameters.
typedef struct t_gs_message_rules
{
    int midi_limit;  // MIDI-scale messages above this id are ignored
    bool inverted;   // ids 1, 5, 6, 8 and 9 take 127 - v, so more means less loss
    int plain_limit; // plain-value messages above this id only store their value
} t_gs_message_rules;

// Applies a message to the parameter it names; true when the type's reaction to the id must
// run (also for the commands 90 to 96, which name no parameter). Kinds 1 and 2 saturate to the
// MIDI scale, plectrum_type takes v + 1, and a repeated nut_frequency or pm_frequency value is
// skipped; NaN and non-finite plain values are ignored.
bool gs_apply_message(t_module *m, t_gs_parameters *set, const t_message *message,
                      const t_gs_message_rules &rules);

// Consolidation command 91 to 96 (90 runs them all): each base parameter takes its stored
// effective value, its offset 0, and both are reported to the listener, base first.
void gs_consolidate(t_module *m, t_gs_parameters *set, int command);

// One line of the state text: a parameter's plain value, or its stored effective value under
// the name with "_real" appended; width 0 is the usual 29 characters.
typedef struct t_gs_state_line
{
    int id;
    bool effective;
    int width;
} t_gs_state_line;

// The lines of both acoustic types and the ids their loader reports.
extern const t_gs_state_line gs_acoustic_lines[];
extern const int gs_acoustic_line_count;
extern const int gs_acoustic_reports[];
extern const int gs_acoustic_report_count;

int gs_save_state(t_gs_parameters *set, const t_gs_state_line *lines, int n, std::ostream &out,
                  const char *indent);
// Reads the block up to its closing brace, snaps the polarisation gains, reports the ids to the
// listener while the saved flag is set, then runs the type's set-up (its reset slot).
int gs_load_state(t_module *m, t_gs_parameters *set, t_smooth_var gains[2],
                  const t_gs_state_line *lines, int n, const int *reports, int n_reports,
                  std::istream &in);

// The query of the acoustic types (whole numbers, a few ids inverted) or, with `electric`, of
// the electric one (fractions kept, id 110 answered as the plain semitone offset).
int gs_get_parameter(t_module *m, t_gs_parameters *set, int id, t_message *out, bool electric,
                     float semitone_offset);
