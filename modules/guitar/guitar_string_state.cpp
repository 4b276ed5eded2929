// guitar_string's state text and query: a fixed list of lines with the stored effective values
// beside their parameters, a reader that sets values (held to their ranges) and then rebuilds
// the string, and answers on the MIDI scale mirrored as the messages expect them.
#include "modular/QelGuiQueueWriter.h"
#include "modular/state_pairs.h"
#include "modules/guitar/guitar_string_record.h"

#include <math.h>
#include <string.h>

// Turns the module's parameters into name and value text, reads them back and answers queries
// about them. One table, guitar_string_lines, drives both directions: saving writes its entries in
// order, and loading matches names against its plain entries, so a parameter left out of it is
// neither written nor read. A load applies the values first, then snaps the gains, sends the
// reports and runs guitar_string_setup. Queries read the parameter itself, not its stored
// effective value.
#define GS_NAME_WIDTH 29

// The written lines: a parameter, or with `effective` set its stored effective value.
static const struct
{
    int id;
    // An entry with this set needs an id that has a stored effective value, since saving
    // dereferences what guitar_string_effective returns.
    bool effective;
} guitar_string_lines[] = {
    {GS_GAMMA_OFFSET, false},
    {GS_INHARMONICITY_OFFSET, false},
    {GS_MODE_COUPLING_OFFSET, false},
    {GS_HAM_AMPLITUDE_OFFSET, false},
    {GS_NUT_FREQUENCY_OFFSET, false},
    {GS_PM_FREQUENCY_OFFSET, false},
    {GS_PLECTRUM_STIFFNESS_OFFSET, false},
    {GS_PLECTRUM_SOFT_HARD_OFFSET, false},
    {GS_PLECTRUM_POSITION_OFFSET, false},
    {GS_VELOCITY_MOD_OFFSET, false},
    {GS_BODY_ATTENUATION_DB, false},
    {GS_BODY_Q, false},
    {GS_BODY_SIZE, false},
    {GS_DELTA0_S1, false},
    {GS_GAMMA_S1, false},
    {GS_GAMMA_S1, true},
    {GS_INHARMONICITY_S1, false},
    {GS_INHARMONICITY_S1, true},
    {GS_DELTA0_S2, false},
    {GS_GAMMA_S2, false},
    {GS_GAMMA_S2, true},
    {GS_INHARMONICITY_S2, false},
    {GS_INHARMONICITY_S2, true},
    {GS_BALANCE_S1_S2, false},
    {GS_SWITCHING_TIME, false},
    {GS_MUTING_TIME, false},
    {GS_Z_MUTE, false},
    {GS_PLECTRUM_PROTRUSION, false},
    {GS_PLECTRUM_STIFFNESS, false},
    {GS_PLECTRUM_STIFFNESS, true},
    {GS_PLECTRUM_SPEED, false},
    {GS_PLECTRUM_DAMPING, false},
    {GS_PLECTRUM_TYPE, false},
    {GS_PLECTRUM_POSITION, false},
    {GS_PLECTRUM_POSITION, true},
    {GS_PLECTRUM_SOFT_HARD, false},
    {GS_PLECTRUM_SOFT_HARD, true},
    {GS_MODE_COUPLING, false},
    {GS_MODE_COUPLING, true},
    {GS_NUT_AMPLITUDE, false},
    {GS_NUT_FREQUENCY, false},
    {GS_NUT_FREQUENCY, true},
    {GS_PLECTRUM_STIFFNESS_MOD, false},
    {GS_PLECTRUM_STIFFNESS_MOD, true},
    {GS_PLECTRUM_DAMPING_MOD, false},
    {GS_PLECTRUM_DAMPING_MOD, true},
    {GS_HAM_AMPLITUDE, false},
    {GS_HAM_AMPLITUDE, true},
    {GS_HAM_FREQUENCY, false},
    {GS_HAM_AMPLITUDE_MOD, false},
    {GS_HAM_AMPLITUDE_MOD, true},
    {GS_PM_AMPLITUDE, false},
    {GS_PM_FREQUENCY, false},
    {GS_PM_FREQUENCY, true},
    {GS_DRY_WET_BALANCE, false},
};

