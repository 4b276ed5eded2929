// Fuzz target for the step sequencers' state and pattern texts: the first byte picks the type
// and the reader (the state text, named or positional, or a pattern part), the rest is the text.
// Whatever was read must render, save again and read back, never indexing past the patterns.
#include "fuzz/fuzz_target.h"
#include "modular/message.h"
#include "modular/module.h"
#include "modules/control/creators.h"

#include <sstream>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    t_module *(*const creators[])(const char *) = {create_sequencer_cv, create_sequencer_dg,
                                                   create_sequencer_sg};
    const int type = data[0] % 3;
    const bool part = (data[0] / 3) % 2 == 1;
    t_module *m = creators[type]("44100 64 fuzz");
    if (m == nullptr)
        return 0;
    const std::string text((const char *)data + 1, size - 1);
    std::istringstream in(text);
    if (part)
        m->load_part(m, in, 10000);
    else
        m->load_state(m, in);
    // Port buffers of one block, the inputs silent.
    const int ports = m->num_inputs + m->num_outputs;
    float *buffers = (float *)calloc((size_t)ports * 64, sizeof(float));
    m->signals = (float **)calloc((size_t)(2 * ports + 1), sizeof(float *));
    for (int i = 0; i < ports; ++i)
        m->signals[2 * i] = buffers + 64 * i;
    t_message play{};
    play.kind = MESSAGE_MIDI_INT;
    play.id = 1;
    play.value.i = 1;
    m->set_parameter(m, &play);
    for (int block = 0; block < 8; ++block)
        m->process(m, 64);
    std::ostringstream saved;
    m->save_state(m, saved, " ");
    std::istringstream again(saved.str() + "}\n");
    m->load_state(m, again);
    std::ostringstream pattern;
    m->save_part(m, pattern, "  ", 10000);
    module_free(m);
    free(buffers);
    return 0;
}
