// The state text and query the three plucked-string types share: a fixed list of padded lines
// with the stored effective values beside their parameters, a reader that sets values (held to
// their ranges) and then rebuilds the string, and answers on the MIDI scale mirrored as the
// messages expect them.
#include "modular/QelGuiQueueWriter.h"
#include "modular/message.h"
#include "modular/module.h"
#include "modular/state_pairs.h"
#include "modules/guitar/guitar_string_parameters.h"
#include "parameters/Parameter.h"

#include <math.h>
#include <string.h>

// Saves, loads and queries a parameter set for several string types, with whatever differs between
// them passed in by the caller: the line table, the report list, the gains and the electric flag.
// The same line table must serve saving and loading, because a name is recognised only through a
// plain entry in it or as the one former name. Loading finishes through the module's own reset, so
// this code needs no knowledge of how a type builds its string. The default name width here
// applies to entries that give none.
#define GS_NAME_WIDTH 29

// Entry order is the order of the written text; loading searches by name and does not depend on
// it. The last field is the entry's own name width, where 0 selects GS_NAME_WIDTH.
const t_gs_state_line gs_acoustic_lines[] = {
    {GS_GAMMA_OFFSET, false, 0},
    {GS_INHARMONICITY_OFFSET, false, 0},
    {GS_MODE_COUPLING_OFFSET, false, 0},
    {GS_HAM_AMPLITUDE_OFFSET, false, 0},
    {GS_NUT_FREQUENCY_OFFSET, false, 0},
    {GS_PM_FREQUENCY_OFFSET, false, 0},
    {GS_PLECTRUM_STIFFNESS_OFFSET, false, 0},
    {GS_PLECTRUM_SOFT_HARD_OFFSET, false, 0},
    {GS_PLECTRUM_POSITION_OFFSET, false, 0},
    {GS_VELOCITY_MOD_OFFSET, false, 0},
    {GS_BODY_ATTENUATION_DB, false, 0},
    {GS_BODY_Q, false, 0},
    {GS_BODY_SIZE, false, 0},
    {GS_DELTA0_S1, false, 0},
    {GS_GAMMA_S1, false, 0},
    {GS_GAMMA_S1, true, 0},
    {GS_INHARMONICITY_S1, false, 0},
    {GS_INHARMONICITY_S1, true, 0},
    {GS_DELTA0_S2, false, 0},
    {GS_GAMMA_S2, false, 0},
    {GS_GAMMA_S2, true, 0},
    {GS_INHARMONICITY_S2, false, 0},
    {GS_INHARMONICITY_S2, true, 0},
    {GS_BALANCE_S1_S2, false, 0},
    {GS_SWITCHING_TIME, false, 0},
    {GS_MUTING_TIME, false, 0},
    {GS_Z_MUTE, false, 0},
    {GS_PLECTRUM_PROTRUSION, false, 0},
    {GS_PLECTRUM_STIFFNESS, false, 0},
    {GS_PLECTRUM_STIFFNESS, true, 0},
    {GS_PLECTRUM_SPEED, false, 0},
    {GS_PLECTRUM_DAMPING, false, 0},
    {GS_PLECTRUM_TYPE, false, 0},
    {GS_PLECTRUM_POSITION, false, 0},
    {GS_PLECTRUM_POSITION, true, 0},
    {GS_PLECTRUM_SOFT_HARD, false, 0},
    {GS_PLECTRUM_SOFT_HARD, true, 0},
    {GS_MODE_COUPLING, false, 0},
    {GS_MODE_COUPLING, true, 0},
    {GS_NUT_AMPLITUDE, false, 0},
    {GS_NUT_FREQUENCY, false, 0},
    {GS_NUT_FREQUENCY, true, 0},
    {GS_PLECTRUM_STIFFNESS_MOD, false, 0},
    {GS_PLECTRUM_STIFFNESS_MOD, true, 0},
    {GS_PLECTRUM_DAMPING_MOD, false, 0},
    {GS_PLECTRUM_DAMPING_MOD, true, 0},
    {GS_HAM_AMPLITUDE, false, 0},
    {GS_HAM_AMPLITUDE, true, 0},
    {GS_HAM_FREQUENCY, false, 0},
    {GS_HAM_AMPLITUDE_MOD, false, 0},
    {GS_HAM_AMPLITUDE_MOD, true, 0},
    {GS_PM_AMPLITUDE, false, 0},
    {GS_PM_FREQUENCY, false, 0},
    {GS_PM_FREQUENCY, true, 0},
    {GS_DRY_WET_BALANCE, false, 0},
};
// The count travels beside the table because an array passed to a function becomes a bare pointer.
// Taken from sizeof, it follows the table when entries are added or removed.
const int gs_acoustic_line_count = (int)(sizeof gs_acoustic_lines / sizeof gs_acoustic_lines[0]);

const int gs_acoustic_reports[] = {1,  2,  3,  64, 55, 70, 34, 36, 37, 4,  100, 101, 102, 5,
                                   6,  7,  8,  9,  10, 18, 22, 23, 30, 40, 41,  42,  43,  47,
                                   39, 46, 50, 56, 57, 45, 44, 66, 67, 68, 69,  71,  72,  19};
