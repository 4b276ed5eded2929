// The string types' parameter messages: MIDI-scale and plain-value updates, what each id
// recomputes (deferred to the next pluck where the loop would otherwise click), and the
// consolidation commands that fold effective values into their base parameters.
#include "modules/guitar/guitar_string_record.h"

#include <math.h>

// Turns an accepted parameter message into the string state that depends on it.
// guitar_string_set_parameter hands the message to gs_apply_message, which stores the value and
// answers whether anything needs recomputing; only then does this switch run. Effective values are
// refreshed first, because the cases below may read them while working out coefficients. Some
// cases redesign a filter at once, others only raise a flag in the record, and the model decides
// which designer is used. An id without a case changes nothing beyond its effective value.
void guitar_string_recompute(t_guitar_string *x, int id)
{
    const float fs = x->sample_rate;
    const bool ht3 = x->model == GS_MODEL_HT3, electric = x->model == GS_MODEL_ELECTRIC;
    if (id < 90 || id > 96) // the commands keep the effective values as they are
        gs_refresh_effective(&x->parameters, id);
    switch (id)
    {
        case GS_GAMMA_OFFSET:
        case GS_DELTA0_S1:
        case GS_DELTA0_S2:
        case GS_GAMMA_S1:
        case GS_GAMMA_S2:
            x->loss_flag = 1;
            break;
        case GS_INHARMONICITY_OFFSET:
        case GS_INHARMONICITY_S1:
        case GS_INHARMONICITY_S2:
            x->dispersion_flag = 1;
            break;
        case GS_MODE_COUPLING_OFFSET:
        case GS_MODE_COUPLING:
            guitar_string_couple(x);
            break;
        case GS_BALANCE_S1_S2:
            gs_aim_gains(x->gains, guitar_string_value(x, GS_BALANCE_S1_S2));
            break;
        case GS_SWITCHING_TIME:
            // The coefficient shrinks as the time or the sample rate grows: at 48000 and a time of
            // 0.01 it is 21.99115 / 480, about 0.0458, and switch_cm1 is about -0.9542. The time
            // must not be zero, and the pair has to be updated together.
            x->switch_c = 21.99115f / (fs * guitar_string_value(x, GS_SWITCHING_TIME));
            x->switch_cm1 = x->switch_c - 1.0f;
            break;
        case GS_MUTING_TIME:
            x->mute_c = 21.99115f / (fs * guitar_string_value(x, GS_MUTING_TIME));
            x->mute_cm1 = x->mute_c - 1.0f;
            break;
        case GS_Z_MUTE:
            // With muting off the new value stays in the parameter alone. With it on, value and
            // target are set alike, so no distance is left between them.
            if (x->mute_mode != 0)
                x->z_active = x->z_active_target = guitar_string_value(x, GS_Z_MUTE);
            break;
        case GS_PLECTRUM_SOFT_HARD_OFFSET:
        case GS_PLECTRUM_SOFT_HARD:
            if (ht3 || electric)
                guitar_string_design_soft_hard(x);
            else
                guitar_string_design_plectrum_filter(x);
            break;
        case GS_PLECTRUM_POSITION_OFFSET:
        case GS_PLECTRUM_POSITION:
            x->tap_flag = 1;
            break;
        case GS_NUT_FREQUENCY_OFFSET:
        case GS_NUT_FREQUENCY:
            guitar_string_design_nut(x);
            break;
        case GS_HAM_FREQUENCY:
            guitar_string_design_hammer(x);
            break;
        case GS_PM_FREQUENCY_OFFSET:
        case GS_PM_FREQUENCY:
            if (ht3)
                guitar_string_ht3_design_palm_mute(x);
            break;
        case 90:
        case 91:
        case 92:
        case 93:
        case 94:
        case 95:
        case 96:
            // Folding writes parameters directly and does not come back through this switch, so no
            // filter is redesigned.
            gs_consolidate(&x->module, &x->parameters, id);
            break;
        case GS_DRY_WET_BALANCE:
            if (ht3)
                guitar_string_ht3_aim_output_gains(x);
            break;
        case GS_BODY_ATTENUATION_DB:
        case GS_BODY_Q:
        case GS_BODY_SIZE:
            if (ht3)
                guitar_string_ht3_design_body(x);
            else if (!electric)
                guitar_string_design_body(x);
            break;
        case GS_BODY_FILTER_AMP_1:
        case GS_BODY_FILTER_AMP_2:
        case GS_BODY_FILTER_Q_1:
        case GS_BODY_FILTER_Q_2:
            guitar_string_design_body(x);
            break;
        case GS_SEMITONE_OFFSET:
            x->module.reset(&x->module);
            break;
        default:
            break;
    }
}

// Every id is answered on the MIDI scale up to the body parameters; plain values reach the
// hidden body-filter parameters too.
static const t_gs_message_rules guitar_string_rules = {GS_BODY_SIZE, true, 1 << 30};

int guitar_string_set_parameter(t_module *m, t_message *message)
{
    // The cast needs m to be the module at the start of a t_guitar_string record.
    t_guitar_string *x = (t_guitar_string *)m;
    if (gs_apply_message(m, &x->parameters, message, guitar_string_rules))
        guitar_string_recompute(x, message->id);
    // The result is 0 whether the message was taken or ignored.
    return 0;
}
