// guitar_string's parameter messages: MIDI-scale and plain-value updates, what each id
// recomputes (deferred to the next pluck where the loop would otherwise click), and the
// consolidation commands that fold effective values into their base parameters.
#include "modular/QelGuiQueueWriter.h"
#include "modular/module_parameters.h"
#include "modules/guitar/guitar_string_record.h"

#include <math.h>

static void guitar_string_report(t_guitar_string *x, int id)
{
    if (x->module.listener != nullptr)
        x->module.listener->writeQueryResult(&x->module, id);
}

// The base parameter takes its effective value, the offset 0; both are reported.
static void guitar_string_fold(t_guitar_string *x, const int *bases, int n, int offset)
{
    for (int k = 0; k < n; ++k)
        guitar_string_parameter(x, bases[k])->setValue(*guitar_string_effective(x, bases[k]));
    guitar_string_parameter(x, offset)->setValue(0.0f);
    for (int k = 0; k < n; ++k)
        guitar_string_report(x, bases[k]);
    guitar_string_report(x, offset);
}

static void guitar_string_consolidate(t_guitar_string *x, int command)
{
    switch (command)
    {
        case 91:
        {
            const int bases[] = {GS_PLECTRUM_STIFFNESS_MOD, GS_PLECTRUM_DAMPING_MOD,
                                 GS_HAM_AMPLITUDE_MOD};
            guitar_string_fold(x, bases, 3, GS_VELOCITY_MOD_OFFSET);
            break;
        }
        case 92:
        {
            const int stiffness[] = {GS_PLECTRUM_STIFFNESS}, soft[] = {GS_PLECTRUM_SOFT_HARD},
                      position[] = {GS_PLECTRUM_POSITION};
            guitar_string_fold(x, stiffness, 1, GS_PLECTRUM_STIFFNESS_OFFSET);
            guitar_string_fold(x, soft, 1, GS_PLECTRUM_SOFT_HARD_OFFSET);
            guitar_string_fold(x, position, 1, GS_PLECTRUM_POSITION_OFFSET);
            break;
        }
        case 93:
        {
            const int gamma[] = {GS_GAMMA_S1, GS_GAMMA_S2},
                      inharmonicity[] = {GS_INHARMONICITY_S1, GS_INHARMONICITY_S2},
                      coupling[] = {GS_MODE_COUPLING};
            guitar_string_fold(x, gamma, 2, GS_GAMMA_OFFSET);
            guitar_string_fold(x, inharmonicity, 2, GS_INHARMONICITY_OFFSET);
            guitar_string_fold(x, coupling, 1, GS_MODE_COUPLING_OFFSET);
            break;
        }
        case 94:
        {
            const int bases[] = {GS_HAM_AMPLITUDE};
            guitar_string_fold(x, bases, 1, GS_HAM_AMPLITUDE_OFFSET);
            break;
        }
        case 95:
        {
            const int bases[] = {GS_NUT_FREQUENCY};
            guitar_string_fold(x, bases, 1, GS_NUT_FREQUENCY_OFFSET);
            break;
        }
        case 96:
        {
            const int bases[] = {GS_PM_FREQUENCY};
            guitar_string_fold(x, bases, 1, GS_PM_FREQUENCY_OFFSET);
            break;
        }
        default:
            break;
    }
}

static void guitar_string_couple(t_guitar_string *x)
{
    const float angle = 0.01745328f * guitar_string_update_effective(x, GS_MODE_COUPLING);
    x->coupling_cos = cosf(angle);
    x->coupling_sin = sinf(angle);
}

