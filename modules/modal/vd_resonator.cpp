// vd_resonator: a stereo resonator body. A force signal strikes a modal body (string, free bar,
// tuned bar, rectangular membrane or plate, four manual modes) heard at two listening points, or
// drives a tube open at both ends or closed at one. Its messages for the aspect ratio and the tube,
// its reset and its creator; the rest is shared with vd_reso_col (vd_body.cpp), the process
// routines are in vd_resonator_process.cpp.
#include "modules/modal/creators.h"
#include "modules/modal/vd_body.h"

static void vd_resonator_end_filter(t_vd_body *x)
{
    const float opening = x->body.tube_open_in_effect ? x->p.tube_opening.getValue() : 1.0f;
    resonator_tube_end_filter(&x->body.tube, x->p.tube_radius.getValue(), x->bank.sample_rate,
                              opening);
}

static void vd_resonator_reset(t_module *m)
{
    t_vd_body *x = (t_vd_body *)m;
    t_resonator_body *body = &x->body;
    body->tube_open = true;
    vd_body_reset_controls(x);
    resonator_tube_reset(&body->tube);
    vd_resonator_end_filter(x);
    resonator_tube_input_highpass(&body->tube, x->bank.sample_rate);
}

static void vd_resonator_own_message(t_vd_body *x, int id, int v)
{
    if (id == VD_RATIO)
    {
        vd_body_set_midi(&x->p.ratio, v);
        x->body.table_dirty = x->body.table_dirty || x->bank.two_d;
    }
    else // the tube's radius or opening
    {
        vd_body_set_midi(vd_body_parameter(x, id), v);
        vd_resonator_end_filter(x);
    }
}

t_module *create_vd_resonator(const char *text)
{
    const t_vd_body_routines routines = {vd_resonator_process, vd_resonator_process_tube,
                                         vd_resonator_process_silent, vd_resonator_reset,
                                         vd_resonator_own_message};
    return vd_body_new(text, 6, "vd_resonator", 0.0f, routines);
}
