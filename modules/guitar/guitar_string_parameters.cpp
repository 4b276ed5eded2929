/*
 * Keeps a string type's parameters in step with a table of rows and answers lookups, messages and
 * consolidation commands on them. Construction comes first, then registration, which ties each
 * table row to one parameter object; the lookups depend on both. Effective values sit in a
 * separate array, ordered like the table's shifts, and combine a base parameter with its offset.
 * Messages change the parameters and report back whether the caller must recompute, while
 * consolidation copies effective values into the bases and clears the offsets.
 */
#include "modules/guitar/guitar_string_parameters.h"

#include "modular/QelGuiQueueWriter.h"
#include "modular/message.h"
#include "modular/module.h"
#include "modular/module_parameters.h"
#include "parameters/Parameter.h"

#include <initializer_list>
#include <math.h>
#include <new>

// Placement new builds the objects in storage the set already holds, without allocating. Every
// slot of all three arrays is built, used or not, so gs_parameters_destroy can run over the same
// range without knowing the table.
void gs_parameters_construct(t_gs_parameters *set)
{
    for (int k = 0; k < GS_MAX_PARAMETERS; ++k)
    {
        new (&set->linear[k]) t_gs_linear_parameter();
        new (&set->integer[k]) t_gs_int_parameter();
        new (&set->exponential[k]) t_gs_exp_parameter();
    }
}

void gs_parameters_destroy(t_gs_parameters *set)
{
    for (int k = 0; k < GS_MAX_PARAMETERS; ++k)
    {
        set->linear[k].~t_gs_linear_parameter();
        set->integer[k].~t_gs_int_parameter();
        set->exponential[k].~t_gs_exp_parameter();
    }
}

// Row k takes slot k in the array of its kind, and by_row[k] points there; the same slot in the
// other two arrays stays unused. These pointers lead into the set itself, so it must stay at its
// address afterwards. The table may not have more than GS_MAX_PARAMETERS rows.
void gs_parameters_register(t_gs_parameters *set, const t_gs_table *table, t_module *m,
                            t_smooth_var gains[2])
{
    set->table = table;
    for (int k = 0; k < table->count; ++k)
    {
        const t_gs_param_row &r = table->rows[k];
        const int display = r.id == GS_PLECTRUM_TYPE ? 0 : 1;
        if (r.kind == GS_INT)
        {
            set->integer[k].init(r.id, r.minimum, r.maximum, r.initial, r.name, display);
            set->by_row[k] = &set->integer[k];
        }
        else if (r.kind == GS_EXP)
        {
            set->exponential[k].init(r.id, r.minimum, r.maximum, r.initial, r.name, display);
            set->by_row[k] = &set->exponential[k];
        }
        else
        {
            set->linear[k].init(r.id, r.minimum, r.maximum, r.initial, r.name, display);
            set->by_row[k] = &set->linear[k];
        }
        // The gains start out matching the initial balance; later changes go through gs_aim_gains
        // instead.
        if (r.id == GS_BALANCE_S1_S2)
            gs_snap_gains(gains, set->by_row[k]->getValue());
        module_add_parameter(m, set->by_row[k], 0);
    }
}

// A linear search in which the first row with the id wins. The -1 for an unknown id becomes a null
// pointer in gs_parameter and gs_row.
static int gs_row_index(const t_gs_parameters *set, int id)
{
    for (int k = 0; k < set->table->count; ++k)
        if (set->table->rows[k].id == id)
            return k;
    return -1;
}

Parameter *gs_parameter(const t_gs_parameters *set, int id)
{
    const int k = gs_row_index(set, id);
    return k < 0 ? nullptr : set->by_row[k];
}

const t_gs_param_row *gs_row(const t_gs_parameters *set, int id)
{
    const int k = gs_row_index(set, id);
    return k < 0 ? nullptr : &set->table->rows[k];
}

