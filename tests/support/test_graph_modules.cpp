/*
 * Builds small modules whose output is easy to predict and whose callbacks log themselves in the
 * global trace, so tests can check what the graph host called and in which order. The creators
 * parse an argument text, and test_node_new fills the callback slots according to the NODE_*
 * flags. During setup the host asks accepts_message, and handle_message stores what it is handed;
 * process then uses the stored output pair. TestSynth logs the host's block hooks into the same
 * trace, so hooks and module calls appear in one sequence.
 */
#include "tests/support/test_graph_modules.h"

#include "modular/state_text.h"
#include "platform/text_scan.h"

#include <sstream>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

std::vector<std::string> Trace::list(const char *kinds) const
{
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        if (strchr(kinds, entries[i].what) != nullptr)
            out.push_back(std::string(1, entries[i].what) + std::to_string(entries[i].index) + ":" +
                          std::to_string(entries[i].n));
    return out;
}

// A negative index matches all modules. Hook entries keep their frame count in index, so
// countOf('B', 64) counts the blocks of 64 frames.
int Trace::countOf(char what, int index) const
{
    int n = 0;
    for (int i = 0; i < count; ++i)
        if (entries[i].what == what && (index < 0 || entries[i].index == index))
            ++n;
    return n;
}

static void test_node_process(t_module *m, int n)
{
    // Valid because the t_module is the first member of t_test_node; the other callbacks rely on
    // the same layout.
    t_test_node *x = (t_test_node *)m;
    trace.add('p', m->index, n);
    // Read once per call, so a parameter change shows from the next sub-block on. With a value of
    // 0.5 and an input sample of 0.25, each output gets 0.75.
    const float value = x->value->getValue();
    const float *in = m->num_inputs > 0 ? module_input(m, 1) : nullptr;
    for (int j = 1; j <= m->num_outputs; ++j)
    {
        float *out = module_output(m, j);
        for (int i = 0; i < n; ++i)
            out[i] = value + (in != nullptr ? in[i] : 0.0f);
    }
    t_output_pair &d = x->destination;
    if ((x->flags & NODE_AUDIO_OUT) != 0 && d.left != nullptr && d.right != nullptr)
    {
        // With a single input both sides get input 1; with none, both get silence. The samples
        // replace what the buffers held and do not include the node's value.
        const float *right = m->num_inputs > 1 ? module_input(m, 2) : in;
        for (int i = 0; i < n; ++i)
        {
            d.left[i] = in != nullptr ? in[i] : 0.0f;
            d.right[i] = right != nullptr ? right[i] : 0.0f;
        }
        // d refers to the stored pair, so the next call continues where this one stopped:
        // sub-blocks of 64 and 32 frames land at frames 0 and 64. A new SETUP_AUDIO_OUT message is
        // what rewinds it.
        d.left += n;
        d.right += n;
    }
}

static void test_node_process_idle(t_module *m, int n)
{
    trace.add('i', m->index, n);
}

static void test_node_reset(t_module *m)
{
    trace.add('r', m->index, 0);
}

static void test_node_destroy(t_module *m)
{
    t_test_node *x = (t_test_node *)m;
    trace.add('x', m->index, 0);
    // The parameter came from new in test_node_new, while the node itself came from calloc and is
    // not released here.
    delete x->value;
}

static int test_node_set_data(t_module *m, const void *data, intptr_t length)
{
    trace.add('d', m->index, (int)length);
    // Accepts exactly one text. The comparison ignores length, so the data must end in a zero
    // byte.
    return data != nullptr && strcmp((const char *)data, "synth_created") == 0;
}

static int test_node_set_parameter(t_module *m, t_message *message)
{
    t_test_node *x = (t_test_node *)m;
    trace.add('v', m->index, message->kind);
    // A copy, so a test can still inspect the message after the sender's own has gone.
    x->last_message = *message;
    return module_set_parameter_default(m, message);
}

static int test_node_load_state(t_module *m, std::istream &in)
{
    trace.add('l', m->index, 0);
    return module_load_state_default(m, in);
}