// Ids handed to the listener one by one, in this order, after a load. The list is independent of
// the written lines, so a parameter added to one does not appear in the other.
static const int guitar_string_reports[] = {
    1,  2,  3,  64, 55, 70, 34, 36, 37, 4,  100, 101, 102, 5,  6,  7,  8,  9,  10, 18, 22,
    23, 30, 40, 41, 42, 43, 47, 39, 46, 50, 56,  57,  45,  44, 66, 67, 68, 69, 71, 72, 19};

int guitar_string_save_state(t_module *m, std::ostream &out, const char *indent)
{
    t_guitar_string *x = (t_guitar_string *)m;
    for (const auto &line : guitar_string_lines)
    {
        const t_gs_param_row *row = guitar_string_row(line.id);
        if (!line.effective)
        {
            gs_write_line(out, indent, row->name, GS_NAME_WIDTH, guitar_string_value(x, line.id));
            continue;
        }
        // Holds the row name, five characters of suffix and the terminator, so the name of a row
        // with an effective line may have at most 58 characters.
        char name[64];
        strcpy(name, row->name);
        strcat(name, "_real");
        gs_write_line(out, indent, name, GS_NAME_WIDTH, *guitar_string_effective(x, line.id));
    }
    return 0;
}

// The parameter a loaded name sets: every written one but the effective-value lines, and the
// former name of plectrum_soft_hard.
static int guitar_string_loaded_id(const char *name)
{
    if (strcmp(name, "plectrum_frequency") == 0)
        return GS_PLECTRUM_SOFT_HARD;
    for (const auto &line : guitar_string_lines)
        if (!line.effective && strcmp(guitar_string_row(line.id)->name, name) == 0)
            return line.id;
    // 0 stands for no match and makes the loader skip the pair, so no loadable parameter may have
    // id 0.
    return 0;
}

int guitar_string_load_state(t_module *m, std::istream &in)
{
    t_guitar_string *x = (t_guitar_string *)m;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    // Pairs take effect in the order read: a name given twice ends with its last accepted value,
    // and a parameter the text does not name keeps the value it had.
    while (state_read_pair(in, name, value))
    {
        const int id = guitar_string_loaded_id(name);
        float v = 0.0f;
        if (id != 0 && gs_loaded_value(value, *guitar_string_row(id), &v))
            guitar_string_parameter(x, id)->setValue(v);
    }
    // Waits for the end of the text so that the gains follow the final balance, wherever its line
    // stood.
    gs_snap_gains(x->gains, guitar_string_value(x, GS_BALANCE_S1_S2));
    if (m->saved != 0 && m->listener != nullptr)
        for (int id : guitar_string_reports)
            m->listener->writeQueryResult(m, id);
    // Comes after the values are set; run any earlier, it would build the string from the old
    // ones.
    guitar_string_setup(m);
    return 0;
}

int guitar_string_get_parameter(t_module *m, int id, t_message *out)
{
    t_guitar_string *x = (t_guitar_string *)m;
    float answer = 0.0f;
    // The incoming message supplies the default answer, so it must be read before the fields of
    // out are overwritten below. An id without a parameter, other than 69, gets this value back,
    // clamped and truncated.
    if (!message_midi_value(out, &answer))
        answer = out->kind == MESSAGE_VALUE ? out->value.f : 0.0f;
    Parameter *p = id == GS_PM_FREQUENCY_MOD || id == GS_VARIABLE_INHARMONICITY_ON
                       ? nullptr
                       : guitar_string_parameter(x, id);
    if (p != nullptr)
    {
        answer = p->getMidiValueFloat();
        // These run backwards on the message scale: a parameter at 100.3 gives 26.7, which is sent
        // as 26. Mirroring comes before truncation; the other order would give 27.
        if (id == GS_GAMMA_OFFSET || id == GS_DELTA0_S1 || id == GS_GAMMA_S1 ||
            id == GS_DELTA0_S2 || id == GS_GAMMA_S2)
            answer = 127.0f - answer;
        else if (id == GS_PLECTRUM_TYPE)
            answer -= 1.0f;
    }
    else if (id == 69)
        answer = 0.0f;
    // A NaN fails both comparisons and becomes 0, as does the -1 that a plectrum type at 0 yields.
    answer = answer > 127.0f ? 127.0f : (answer >= 0.0f ? answer : 0.0f);
    out->kind = MESSAGE_MIDI_FLOAT;
    out->id = id;
    out->module = m->index;
    out->value.f = truncf(answer);
    return 0;
}
