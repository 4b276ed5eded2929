/*
 * Runs a graph of modules as an audio engine. A flat pre-order list, supplied by createGraph,
 * drives processing and reset, while three shorter lists pick out the modules that take MIDI,
 * audio input or the output pair. setup must succeed before render, and teardown releases what
 * setup made. Within render, queued messages come first, then the per-chunk setup messages, then
 * the audio in sub-blocks, and last the controllers that arrived on the bus. Parameter changes
 * from callers and from MIDI controllers both end in controller_map_send.
 */
#include "modular/Synth.h"

#include "modular/QelGuiQueueWriter.h"
#include "modular/QelSynthQueue.h"
#include "modular/controller_map.h"
#include "modular/midi_bus.h"
#include "modular/setup_messages.h"
#include "modular/signal_pool.h"
#include "modular/state_text.h"
#include "modular/time_saver.h"
#include "platform/DenormalGuard.h"

#include <sstream>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <vector>

#define MODULE_INDEX_ECHO 0x80000000u // set by callers whose change echoes back to them

// Frees the list cells alone; the modules they point to belong to the tree.
static void free_nodes(t_module_node *node)
{
    while (node != nullptr)
    {
        t_module_node *next = node->next;
        free(node);
        node = next;
    }
}

// Puts m at the front, so a list filled by repeated calls reads in reverse order of the calls. A
// failed allocation leaves the list as it was.
static bool push_node(t_module_node **list, t_module *m)
{
    auto *node = (t_module_node *)malloc(sizeof(t_module_node));
    if (node == nullptr)
        return false;
    node->module = m;
    node->next = *list;
    *list = node;
    return true;
}

// Collects the modules first and links them from last to first, since push_node prepends. For A
// with children B and C, where B has child D, the result is A, B, D, C, then tail.
t_module_node *Synth::buildProcessingOrder(t_module *m, t_module_node *tail)
{
    // Pre-order over m's chain: each module, then its children, then its later siblings.
    std::vector<t_module *> modules;
    std::vector<t_module *> pending; // later siblings still to visit, innermost last
    for (t_module *x = m; x != nullptr;)
    {
        modules.push_back(x);
        if (x->first_child != nullptr)
        {
            // Parked before going down; otherwise the rest of this level would be lost once the
            // subtree ends.
            if (x->next_sibling != nullptr)
                pending.push_back(x->next_sibling);
            x = x->first_child;
        }
        else if (x->next_sibling != nullptr)
            x = x->next_sibling;
        else if (!pending.empty())
        {
            x = pending.back();
            pending.pop_back();
        }
        else
            x = nullptr;
    }
    t_module_node *list = tail;
    // The test reads i before the decrement, so three modules are visited as 2, 1, 0 and an empty
    // vector skips the loop despite the unsigned index.
    for (size_t i = modules.size(); i-- > 0;)
        if (!push_node(&list, modules[i]))
        {
            while (list != tail)
            {
                t_module_node *next = list->next;
                free(list);
                list = next;
            }
            return nullptr;
        }
    return list;
}

// Needs the order that createGraph set. Because push_node prepends, the three lists run opposite
// to processing order. A false return leaves them partly filled for teardown to free.
bool Synth::fillCapabilityLists(t_midi_bus *bus, CSyncInputPort *sync)
{
    for (t_module_node *node = order; node != nullptr; node = node->next)
    {
        t_module *m = node->module;
        if (setup_accepts(m, SETUP_AUDIO_OUT) != 0 && !push_node(&outputModules, m))
            return false;
        if (setup_accepts(m, SETUP_AUDIO_IN) != 0 && !push_node(&inputModules, m))
            return false;
        // The answer is a channel number plus one, with 0 for a refusal: 1 subscribes bus channel
        // 0, and 10 subscribes channel 9.
        const int channel = setup_accepts(m, SETUP_MIDI_IN);
        if (channel != 0)
        {
            if (!push_node(&midiModules, m))
                return false;
            if (bus != nullptr)
            {
                midi_bus_subscribe(bus, channel - 1);
                setup_send_midi_in(m, bus, 0);
            }
        }
        if (sync != nullptr && setup_accepts(m, SETUP_HOST_SYNC) != 0)
            setup_send_host_sync(m, sync);
    }
    return true;
}

