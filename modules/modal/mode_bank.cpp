#include "modules/modal/mode_bank.h"

#include "modules/modal/resonator_kernels.h"

#include <string.h>

int mode_bank_mode_count(int selector)
{
    static const int counts[4] = {4, 16, 30, 70};
    return selector >= 0 && selector <= 3 ? counts[selector] : 30;
}

void mode_bank_build_table(t_mode_bank *b, int t, float r, const float manual[4])
{
    int n = mode_bank_mode_count(b->mode_count_selector);
    int g = 0;
    b->two_d = false;
    switch (t)
    {
        case BODY_FREE_BAR:
            resonator_bar_table(n, b->ratios, b->shapes, &g);
            break;
        case BODY_TUNED_BAR:
            resonator_tuned_bar_table(n, b->ratios, b->shapes, &g);
            break;
        case BODY_MEMBRANE:
        case BODY_PLATE:
            resonator_rect_table(t == BODY_MEMBRANE ? RECT_MEMBRANE : RECT_PLATE, n, r, b->ratios,
                                 b->shapes, &g);
            b->two_d = true;
            break;
        case BODY_MANUAL:
            n = 4;
            g = 6;
            resonator_manual_table(manual, b->ratios, b->shapes);
            break;
        default:
            resonator_string_table(n, b->ratios, b->shapes, &g);
            break;
    }
    memset(b->exci_gain, 0, sizeof(float) * (size_t)n);
    b->mode_count = n;
    b->grid_points = g;
    b->table_valid = true;
}

void mode_bank_listen_gains(t_mode_bank *b, float left_x, float left_y, float right_x,
                            float right_y)
{
    resonator_shape_gains(b->shapes, b->mode_count, b->grid_points, b->two_d, left_x, left_y,
                          b->listen_gain_left);
    resonator_shape_gains(b->shapes, b->mode_count, b->grid_points, b->two_d, right_x, right_y,
                          b->listen_gain_right);
}

void mode_bank_update_listen_gains(t_mode_bank *b, t_smooth_var *left, float left_x, float left_y,
                                   t_smooth_var *right, float right_x, float right_y)
{
    left->current = left->target = left_x;
    left->remaining = 0;
    right->current = right->target = right_x;
    right->remaining = 0;
    mode_bank_listen_gains(b, left_x, left_y, right_x, right_y);
}

void mode_bank_clear_states(t_mode_bank *b)
{
    memset(b->state_y1, 0, sizeof b->state_y1);
    memset(b->state_y2, 0, sizeof b->state_y2);
}
