// The damping coefficient, the one runtime parameter of the network modules: its MIDI-scale
// mapping, its query, its state line, and the record's creation and destruction.
#include "modular/QelGuiQueueWriter.h"
#include "modular/message.h"
#include "modular/state_pairs.h"
#include "modules/wave_guide/waveguide_module.h"
#include "parameters/parameter_math.h"
#include "platform/text_scan.h"

#include <math.h>
#include <ostream>
#include <stdlib.h>
#include <string.h>

int waveguide_set_parameter(t_module *m, t_message *message)
{
    t_waveguide *x = (t_waveguide *)m;
    if (message->id != WAVEGUIDE_DAMPING ||
        (message->kind != MESSAGE_MIDI_INT && message->kind != MESSAGE_MIDI_FLOAT))
        return 0;
    const float v = message->kind == MESSAGE_MIDI_INT ? (float)message->value.i : message->value.f;
    // A NaN stored as the loss would be multiplied into the cells on every sample and stay in the
    // line.
    if (!isfinite(v))
        return 0;
    // A raised-cosine curve: v = 0 gives c = 1 and loss 0, v = 127 gives c = -1 and loss
    // sqrt(0.9998), about 0.9999. The factor 0.4999 instead of 0.5 keeps the top below 1, so the
    // wave still decays on each pass.
    const float c = (float)cos((double)(v * 3.1415927f) * (1.0 / 127.0));
    x->network.loss = powf((1.0f - c) * 0.4999f, 0.5f);
    return 0;
}

int waveguide_get_parameter(t_module *m, int id, t_message *out)
{
    const t_waveguide *x = (const t_waveguide *)m;
    out->kind = MESSAGE_MIDI_INT;
    out->module = m->index;
    out->id = id;
    out->value.i = 0;
    if (id != WAVEGUIDE_DAMPING)
        return 1;
    const double d = x->network.loss;
    // Undoes the setter's curve, with 40.425354 as 127 / pi: a loss of 0.5 gives acos(0.5) =
    // 1.0472 and reads as 42. The loss has to lie in 0 to 1, or acos has no result.
    const float angle = (float)acos(1.0 - 2.0 * (d * d));
    out->value.i = parameter_math::truncToInt(40.425354f * angle);
    return 0;
}

int waveguide_save_state(t_module *m, std::ostream &out, const char *indent)
{
    const t_waveguide *x = (const t_waveguide *)m;
    out << indent << " damping_coef " << x->network.loss << "\n";
    return 0;
}

// A coefficient outside 0 to 1 would make the bore grow without bound: such a value is left out.
int waveguide_load_state(t_module *m, std::istream &in)
{
    t_waveguide *x = (t_waveguide *)m;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    while (state_read_pair(in, name, value))
    {
        if (strcmp(name, "damping_coef") != 0)
            continue;
        const float v = (float)text_to_double(value, nullptr);
        if (!(v >= 0.0f && v <= 1.0f))
            continue;
        // Relative test, so a difference as small as text rounding leaves the running value alone.
        // With v = 0 a nonzero loss divides to infinity and is replaced, while 0 / 0 is a NaN that
        // fails the test and leaves the loss at 0.
        if (fabsf(x->network.loss / v - 1.0f) > 1e-5f)
            x->network.loss = v;
    }
    if (m->saved != 0 && m->listener != nullptr)
        m->listener->writeQueryResult(m, WAVEGUIDE_DAMPING);
    return 0;
}

void waveguide_destroy(t_module *m)
{
    t_resonator *r = &((t_waveguide *)m)->network;
    // Noted before the network is freed, so the answers do not depend on what that call leaves in
    // the two fields.
    const bool inputs = r->inputs != nullptr, outputs = r->outputs != nullptr;
    free_resonator_network(r);
    if (inputs)
        free(r->input_samples);
    if (outputs)
        free(r->output_samples);
}

t_waveguide *waveguide_new(int inputs, int outputs, const char *type_name, const char *name,
                           float sample_rate, int block_length)
{
    // Zeroed memory gives a network with no elements and a loss of 0, which mutes the travelling
    // waves until a damping value is set.
    t_waveguide *x = (t_waveguide *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, inputs, outputs);
    x->module.get_parameter = waveguide_get_parameter;
    x->module.set_parameter = waveguide_set_parameter;
    x->module.save_state = waveguide_save_state;
    x->module.load_state = waveguide_load_state;
    x->module.destroy = waveguide_destroy;
    module_set_names(&x->module, type_name, name);
    x->network.sample_rate = sample_rate;
    x->network.block_length = block_length;
    return x;
}