bool Synth::setup(void *context, void *context2, QelGuiQueueWriter *newListener,
                  QelSynthQueue *newQueue, int newSampleRate, t_midi_bus *bus, CSyncInputPort *sync,
                  int, int flag)
{
    // Seeds the C library's generator for the whole process in steps of one second, so two setups
    // within the same second start the same rand sequence.
    srand((unsigned)time(nullptr));
    map = controller_map_new();
    valueListener = newListener;
    queue = newQueue;
    contexts[0] = context;
    contexts[1] = context2;
    rate = newSampleRate;
    setupFlag = flag;
    textBuffer = new std::string();
    textBuffer->reserve(SYNTH_TEXT_RESERVED);
    textMessage = t_message{};
    textMessage.kind = MESSAGE_BYTES;
    textMessage.value.p = textBuffer;
    textMessage.owns.flag = 0;
    // render cuts chunks by subBlock and the pool is created for the same length, so the two
    // values must change together.
    subBlock = SYNTH_SUB_BLOCK;
    pool = signal_pool_new(SYNTH_SUB_BLOCK);
    // createGraph comes last in the test, so it runs with a map and a pool already in place. The
    // text buffer outlives a failure here and waits for teardown.
    if (map == nullptr || pool == nullptr || !createGraph())
    {
        controller_map_free(map);
        map = nullptr;
        signal_pool_free(pool);
        pool = nullptr;
        return false;
    }
    return fillCapabilityLists(bus, sync);
}

void Synth::teardown()
{
    free_nodes(midiModules);
    free_nodes(outputModules);
    free_nodes(inputModules);
    midiModules = outputModules = inputModules = nullptr;
    // Must come before the cells of order are freed, because the root is found through the first
    // cell.
    if (order != nullptr)
        module_free(order->module); // the root: its children and later siblings go with it
    free_nodes(order);
    order = nullptr;
    controller_map_free(map);
    map = nullptr;
    signal_pool_free(pool);
    pool = nullptr;
    delete textBuffer;
    textBuffer = nullptr;
    textMessage.value.p = nullptr;
    valueListener = nullptr;
    queue = nullptr;
    contexts[0] = contexts[1] = nullptr;
}

// Renders n frames in pieces of at most subBlock: 1200 frames become 512, 512 and 176. With n of 0
// no sub-block runs, yet queued messages and bus controllers are still handled.
int Synth::render(t_midi_bus *bus, t_output_pair *outputs, int n, AudioInSource *input)
{
    DenormalGuard denormals;
    beginBlock(bus, outputs, n);
    // Drained before the audio, so queued changes are delivered ahead of the chunk's first frame.
    if (queue != nullptr)
    {
        t_message message;
        while (queue->pop(message))
            if (message.kind != MESSAGE_NONE)
                controller_map_send(map, &message);
    }
    for (t_module_node *node = outputModules; node != nullptr; node = node->next)
        setup_send_output_pair(node->module, SETUP_AUDIO_OUT, outputs);
    // Sent every chunk, null included: a source lives for one chunk only, so a module must never
    // keep the previous chunk's.
    for (t_module_node *node = inputModules; node != nullptr; node = node->next)
        setup_send_audio_in(node->module, input);
    for (t_module_node *node = midiModules; node != nullptr; node = node->next)
        setup_send_midi_in(node->module, bus, 0);

    for (int remaining = n; remaining > 0;)
    {
        const int k = remaining < subBlock ? remaining : subBlock;
        beginSubBlock(bus, outputs, k);
        // A true answer replaces the module pass alone; the end hook, the pool and the bus still
        // move on.
        if (!processSubBlock(k))
            processModules(k);
        endSubBlock(bus, outputs, k);
        signal_pool_advance(pool, k);
        remaining -= k;
        // The event position moves between sub-blocks and not after the last: for 1200 frames it
        // advances by 512 twice.
        if (remaining > 0 && bus != nullptr)
            bus->events.advance((uint32_t)k);
    }
    // Bus controllers are applied after the audio, so a change they make is heard from the next
    // chunk.
    endBlock(bus);
    afterRender(bus, outputs, n);
    return 1;
}