// The id must be in the table, since the lookup result is used without a test; gs_parameter is the
// one to call when a type may lack it.
float gs_value(const t_gs_parameters *set, int id)
{
    return gs_parameter(set, id)->getValue();
}

float *gs_effective(t_gs_parameters *set, int id)
{
    for (int k = 0; k < set->table->shift_count; ++k)
        if (set->table->shifts[k].id == id)
            return &set->effective[k];
    return nullptr;
}

// Both the base and its offset must be registered. An id that is no shifted base gives 0 and
// writes nothing.
float gs_update_effective(t_gs_parameters *set, int id)
{
    for (int k = 0; k < set->table->shift_count; ++k)
        if (set->table->shifts[k].id == id)
            return set->effective[k] = gs_effective_value(
                       gs_parameter(set, id), gs_parameter(set, set->table->shifts[k].offset));
    return 0.0f;
}

void gs_update_all_effective(t_gs_parameters *set)
{
    for (int k = 0; k < set->table->shift_count; ++k)
        gs_update_effective(set, set->table->shifts[k].id);
}

// The id may be a base or an offset. A base refreshes its own entry, an offset refreshes every
// base that names it, and any other id passes through without effect.
void gs_refresh_effective(t_gs_parameters *set, int id)
{
    for (int k = 0; k < set->table->shift_count; ++k)
        if (set->table->shifts[k].id == id || set->table->shifts[k].offset == id)
            gs_update_effective(set, set->table->shifts[k].id);
}

static bool gs_inverted_id(int id)
{
    return id == 1 || id == 5 || id == 6 || id == 8 || id == 9;
}

// Returns true when the caller should recompute. An id above the limit or absent from the table is
// refused before anything is stored.
static bool gs_midi_message(t_gs_parameters *set, const t_message *message,
                            const t_gs_message_rules &rules)
{
    int v = 0;
    const int id = message->id;
    if (!gs_message_midi(message, &v) || id > rules.midi_limit)
        return false;
    // Commands have no parameter behind them, so they are accepted before the lookup, whatever
    // value they carry. The limit above still applies to them.
    if (id >= 90 && id <= 96)
        return true;
    Parameter *p = gs_parameter(set, id);
    if (p == nullptr)
        return false;
    // Inversion mirrors the range, so 0 becomes 127 and 100 becomes 27. The plectrum type is
    // shifted up by one, so 0 selects 1. For the two frequencies an unchanged MIDI value ends
    // here, which spares the caller a needless filter redesign.
    if (rules.inverted && gs_inverted_id(id))
        v = 127 - v;
    else if (id == GS_PLECTRUM_TYPE)
        v = v + 1;
    else if ((id == GS_NUT_FREQUENCY || id == GS_PM_FREQUENCY) && v == p->getMidiValue())
        return false;
    p->setMidiValue(v);
    return true;
}

static bool gs_plain_message(t_module *m, const t_message *message, const t_gs_message_rules &rules)
{
    const int id = message->id;
    const float value = message->value.f;
    // A value that is no finite number would reach the model's divisions and the line indices.
    if (!isfinite(value))
        return false;
    // Stands for "no earlier value", so that an id without a settable parameter does not look
    // unchanged below.
    float old = -1e17f;
    Parameter *found = nullptr;
    // The search goes through the module's own list rather than the set, so it also reaches
    // parameters registered elsewhere. A node marked not settable is passed over and the search
    // continues.
    if (m->params != nullptr)
        for (t_param_node *node = m->params->first; node != nullptr; node = node->next)
            if (node->parameter->getIndex() == id && (node->flags & PARAM_NOT_SETTABLE) == 0)
            {
                found = node->parameter;
                break;
            }
    if (found != nullptr)
    {
        old = found->getValue();
        found->setValue(value);
    }
    // The value has already been stored at this point; an id above the limit merely causes no
    // recompute.
    if (id > rules.plain_limit)
        return false;
    // The parameter is read back, so the comparison uses what it holds now and not what was sent.
    // Without a parameter the sent value stands in, and this is how commands 90 to 96 still get a
    // true result.
    const float now = found != nullptr ? found->getValue() : value;
    return !((id == GS_NUT_FREQUENCY || id == GS_PM_FREQUENCY) && now == old);
}

