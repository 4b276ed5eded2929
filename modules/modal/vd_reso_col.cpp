// vd_reso_col: the second stereo resonator body, with vd_resonator's geometries and tubes, driven
// by ten inputs that also modulate the decay (input 9), the tone (10), the inharmonicity (5) and
// the tube's radius (7) and opening (8). Its messages for the aspect ratio and the tube, its reset
// and its creator; the rest is shared with vd_resonator (vd_body.cpp), the process routines are in
// vd_reso_col_process.cpp.
#include "modules/modal/creators.h"
#include "modules/modal/vd_body.h"

static void vd_reso_col_reset(t_module *m)
{
    t_vd_body *x = (t_vd_body *)m;
    t_resonator_body *body = &x->body;
    vd_body_reset_controls(x);
    x->ratio_dirty = false;
    x->tone_value = 0.0f;
    // The far-end coefficients stay: the routine derives them anew from the radius.
    const float c0 = body->tube.end_c0, c1 = body->tube.end_c1, c2 = body->tube.end_c2;
    resonator_tube_reset(&body->tube);
    body->tube.end_c0 = c0;
    body->tube.end_c1 = c1;
    body->tube.end_c2 = c2;
    x->effective_radius = x->p.tube_radius.getValue();
    x->radius_dirty = true;
    resonator_tube_input_highpass(&body->tube, x->bank.sample_rate);
}

static void vd_reso_col_own_message(t_vd_body *x, int id, int v)
{
    vd_body_set_midi(vd_body_parameter(x, id), v);
    if (id == VD_RATIO)
        x->ratio_dirty = x->ratio_dirty || x->bank.two_d;
    else if (id == VD_TUBE_RADIUS)
        x->radius_dirty = true;
}

t_module *create_vd_reso_col(const char *text)
{
    const t_vd_body_routines routines = {vd_reso_col_process, vd_reso_col_process_tube,
                                         vd_reso_col_process_silent, vd_reso_col_reset,
                                         vd_reso_col_own_message};
    return vd_body_new(text, 10, "vd_reso_col", 1.0f, routines);
}