static int test_node_accepts_message(t_module *m, int kind, ...)
{
    const t_test_node *x = (const t_test_node *)m;
    switch (kind)
    {
        case SETUP_MIDI_IN:
            // Answers the channel itself, so 0 doubles as a refusal; the flag cases answer 0 or 1.
            return x->midi_channel;
        case SETUP_AUDIO_IN:
            return (x->flags & NODE_AUDIO_IN) != 0;
        case SETUP_AUDIO_OUT:
            return (x->flags & NODE_AUDIO_OUT) != 0;
        case SETUP_HOST_SYNC:
            return (x->flags & NODE_HOST_SYNC) != 0;
        case SETUP_CPU_TIME_SAVER:
            return (x->flags & NODE_TIME_SAVER) != 0;
        default:
            return 0;
    }
}

static int test_node_handle_message(t_module *m, int kind, ...)
{
    t_test_node *x = (t_test_node *)m;
    va_list args;
    // Each case reads its own argument type from args, so the kind must match what the caller
    // passed.
    va_start(args, kind);
    int answer = 1;
    switch (kind)
    {
        case SETUP_MIDI_IN:
            trace.add('m', m->index, kind);
            x->bus = setup_read_midi_in(args).bus;
            break;
        case SETUP_AUDIO_IN:
            trace.add('a', m->index, kind);
            x->source = setup_read_audio_in(args);
            break;
        case SETUP_AUDIO_OUT:
        {
            trace.add('o', m->index, kind);
            const t_output_pair *pair = setup_read_output_pair(args);
            // Copied by value so that advancing it in process leaves the host's pair alone. A null
            // pair clears both pointers, which stops the node writing to the output.
            x->destination = pair != nullptr ? *pair : t_output_pair{nullptr, nullptr};
            break;
        }
        case SETUP_HOST_SYNC:
            trace.add('s', m->index, kind);
            x->source = setup_read_host_sync(args);
            break;
        case SETUP_CPU_TIME_SAVER:
            trace.add('t', m->index, kind);
            m->time_saver = setup_read_time_saver(args);
            break;
        default:
            // Unexpected kinds are logged and answered with 0, so a test can spot them.
            trace.add('?', m->index, kind);
            answer = 0;
            break;
    }
    va_end(args);
    return answer;
}

static t_test_node *test_node_new(int inputs, int outputs, float value, int channel, int flags,
                                  const char *name)
{
    // Zeroed memory with no constructor run: members not set below start as null or 0.
    auto *x = (t_test_node *)calloc(1, sizeof(t_test_node));
    if (x == nullptr)
        return nullptr;
    t_module *m = &x->module;
    module_init(m, inputs, outputs);
    x->midi_channel = channel;
    x->flags = flags;
    if ((flags & NODE_NO_PROCESS) == 0)
        m->process = test_node_process;
    if ((flags & NODE_IDLE) != 0)
        m->process_idle = test_node_process_idle;
    if ((flags & NODE_SET_DATA) != 0)
        m->set_data = test_node_set_data;
    m->reset = test_node_reset;
    m->destroy = test_node_destroy;
    m->set_parameter = test_node_set_parameter;
    m->load_state = test_node_load_state;
    m->accepts_message = test_node_accepts_message;
    m->handle_message = test_node_handle_message;
    x->value = new DirectParameter();
    // Parameter id 1 is the one tests address when they send a value to the node.
    x->value->index = 1;
    x->value->name = "value";
    x->value->minimum = -1000.0f;
    x->value->maximum = 1000.0f;
    x->value->value = value;
    module_add_parameter(m, x->value, 0);
    module_set_names(m, "test_node", name);
    return x;
}

