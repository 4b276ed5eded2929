// Tearing a network down: each element frees what it owns, then the arrays and the rows go.
#include "modules/wave_guide/wave_guide_elements.h"

#include <stdlib.h>

// Each element's own free, in array order, then the array; an absent array is skipped.
template <typename T>
static void free_elements(T *elements, int32_t count)
{
    if (elements == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
        elements[i].free(&elements[i]);
    free(elements);
}

void free_resonator_network(t_resonator *network)
{
    free_elements(network->cylinders, network->cylinder_count);
    free_elements(network->nodes, network->node_count);
    free_elements(network->endings, network->ending_count);
    free_elements(network->inputs, network->input_count);
    free_elements(network->outputs, network->output_count);
    if (network->rows == nullptr)
        return;
    for (int32_t i = 0; i < network->row_count; ++i)
    {
        t_resonator_row *row = &network->rows[i];
        for (t_name_node *name = row->names; name != nullptr;)
        {
            t_name_node *next = name->next;
            free(name->name);
            free(name);
            name = next;
        }
        free(row->junctions);
        free(row->pipe_name);
    }
    free(network->rows);
}
