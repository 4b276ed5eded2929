// Every position of a chain moves one cell back per frame, and each end writes into the cell just
// after the one it reads. So the loop needs only two positions per cylinder, the read positions
// of its two ends, held in locals: the cylinder's own loss step, the source, the junctions, the
// termination and the output share them, and the record is written back once per block.
#include "modules/wave_guide/tube_chain.h"

namespace
{
const int MAX_CYLINDERS = 4;

// Whether an end's read and write positions are the line's own for that end.
bool at_left_end(const t_chained_list_float *line, const t_cell_float *read,
                 const t_cell_float *write)
{
    return read == line->last && write == line->last->next;
}

bool at_right_end(const t_chained_list_float *line, const t_cell_float *read,
                  const t_cell_float *write)
{
    return read == line->before_middle && write == line->before_middle->next;
}

bool is_chain(const t_resonator *r, int count)
{
    if (count < 1 || count > MAX_CYLINDERS || r->node_count != count - 1 || r->input_count != 1 ||
        r->ending_count != 1 || r->output_count < 1)
        return false;
    for (int k = 0; k < count; ++k)
        if (r->cylinders[k].step != cylinder_apply_loss || r->cylinders[k].line == nullptr)
            return false;
    const t_chained_list_float *first = r->cylinders[0].line;
    const t_chained_list_float *last = r->cylinders[count - 1].line;
    const t_wg_input *in = &r->inputs[0];
    if (in->step != input_inject || !at_left_end(first, in->read, in->write))
        return false;
    for (int j = 0; j + 1 < count; ++j)
    {
        const t_node *node = &r->nodes[j];
        if (node->step != node_two_port ||
            !at_right_end(r->cylinders[j].line, node->left_read, node->left_write) ||
            !at_left_end(r->cylinders[j + 1].line, node->right_read, node->right_write))
            return false;
    }
    const t_ending *e = &r->endings[0];
    const t_wg_output *o = &r->outputs[0];
    return (e->step == ending_reflect || e->step == delay_node_feedback_step) &&
           at_right_end(last, e->read, e->write) && o->step == delay_node_read_step &&
           at_right_end(last, o->read, o->write);
}

template <int N, bool RADIATING>
void run_chain(t_resonator *r, const float *in, float *out, int n, float gain)
{
    t_cell_float *left[N], *right[N]; // read positions of each cylinder's left and right end
    float k[N];
    for (int c = 0; c < N; ++c)
    {
        left[c] = r->cylinders[c].line->last;
        right[c] = r->cylinders[c].line->before_middle;
        k[c] = c + 1 < N ? r->nodes[c].k : 0.0f;
    }
    const float loss = r->loss;
    t_ending *e = &r->endings[0];
    const float a = e->coef_a, b = e->coef_b;
    float x1 = e->x1, y1 = e->y1;
    for (int i = 0; i < n; ++i)
    {
        for (int c = 0; c < N; ++c)
            left[c]->value *= loss;
        left[0]->next->value = in[i] - left[0]->value;
        for (int c = 0; c + 1 < N; ++c)
            two_port_scatter(right[c]->value, left[c + 1]->value, k[c], &right[c]->next->value,
                             &left[c + 1]->next->value);
        t_cell_float *end = right[N - 1];
        end->next->value = RADIATING ? radiation_reflect(end->value, &x1, &y1, a, b)
                                     : closed_end_reflect(end->value);
        out[i] = end->next->value * gain;
        for (int c = 0; c < N; ++c)
        {
            left[c] = left[c]->prev;
            right[c] = right[c]->prev;
        }
    }
    for (int c = 0; c < N; ++c)
    {
        r->cylinders[c].line->last = left[c];
        r->cylinders[c].line->before_middle = right[c];
        if (c + 1 < N)
        {
            t_node *node = &r->nodes[c];
            node->left_read = right[c];
            node->left_write = right[c]->next;
            node->right_read = left[c + 1];
            node->right_write = left[c + 1]->next;
        }
    }
    r->inputs[0].read = left[0];
    r->inputs[0].write = left[0]->next;
    e->read = r->outputs[0].read = right[N - 1];
    e->write = r->outputs[0].write = right[N - 1]->next;
    e->x1 = x1;
    e->y1 = y1;
}

template <int N>
void run_chain(t_resonator *r, const float *in, float *out, int n, float gain)
{
    if (r->endings[0].step == ending_reflect)
        run_chain<N, true>(r, in, out, n, gain);
    else
        run_chain<N, false>(r, in, out, n, gain);
}
} // namespace

int tube_chain_process(t_resonator *network, const float *in, float *out, int n, float gain)
{
    const int count = network->cylinder_count;
    if (!is_chain(network, count))
        return 0;
    switch (count)
    {
        case 1:
            run_chain<1>(network, in, out, n, gain);
            break;
        case 2:
            run_chain<2>(network, in, out, n, gain);
            break;
        case 3:
            run_chain<3>(network, in, out, n, gain);
            break;
        default:
            run_chain<4>(network, in, out, n, gain);
            break;
    }
    return 1;
}
