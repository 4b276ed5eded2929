#include "modules/modal/mode_table.h"

#include "modules/modal/mode_matrix.h"

#include <stdlib.h>

// Positions from 0 up to, not including, the length map onto the n sample points.
static int *mode_table_slot(t_mode_table *table, double position)
{
    const int n = table->mode_count;
    const double f = position / (double)table->geometry[0] * (double)n;
    if (!(f >= 0.0) || !(f < (double)n))
        return nullptr; // outside the object: no slot to read or write
    return &table->point_index[(int)f];
}

int mode_table_get_point(t_mode_table *table, double position)
{
    const int *slot = mode_table_slot(table, position);
    return slot != nullptr ? *slot : 0;
}

int mode_table_set_point(t_mode_table *table, double position, double, double, int value)
{
    int *slot = mode_table_slot(table, position);
    if (slot != nullptr)
        *slot = value;
    return 0;
}

void mode_table_free(t_mode_table *table)
{
    if (table == nullptr)
        return;
    free(table->mass_matrix);
    free(table->damping_matrix);
    free(table->stiffness_matrix);
    free(table->shapes);
    free(table->inverse_shapes);
    free(table->frequencies);
    free(table->point_index);
    free(table->geometry);
    free(table);
}