const int gs_acoustic_report_count =
    (int)(sizeof gs_acoustic_reports / sizeof gs_acoustic_reports[0]);

// Callers must pass n no larger than the table, and each id in it must have a row in this set; an
// effective entry also needs a stored effective value, which is dereferenced.
int gs_save_state(t_gs_parameters *set, const t_gs_state_line *lines, int n, std::ostream &out,
                  const char *indent)
{
    for (int k = 0; k < n; ++k)
    {
        const t_gs_state_line &line = lines[k];
        const t_gs_param_row *row = gs_row(set, line.id);
        const int width = line.width != 0 ? line.width : GS_NAME_WIDTH;
        if (!line.effective)
        {
            gs_write_line(out, indent, row->name, width, gs_value(set, line.id));
            continue;
        }
        // With "_real" and the terminator taking six bytes, a row name used by an effective line
        // can be up to 58 characters long.
        char name[64];
        strcpy(name, row->name);
        strcat(name, "_real");
        gs_write_line(out, indent, name, width, *gs_effective(set, line.id));
    }
    return 0;
}

// The parameter a loaded name sets: every written one but the effective-value lines, and the
// former name of plectrum_soft_hard.
static int gs_loaded_id(const t_gs_parameters *set, const t_gs_state_line *lines, int n,
                        const char *name)
{
    // Answered without consulting the table, so the former name maps to this id even for a table
    // that has no such line. Saving writes the row's name instead.
    if (strcmp(name, "plectrum_frequency") == 0)
        return GS_PLECTRUM_SOFT_HARD;
    for (int k = 0; k < n; ++k)
        if (!lines[k].effective && strcmp(gs_row(set, lines[k].id)->name, name) == 0)
            return lines[k].id;
    // No match. The loader treats 0 as an unknown name and drops the pair, so text with extra
    // names, the effective lines among them, still loads.
    return 0;
}

int gs_load_state(t_module *m, t_gs_parameters *set, t_smooth_var gains[2],
                  const t_gs_state_line *lines, int n, const int *reports, int n_reports,
                  std::istream &in)
{
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    while (state_read_pair(in, name, value))
    {
        const int id = gs_loaded_id(set, lines, n, name);
        float v = 0.0f;
        // The id is tested first because 0 names no row to check the value against. When
        // gs_loaded_value refuses the text, the parameter keeps its earlier value and reading goes
        // on.
        if (id != 0 && gs_loaded_value(value, *gs_row(set, id), &v))
            gs_parameter(set, id)->setValue(v);
    }
    // The balance may stand anywhere in the text, so the gains are set from it only once all pairs
    // are in.
    gs_snap_gains(gains, gs_value(set, GS_BALANCE_S1_S2));
    // Reports go out only for a module with saved set and a listener attached, after the new
    // values are in place but before the reset.
    if (m->saved != 0 && m->listener != nullptr)
        for (int k = 0; k < n_reports; ++k)
            m->listener->writeQueryResult(m, reports[k]);
    // Last, so that the reset works from the loaded parameters. It runs even when the text held no
    // usable pair.
    m->reset(m);
    return 0;
}

int gs_get_parameter(t_module *m, t_gs_parameters *set, int id, t_message *out, bool electric,
                     float semitone_offset)
{
    out->id = id;
    out->module = m->index;
    // The semitone offset is answered as a plain value and returns early, which keeps it clear of
    // the 0 to 127 clamp below; an offset of -2 would otherwise come back as 0.
    if (electric && id == GS_SEMITONE_OFFSET)
    {
        out->kind = MESSAGE_VALUE;
        out->value.f = semitone_offset;
        return 0;
    }
    float answer = 0.0f;
    // Only id and module have been written so far, so kind and value still hold the incoming
    // message. Its value stays the answer when no parameter is found, except for id 69 on the
    // non-electric types.
    if (!message_midi_value(out, &answer))
        answer = out->kind == MESSAGE_VALUE ? out->value.f : 0.0f;
    // For these ids the lookup is skipped on the non-electric types, while the electric type
    // answers them from its parameter if it has one.
    const bool unanswered =
        !electric && (id == GS_PM_FREQUENCY_MOD || id == GS_VARIABLE_INHARMONICITY_ON);
    Parameter *p = unanswered ? nullptr : gs_parameter(set, id);
    if (p != nullptr)
    {
        answer = p->getMidiValueFloat();
        // Only the non-electric types mirror these: 127 is sent as 0 and 27 as 100. The electric
        // type sends them unmirrored, yet still takes 1 off the plectrum type in the branch below.
        if (!electric && (id == GS_GAMMA_OFFSET || id == GS_DELTA0_S1 || id == GS_GAMMA_S1 ||
                          id == GS_DELTA0_S2 || id == GS_GAMMA_S2))
            answer = 127.0f - answer;
        else if (id == GS_PLECTRUM_TYPE)
            answer -= 1.0f;
    }
    else if (!electric && id == 69)
        answer = 0.0f;
    answer = answer > 127.0f ? 127.0f : (answer >= 0.0f ? answer : 0.0f);
    out->kind = MESSAGE_MIDI_FLOAT;
    // The electric type keeps the fraction, so 63.8 stays 63.8, where the others send 63.
    out->value.f = electric ? answer : truncf(answer);
    return 0;
}
