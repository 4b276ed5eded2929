// Fuzz target for the step sequencers' state, pattern and song texts: the first byte picks the
// type (its value modulo 7) and the reader (the state text, named or positional, a pattern part or
// a song part), the rest is the text. Whatever was read must render, save again and read back,
// never indexing past the patterns or the songs' rows.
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
    t_module *(*const creators[])(const char *) = {
        create_sequencer_cv,   create_sequencer_dg,   create_sequencer_sg,  create_sequencer,
        create_sequencer_cv_s, create_sequencer_dg_s, create_sequencer_sg_s};
    const int type = data[0] % 7;
    const int reader = (data[0] / 7) % 3; // 0 state, 1 pattern part, 2 song part
    t_module *m = creators[type]("44100 64 fuzz");
    if (m == nullptr)
        return 0;
    const std::string text((const char *)data + 1, size - 1);
    std::istringstream in(text);
    if (reader == 0)
        m->load_state(m, in);
    else
        m->load_part(m, in, reader == 1 ? 10000 : 10001);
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
    std::ostringstream parts;
    m->save_part(m, parts, "  ", 10000);
    m->save_part(m, parts, "  ", 10001);
    std::istringstream song(parts.str());
    m->load_part(m, song, 10001);
    module_free(m);
    free(buffers);
    return 0;
}