// Leaves only, and only active ones; while time savers are on, a module whose saver sleeps idles
// (or is skipped), and a module with only an idle slot idles whenever it has a saver.
void Synth::processModules(int k)
{
    const bool savers = timeSaversActive;
    for (const t_module_node *node = order; node != nullptr; node = node->next)
    {
        t_module *m = node->module;
        // Containers stay in the list for reset and setup messages, but are passed over here.
        if (m->first_child != nullptr || m->active == 0)
            continue;
        const t_time_saver *saver = savers ? m->time_saver : nullptr;
        if (m->process != nullptr)
        {
            if (saver == nullptr || saver->awake)
                m->process(m, k);
            else if (m->process_idle != nullptr)
                m->process_idle(m, k);
        }
        else if (saver != nullptr && m->process_idle != nullptr)
            m->process_idle(m, k);
    }
}

// Runs before the queue is drained.
void Synth::beginBlock(t_midi_bus *, t_output_pair *, int) {}

// Runs after endBlock, when controller changes from the bus have been applied.
void Synth::afterRender(t_midi_bus *, t_output_pair *, int) {}

// Gets the sub-block's length, but the same outputs pointer each time: render itself does not step
// the pair forward.
void Synth::beginSubBlock(t_midi_bus *, t_output_pair *, int) {}

void Synth::endSubBlock(t_midi_bus *, t_output_pair *, int) {}

// Covers first, its later siblings and their descendants. A module with saved at 0 keeps its flag,
// though its children are still visited.
static void set_protect_tree(t_module *first, bool on)
{
    for (t_module *m = first; m != nullptr; m = m->next_sibling)
    {
        if (m->saved != 0)
        {
            if (on)
                module_set_protect(m);
            else
                module_clear_protect(m);
        }
        set_protect_tree(m->first_child, on);
    }
}

void Synth::reloadSkeleton()
{
    t_module *root = moduleByIndex(1);
    if (root == nullptr)
        return;
    std::stringstream skeleton;
    module_write_skeleton(root, skeleton);
    // The flags come off for the load and go back on afterwards, while protectOn itself does not
    // change. Each saved module ends up protected, even one whose flag was clear before.
    const bool flagsWereOn = protectOn;
    if (flagsWereOn)
        set_protect_tree(root, false);
    loadModule(1, skeleton, false);
    if (flagsWereOn)
        set_protect_tree(root, true);
}

t_module *Synth::moduleByIndex(int index)
{
    return controller_map_get_module(map, (unsigned)index);
}

int Synth::loadModule(int index, std::istream &in, bool resetAfter)
{
    t_module *m = moduleByIndex(index);
    if (m == nullptr)
        return -1;
    const int result = module_read_state_unnamed(m, &in);
    // Index 1 is the root. Its reset does not depend on result, so a load that reports failure
    // resets the graph too.
    if (index == 1 && resetAfter)
        reset();
    return result;
}

int Synth::saveModule(int index, std::ostream &out)
{
    t_module *m = moduleByIndex(index);
    return m != nullptr ? module_write_state_top(m, &out) : -1;
}

int Synth::loadModulePart(int index, std::istream &in, int kind)
{
    t_module *m = moduleByIndex(index);
    return m != nullptr ? module_read_part(m, in, kind) : -1;
}

int Synth::saveModulePart(int index, std::ostream &out, int kind)
{
    t_module *m = moduleByIndex(index);
    return m != nullptr ? module_write_part(m, out, kind) : -1;
}

// Containers are included, unlike in processModules. The pool is cleared first, so signals that a
// module's reset writes there are kept.
void Synth::reset()
{
    signal_pool_clear(pool);
    for (t_module_node *node = order; node != nullptr; node = node->next)
        if (node->module->reset != nullptr)
            node->module->reset(node->module);
}