static void guitar_string_recompute(t_guitar_string *x, int id)
{
    const float fs = x->sample_rate;
    switch (id)
    {
        case GS_GAMMA_OFFSET:
            guitar_string_update_effective(x, GS_GAMMA_S1);
            guitar_string_update_effective(x, GS_GAMMA_S2);
            x->loss_flag = 1;
            break;
        case GS_INHARMONICITY_OFFSET:
            guitar_string_update_effective(x, GS_INHARMONICITY_S1);
            guitar_string_update_effective(x, GS_INHARMONICITY_S2);
            x->dispersion_flag = 1;
            break;
        case GS_MODE_COUPLING_OFFSET:
        case GS_MODE_COUPLING:
            guitar_string_couple(x);
            break;
        case GS_VELOCITY_MOD_OFFSET:
            guitar_string_update_effective(x, GS_PLECTRUM_STIFFNESS_MOD);
            guitar_string_update_effective(x, GS_PLECTRUM_DAMPING_MOD);
            guitar_string_update_effective(x, GS_HAM_AMPLITUDE_MOD);
            break;
        case GS_DELTA0_S1:
        case GS_DELTA0_S2:
            x->loss_flag = 1;
            break;
        case GS_GAMMA_S1:
        case GS_GAMMA_S2:
            guitar_string_update_effective(x, id);
            x->loss_flag = 1;
            break;
        case GS_INHARMONICITY_S1:
        case GS_INHARMONICITY_S2:
            guitar_string_update_effective(x, id);
            x->dispersion_flag = 1;
            break;
        case GS_BALANCE_S1_S2:
            gs_aim_gains(x->gains, guitar_string_value(x, GS_BALANCE_S1_S2));
            break;
        case GS_SWITCHING_TIME:
            x->switch_c = 21.99115f / (fs * guitar_string_value(x, GS_SWITCHING_TIME));
            x->switch_cm1 = x->switch_c - 1.0f;
            break;
        case GS_MUTING_TIME:
            x->mute_c = 21.99115f / (fs * guitar_string_value(x, GS_MUTING_TIME));
            x->mute_cm1 = x->mute_c - 1.0f;
            break;
        case GS_Z_MUTE:
            if (x->mute_mode != 0)
                x->z_active = x->z_active_target = guitar_string_value(x, GS_Z_MUTE);
            break;
        case GS_PLECTRUM_STIFFNESS_OFFSET:
        case GS_PLECTRUM_STIFFNESS:
            guitar_string_update_effective(x, GS_PLECTRUM_STIFFNESS);
            break;
        case GS_PLECTRUM_SOFT_HARD_OFFSET:
        case GS_PLECTRUM_SOFT_HARD:
            guitar_string_update_effective(x, GS_PLECTRUM_SOFT_HARD);
            guitar_string_design_plectrum_filter(x);
            break;
        case GS_PLECTRUM_POSITION_OFFSET:
        case GS_PLECTRUM_POSITION:
            guitar_string_update_effective(x, GS_PLECTRUM_POSITION);
            x->tap_flag = 1;
            break;
        case GS_PLECTRUM_DAMPING_MOD:
        case GS_PLECTRUM_STIFFNESS_MOD:
        case GS_HAM_AMPLITUDE_MOD:
            guitar_string_update_effective(x, id);
            break;
        case GS_NUT_FREQUENCY_OFFSET:
        case GS_NUT_FREQUENCY:
            guitar_string_update_effective(x, GS_NUT_FREQUENCY);
            guitar_string_design_nut(x);
            break;
        case GS_HAM_AMPLITUDE_OFFSET:
        case GS_HAM_AMPLITUDE:
            guitar_string_update_effective(x, GS_HAM_AMPLITUDE);
            break;
        case GS_HAM_FREQUENCY:
            guitar_string_design_hammer(x);
            break;
        case GS_PM_FREQUENCY_OFFSET:
        case GS_PM_FREQUENCY:
            guitar_string_update_effective(x, GS_PM_FREQUENCY);
            break;
        case 90:
            for (int command = 91; command <= 96; ++command)
                guitar_string_consolidate(x, command);
            break;
        case 91:
        case 92:
        case 93:
        case 94:
        case 95:
        case 96:
            guitar_string_consolidate(x, id);
            break;
        case GS_BODY_ATTENUATION_DB:
        case GS_BODY_Q:
        case GS_BODY_SIZE:
        case GS_BODY_FILTER_AMP_1:
        case GS_BODY_FILTER_AMP_2:
        case GS_BODY_FILTER_Q_1:
        case GS_BODY_FILTER_Q_2:
            guitar_string_design_body(x);
            break;
        case GS_SEMITONE_OFFSET:
            guitar_string_setup(&x->module);
            break;
        default:
            break;
    }
}

static int guitar_string_midi_message(t_guitar_string *x, const t_message *message)
{
    int v = 0;
    const int id = message->id;
    if (!gs_message_midi(message, &v) || id > 102)
        return 0;
    if (id >= 90 && id <= 96)
    {
        guitar_string_recompute(x, id);
        return 0;
    }
    Parameter *p = guitar_string_parameter(x, id);
    if (p == nullptr)
        return 0;
    switch (id)
    {
        case GS_GAMMA_OFFSET:
        case GS_DELTA0_S1:
        case GS_GAMMA_S1:
        case GS_DELTA0_S2:
        case GS_GAMMA_S2:
            v = 127 - v;
            break;
        case GS_PLECTRUM_TYPE:
            v = v + 1;
            break;
        case GS_NUT_FREQUENCY:
        case GS_PM_FREQUENCY:
            if (v == p->getMidiValue())
                return 0;
            break;
        default:
            break;
    }
    p->setMidiValue(v);
    guitar_string_recompute(x, id);
    return 0;
}

static int guitar_string_plain_message(t_guitar_string *x, const t_message *message)
{
    const int id = message->id;
    const float value = message->value.f;
    // A value that is no finite number would reach the model's divisions and the line indices.
    if (!isfinite(value))
        return 0;
    float old = -1e17f;
    Parameter *found = nullptr;
    if (x->module.params != nullptr)
        for (t_param_node *node = x->module.params->first; node != nullptr; node = node->next)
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
    const float now = found != nullptr ? found->getValue() : value;
    if ((id == GS_NUT_FREQUENCY || id == GS_PM_FREQUENCY) && now == old)
        return 0;
    guitar_string_recompute(x, id);
    return 0;
}

int guitar_string_set_parameter(t_module *m, t_message *message)
{
    t_guitar_string *x = (t_guitar_string *)m;
    if (message->kind == MESSAGE_MIDI_INT || message->kind == MESSAGE_MIDI_FLOAT)
        return guitar_string_midi_message(x, message);
    if (message->kind == MESSAGE_VALUE)
        return guitar_string_plain_message(x, message);
    return 0;
}