// MIDI messages find their parameter through the set, plain values through the module. Any other
// kind of message is ignored with false.
bool gs_apply_message(t_module *m, t_gs_parameters *set, const t_message *message,
                      const t_gs_message_rules &rules)
{
    if (message->kind == MESSAGE_MIDI_INT || message->kind == MESSAGE_MIDI_FLOAT)
        return gs_midi_message(set, message, rules);
    if (message->kind == MESSAGE_VALUE)
        return gs_plain_message(m, message, rules);
    return false;
}

static void gs_report(t_module *m, int id)
{
    if (m->listener != nullptr)
        m->listener->writeQueryResult(m, id);
}

// The bases the type has take their effective values, the offset 0; all are reported.
static void gs_fold(t_module *m, t_gs_parameters *set, std::initializer_list<int> bases, int offset)
{
    // A base the type lacks is skipped, but one it has must also be listed in the shifts, and the
    // offset must be registered. With a stored effective value of 0.7, the base becomes 0.7 and
    // the offset 0.
    for (int id : bases)
        if (Parameter *p = gs_parameter(set, id))
            p->setValue(*gs_effective(set, id));
    gs_parameter(set, offset)->setValue(0.0f);
    // Reports wait until all bases and the offset are written, so none goes out with the fold half
    // done.
    for (int id : bases)
        if (gs_parameter(set, id) != nullptr)
            gs_report(m, id);
    gs_report(m, offset);
}

void gs_consolidate(t_module *m, t_gs_parameters *set, int command)
{
    switch (command)
    {
        case 90:
            // Runs the six single commands in turn; none of them leads back to 90, so the
            // recursion is one level deep.
            for (int k = 91; k <= 96; ++k)
                gs_consolidate(m, set, k);
            break;
        case 91:
            // These four bases share one offset, so they have to be folded in a single call before
            // it is cleared.
            gs_fold(m, set,
                    {GS_PLECTRUM_STIFFNESS_MOD, GS_PLECTRUM_DAMPING_MOD, GS_PLECTRUM_SPEED_MOD,
                     GS_HAM_AMPLITUDE_MOD},
                    GS_VELOCITY_MOD_OFFSET);
            break;
        case 92:
            gs_fold(m, set, {GS_PLECTRUM_STIFFNESS}, GS_PLECTRUM_STIFFNESS_OFFSET);
            gs_fold(m, set, {GS_PLECTRUM_SOFT_HARD}, GS_PLECTRUM_SOFT_HARD_OFFSET);
            gs_fold(m, set, {GS_PLECTRUM_POSITION}, GS_PLECTRUM_POSITION_OFFSET);
            break;
        case 93:
            gs_fold(m, set, {GS_GAMMA_S1, GS_GAMMA_S2}, GS_GAMMA_OFFSET);
            gs_fold(m, set, {GS_INHARMONICITY_S1, GS_INHARMONICITY_S2}, GS_INHARMONICITY_OFFSET);
            gs_fold(m, set, {GS_MODE_COUPLING}, GS_MODE_COUPLING_OFFSET);
            break;
        case 94:
            gs_fold(m, set, {GS_HAM_AMPLITUDE}, GS_HAM_AMPLITUDE_OFFSET);
            break;
        case 95:
            gs_fold(m, set, {GS_NUT_FREQUENCY}, GS_NUT_FREQUENCY_OFFSET);
            break;
        case 96:
            gs_fold(m, set, {GS_PM_FREQUENCY}, GS_PM_FREQUENCY_OFFSET);
            break;
        default:
            break;
    }
}