// Looks up by state + 1, the same shift endBlock uses when it stores: state 0 is filed under 1.
// Returns whether an assignment was found, even if its module is gone.
bool Synth::applyController(int state, int controller, int value)
{
    bool any = false;
    for (controller_assignment *a = controller_map_first_assignment(map, state + 1, controller);
         a != nullptr; a = controller_assignment_next(a))
    {
        any = true;
        // The assignment may outlive its module: reach it through the index only.
        t_module *m = moduleByIndex(a->module_index);
        // An index that now leads to another module fails the comparison, so an old assignment
        // cannot drive it. a->module is compared but not dereferenced.
        if (m == nullptr || m != a->module)
            continue;
        const float x = controller_assignment_value(a, value);
        const int parameter = controller_assignment_parameter(a);
        setParameterFloat(a->module_index, parameter, x);
        // The module gets the full float, while the listener gets it cut toward zero: 63.9 is
        // reported as 63.
        if (m->saved != 0 && valueListener != nullptr)
            valueListener->writeInt(m, parameter, (int32_t)x);
    }
    return any;
}

void Synth::endBlock(t_midi_bus *bus)
{
    // Removal comes first so that, with both requests pending, the assignment made below is not
    // wiped at once.
    if (learnRemovePending)
    {
        controller_map_remove_module_assignments(bus, map, learnedModule(), learnedParameterId);
        for (int channel = 0; channel < 16; ++channel)
            midi_bus_unsubscribe(bus, channel);
        learnRemovePending = false;
    }
    int state = 0, controller = 0, value = 0;
    while (midi_bus_next_controller(bus, &state, &controller, &value) != 0)
    {
        // Keeps reading so that the bus is emptied while dispatch is off. A pending learn waits
        // too, since it is handled further down.
        if (!dispatchEnabled)
            continue;
        if (midi_bus_omni(bus) != 0)
            for (int c = 0; c < MIDI_BUS_STATES; ++c)
                applyController(c, controller, value);
        else
        {
            applyController(state, controller, value);
            if (state == midi_bus_channel(bus))
                applyController(MIDI_BUS_OMNI, controller, value);
        }
        // Index 0 means no target. The assignment is added after dispatch, so the event that
        // teaches it does not yet act through it, and clearing the flag keeps later controllers of
        // this block from being assigned as well.
        if (learnedModuleIndex != 0 && state != MIDI_BUS_OMNI && learnAssignPending)
        {
            midi_bus_subscribe(bus, state);
            controller_map_add_assignment(map, learnedModule(), learnedParameterId, state + 1,
                                          controller, 0.0f, 1.0f);
            for (int channel = 0; channel < 16; ++channel)
                midi_bus_unsubscribe(bus, channel);
            learnAssignPending = false;
        }
    }
}

void Synth::beginLearn(t_midi_bus *bus, int moduleIndex, int parameterId)
{
    learnedModuleIndex = moduleIndex;
    learnedParameterId = parameterId;
    learnAssignPending = true;
    for (int channel = 0; channel < 16; ++channel)
        midi_bus_subscribe(bus, channel);
}

// Takes no target: the removal applies to the one last given to beginLearn.
void Synth::beginUnlearn(t_midi_bus *bus)
{
    learnRemovePending = true;
    for (int channel = 0; channel < 16; ++channel)
        midi_bus_subscribe(bus, channel);
}

// The learned parameter's value on the 0 to 1 scale of the assignment ranges.
static float learn_position(Synth *synth, int moduleIndex)
{
    // 127 gives 1 and 64 gives about 0.504; nothing is clamped here.
    return synth->parameterValue(moduleIndex, synth->learnedParameter()) * (1.0f / 127.0f);
}

void Synth::learnSetMinimum()
{
    controller_map_set_assignment_minimum(map, learnedModule(), learnedParameterId,
                                          learn_position(this, learnedModuleIndex));
}

void Synth::learnSetMaximum()
{
    controller_map_set_assignment_maximum(map, learnedModule(), learnedParameterId,
                                          learn_position(this, learnedModuleIndex));
}

bool Synth::learnQuery()
{
    return controller_map_has_assignment(map, learnedModule(), learnedParameterId) != 0;
}

t_module *Synth::learnedModule()
{
    return moduleByIndex(learnedModuleIndex);
}