t_module *create_test_node(const char *text)
{
    int rate = 0, buffer = 0, inputs = 0, outputs = 0, channel = 0, flags = 0;
    float value = 0.0f;
    char name[64];
    // All eight fields are required. Rate and buffer size are parsed to keep the order but not
    // used, and the name ends at the first space, with 63 characters plus the terminator filling
    // the array.
    if (text_scan(text, "%d %d %d %d %f %d %d %63s", &rate, &buffer, &inputs, &outputs, &value,
                  &channel, &flags, name) != 8)
        return nullptr;
    if (inputs < 0 || outputs < 0 || inputs > 16 || outputs > 16)
        return nullptr;
    t_test_node *x = test_node_new(inputs, outputs, value, channel, flags, name);
    return x != nullptr ? &x->module : nullptr;
}

t_module *create_test_group(const char *text)
{
    int rate = 0, buffer = 0, children = 0;
    char name[64];
    if (text_scan(text, "%d %d %d %63s", &rate, &buffer, &children, name) != 4 || children < 0)
        return nullptr;
    // Ample room: two integers of up to 11 characters, a 63-character name, the fixed text and the
    // terminator need 103.
    char root_text[160];
    text_printf(root_text, sizeof root_text, "%d %d 0 0 test_group %s", rate, buffer, name);
    t_module *group = module_new_root_container(root_text);
    // A group that could not be made skips the loop and is returned as null. Otherwise child k has
    // no inputs and one output carrying the constant k: for "g" with 2 children, g.1 gives 1 and
    // g.2 gives 2.
    for (int k = 1; group != nullptr && k <= children; ++k)
    {
        const std::string child_name = std::string(name) + "." + std::to_string(k);
        t_test_node *child = test_node_new(0, 1, (float)k, 0, 0, child_name.c_str());
        // A child that fails to allocate is left out, and the group is still returned.
        if (child != nullptr)
        {
            module_set_saved(&child->module, 1);
            module_append_child(group, &child->module);
        }
    }
    return group;
}

void register_test_types(CTypeRepository &repository)
{
    CCategory *category = repository.getCategory("Test");
    category->addModuleType("test_node")->setCreator(create_test_node);
    category->addModuleType("test_group")->setCreator(create_test_group);
}

void TestSynth::beginBlock(t_midi_bus *bus, t_output_pair *outputs, int n)
{
    // Logged before the base class runs, so the entry precedes whatever the base call triggers.
    // The frame count goes in the index field.
    trace.add('B', n, 0);
    SimpleSynth::beginBlock(bus, outputs, n);
}

void TestSynth::beginSubBlock(t_midi_bus *, t_output_pair *, int n)
{
    // This hook, endSubBlock and afterRender only log; beginBlock and endBlock also pass the call
    // on to SimpleSynth.
    trace.add('S', n, 0);
}

void TestSynth::endSubBlock(t_midi_bus *, t_output_pair *, int n)
{
    trace.add('E', n, 0);
}

void TestSynth::endBlock(t_midi_bus *bus)
{
    trace.add('K', 0, 0);
    SimpleSynth::endBlock(bus);
}

void TestSynth::afterRender(t_midi_bus *, t_output_pair *, int n)
{
    trace.add('A', n, 0);
}

t_module *TestSynth::addType(const char *name, const char *type, const char *arguments, bool poly)
{
    CModuleType *found = repository.findModuleType(type);
    // An unknown type leaves the graph unchanged.
    if (found == nullptr)
        return nullptr;
    return poly ? addPoly(name, found->creator(), true, arguments)
                : add(name, found->creator(), true, arguments);
}

std::string node_args(int inputs, int outputs, float value, int channel, int flags)
{
    char text[96];
    // Produces just the middle five fields that create_test_node reads, without rate, buffer size
    // and name: 1, 2, 0.5, 0, 1 becomes "1 2 0.5 0 1". %g keeps six significant digits, so a
    // longer value is rounded.
    text_printf(text, sizeof text, "%d %d %g %d %d", inputs, outputs, (double)value, channel,
                flags);
    return text;
}

std::string graph_state_text(SimpleSynth &synth)
{
    std::ostringstream out;
    // Starts at the root, so two graphs can be compared as plain text.
    module_write_state_top(synth.root(), &out);
    return out.str();
}
