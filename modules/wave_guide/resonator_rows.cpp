// Rows of closed holes and the cross-fades between them: a new row lists the holes that must
// close and those that must open, and each update moves one step of area between each hole's
// open line and its closed stub, so no hole opens or closes abruptly.
#include "modules/wave_guide/wave_guide_elements.h"

// Compares the holes closed by the current row with those closed by the next, and fades the
// difference. organ_select_row only builds the two lists and arms the fade;
// organ_update_crossfades then moves the areas and refreshes the gains and coefficients, one step
// per call, until a hole finishes. contains is the membership test behind both lists and compares
// node addresses, not contents.
static int contains(t_node *const *list, int32_t count, const t_node *node)
{
    for (int32_t i = 0; i < count; ++i)
        if (list[i] == node)
            return 1;
    return 0;
}

// A row outside 1 to row_count is ignored and the current one stays.
void organ_select_row(t_resonator *network, int32_t row)
{
    if (row < 1 || row > network->row_count || network->rows == nullptr)
        return;
    t_resonator_row *next = &network->rows[row - 1];
    t_node **l = next->junctions;
    int32_t m = next->junction_count;
    // The cap keeps both change lists within their fixed size, as active_count was capped the same
    // way when its row was chosen. Holes beyond it are left out.
    if (m > RESONATOR_FADE_LIST_SIZE)
        m = RESONATOR_FADE_LIST_SIZE;
    t_node **o = network->active;
    const int32_t n = network->active_count;
    if (m == 0 && n == 0)
    {
        network->active = l;
        network->active_count = 0;
        network->opening_count = 0;
        network->closing_count = 0;
        network->row = row;
        return;
    }
    // Holes in both rows are left alone. Going from closed holes A and B to B and C puts C on the
    // closing list and A on the opening list.
    int32_t closing = 0, opening = 0;
    for (int32_t i = 0; i < m; ++i)
        if (n == 0 || !contains(o, n, l[i]))
            network->closing[closing++] = l[i];
    for (int32_t i = 0; i < n; ++i)
        if (m == 0 || !contains(l, m, o[i]))
            network->opening[opening++] = o[i];
    network->closing_count = closing;
    network->opening_count = opening;
    // Borrows the row's own list without copying it, so the rows must outlive its use here.
    network->active = l;
    network->active_count = m;
    network->row = row;
    if (closing > 0 || opening > 0)
    {
        // Starting the counter at its limit makes the first step happen on the next frame rather
        // than a full period later.
        network->fade_counter = network->fade_period;
        network->fading = 1;
    }
}

void organ_update_crossfades(t_resonator *network)
{
    const float f = network->fade_rate;
    for (int32_t i = 0; i < network->opening_count; ++i)
    {
        t_node *j = network->opening[i];
        const float s = j->area_full;
        // Each step moves the fraction f of the hole's full area, so large and small holes take
        // equally long, rounding aside. With f at 0.25, a closed hole is a quarter open after one
        // step and fully open after four.
        j->area_closed -= s * f;
        j->area_open += s * f;
        // Testing both areas catches the end even if rounding leaves one just short. The exact
        // limits are then set, so no small error remains.
        if (j->area_closed <= 0.0f || j->area_open >= s)
        {
            j->area_open = s;
            j->area_closed = 0.0f;
            j->gain_open = 1.0f;
            network->fading = 0; // any finished hole ends the fade for all of them
        }
        else
            j->gain_open = j->area_open / s;
        // Computed after the limits are applied, so a finished hole gets exactly zero for its
        // closed side.
        j->coef_open = j->area_open * j->k;
        j->coef_closed = j->area_closed * j->k;
        j->gain_closed = j->area_closed / s;
        j->coef_a = j->a_full * j->gain_open;
        j->coef_b = j->gain_open * j->b_full;
    }
    for (int32_t i = 0; i < network->closing_count; ++i)
    {
        t_node *j = network->closing[i];
        const float s = j->area_full;
        j->area_open -= s * f;
        j->area_closed += s * f;
        if (j->area_open <= 0.0f || j->area_closed >= s)
        {
            j->area_closed = s;
            j->area_open = 0.0f;
            j->gain_closed = 1.0f;
            j->coef_open = 0.0f;
            j->coef_closed = s * j->k;
            j->gain_open = 0.0f;
            network->fading = 0;
        }
        else
        {
            j->gain_closed = j->area_closed / s;
            j->coef_open = j->area_open * j->k;
            j->coef_closed = j->area_closed * j->k;
            j->gain_open = j->area_open / s;
        }
        // Uses the gain_open settled in either branch, so a fully closed hole ends with both
        // coefficients at 0.
        j->coef_a = j->a_full * j->gain_open;
        j->coef_b = j->gain_open * j->b_full;
    }
}