// An unknown module, a missing getter, a nonzero (failed) getter result and a non-numeric answer
// all give 0, so callers cannot tell these from a real 0.
float Synth::parameterValue(int index, int id)
{
    t_module *m = moduleByIndex(index);
    if (m == nullptr || m->get_parameter == nullptr)
        return 0.0f;
    t_message answer{};
    if (m->get_parameter(m, id, &answer) != 0)
        return 0.0f;
    switch (answer.kind)
    {
        case MESSAGE_MIDI_INT:
            return (float)answer.value.i;
        case MESSAGE_MIDI_FLOAT:
        case MESSAGE_VALUE:
            return answer.value.f;
        default:
            return 0.0f;
    }
}

// Index 0x80000005 addresses module 5 with echo on, and plain 5 does so with echo off. echo holds
// for the send alone, so code reached by it can ask echoing() about the change in progress.
void Synth::sendNumeric(int index, int id, int kind, t_message_value value)
{
    const bool echoed = ((uint32_t)index & MODULE_INDEX_ECHO) != 0;
    t_message message{};
    message.kind = kind;
    message.id = id;
    message.module = (int32_t)((uint32_t)index & ~MODULE_INDEX_ECHO);
    message.value = value;
    echo = echoed;
    controller_map_send(map, &message);
    echo = false;
}

void Synth::setParameterFloat(int index, int id, float value)
{
    t_message_value v{};
    v.f = value;
    sendNumeric(index, id, MESSAGE_MIDI_FLOAT, v);
}

void Synth::setParameterInt(int index, int id, int32_t value)
{
    t_message_value v{};
    v.i = value;
    sendNumeric(index, id, MESSAGE_MIDI_INT, v);
}

// Carries a float like setParameterFloat, but under a kind that receivers can tell apart.
void Synth::setParameterAlt(int index, int id, float value)
{
    t_message_value v{};
    v.f = value;
    sendNumeric(index, id, MESSAGE_VALUE, v);
}

void Synth::setParameterText(int index, int id, const char *text)
{
    if (textBuffer == nullptr)
    {
        textBuffer = new std::string();
        textBuffer->reserve(SYNTH_TEXT_RESERVED);
    }
    const bool echoed = ((uint32_t)index & MODULE_INDEX_ECHO) != 0;
    textMessage.kind = MESSAGE_BYTES;
    textMessage.id = id;
    textMessage.module = (int32_t)((uint32_t)index & ~MODULE_INDEX_ECHO);
    // Receivers get the address of the std::string, not of its characters, and the next text call
    // overwrites the contents.
    textMessage.value.p = textBuffer;
    textMessage.owns.raw = 0;
    textBuffer->assign(text != nullptr ? text : "");
    echo = echoed;
    controller_map_send(map, &textMessage);
    echo = false;
}

t_module *module_find_by_path(const char *const *names, int count, t_module *root)
{
    if (names == nullptr || count <= 0 || root == nullptr)
        return nullptr;
    int i = 0;
    // With a root named main, both the list main, osc and the list osc lead to the child osc. A
    // list of just the root's name returns here, before the container test at the end.
    if (root->name != nullptr && names[0] != nullptr && strcmp(names[0], root->name) == 0)
        if (++i == count)
            return root;
    t_module *current = root;
    for (; i < count; ++i)
    {
        t_module *child = current->first_child;
        // Takes the first sibling that matches and does not come back for another of the same name
        // if a later step fails. A null name matches nothing.
        while (child != nullptr && !(child->name != nullptr && names[i] != nullptr &&
                                     names_equal(child->name, names[i])))
            child = child->next_sibling;
        if (child == nullptr)
            return nullptr;
        current = child;
    }
    return current->first_child == nullptr ? current : nullptr;
}

t_module *Synth::findModuleByPath(const char *path)
{
    if (order == nullptr || path == nullptr)
        return nullptr;
    const char *names[1] = {path};
    return module_find_by_path(names, 1, order->module);
}

// Passes a null resource on as well, whereas fillCapabilityLists skips it.
void Synth::broadcastGraphResource(CSyncInputPort *resource)
{
    for (t_module_node *node = order; node != nullptr; node = node->next)
        if (setup_accepts(node->module, SETUP_HOST_SYNC) != 0)
            setup_send_host_sync(node->module, resource);
}
