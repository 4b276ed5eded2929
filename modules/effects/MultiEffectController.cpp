/*
 * Runs up to five registered modules in series, in an order packed into the number "topology".
 * Modules register through handleMessage until setData reports the finished graph and looks up
 * their input entries. At a block start process rewires those entries if the topology has changed,
 * runs the modules in order and copies the last one's result to the outputs.
 */
#include "modules/effects/MultiEffectController.h"

#include "modular/setup_messages.h"
#include "modular/signals.h"

#include <math.h>
#include <string.h>

void MultiEffectController::setup(std::istream &)
{
    topology.index = 0;
    topology.name = "topology";
    topology.minimum = -1.7e38f;
    topology.maximum = 1.7e38f;
    topology.value = defaultTopology;
    addParameter(&topology, 0);
    // Room for every slot, so push_back in handleMessage never reallocates.
    chain.reserve(slotCount);
    lastTopology = -1.0f;
}

void MultiEffectController::parameterChanged(int, intptr_t) {}

void MultiEffectController::resetSmoothing()
{
    StandardModule::resetSmoothing();
    lastTopology = -1.0f;
}

int MultiEffectController::acceptsMessage(int kind)
{
    return kind == SETUP_POINTER ? 1 : 0;
}

// A sixth slot, a module without the two inputs the chain feeds, and a registration once the
// graph is complete (its signal table entries could no longer be recorded) are refused.
int MultiEffectController::handleMessage(int kind, va_list &args)
{
    if (kind != SETUP_POINTER)
        return 0;
    t_module *m = static_cast<t_module *>(va_arg(args, void *));
    // The owner is refused as well, since the chain would otherwise call the process it is running
    // in.
    if (m == nullptr || m == owner || graphComplete || (int)chain.size() >= slotCount ||
        m->num_inputs < 2)
        return 0;
    m->active = 0; // the chain runs it from now on
    chain.push_back(ChainEntry{m, nullptr, nullptr});
    return 1;
}

int MultiEffectController::setData(const void *data, intptr_t)
{
    // Only 13 characters are compared, so a longer text with this beginning matches too.
    if (data == nullptr || strncmp(static_cast<const char *>(data), "synth_created", 13) != 0)
        return 0;
    graphComplete = true;
    for (ChainEntry &entry : chain)
        if (entry.module->signals != nullptr)
        {
            // Keeps the address of the table entry, not the buffer in it, so that rewire can
            // redirect the module's input later.
            entry.leftInput = &entry.module->signals[0];
            entry.rightInput = &entry.module->signals[2];
        }
    lastTopology = -1.0f;
    return 0;
}

// Each position takes three bits, lowest first, holding the slot plus 1: 22,737 = 1 + 2 * 8 + 3 *
// 64 + 4 * 512 + 5 * 4096 gives slots 0, 1, 2, 3, 4. On failure the array may be partly filled.
bool MultiEffectController::decodeTopology(float value, int decoded[slotCount])
{
    if (!(value == value))
        return false;
    // The integer's low 16 bits, two's complement for negative values, without an overflowing
    // conversion for huge ones.
    double low = fmod(trunc((double)value), 65536.0);
    // -1 becomes 65,535, whose lowest digit 7 is then refused as slot 6.
    if (low < 0.0)
        low += 65536.0;
    const unsigned v = (unsigned)low;
    bool used[slotCount] = {false, false, false, false, false};
    for (int i = 0; i < slotCount; ++i)
    {
        const int slot = (int)((v >> (3 * i)) & 7u) - 1;
        // Digits 0, 6 and 7 and repeats fail, so success means that each slot occurs exactly once.
        if (slot < 0 || slot >= slotCount || used[slot])
            return false;
        used[slot] = true;
        decoded[i] = slot;
    }
    return true;
}

// Five registered slots follow the topology; fewer run in registration order.
void MultiEffectController::rewire()
{
    const int count = (int)chain.size();
    // A partly decoded order is overwritten whole here.
    if (count < slotCount || !decodeTopology(topology.value, order))
        for (int i = 0; i < slotCount; ++i)
            order[i] = i;
    // The first module reads the owner's inputs 1 and 2, each later one the pair belonging to the
    // slot before it: inputs 3 and 4 for slot 0, 11 and 12 for slot 4.
    float *left = module_input(owner, 1);
    float *right = module_input(owner, 2);
    for (int i = 0; i < count; ++i)
    {
        const ChainEntry &entry = chain[(size_t)order[i]];
        if (entry.leftInput != nullptr)
        {
            *entry.leftInput = left;
            *entry.rightInput = right;
        }
        left = module_input(owner, 3 + 2 * order[i]);
        right = module_input(owner, 4 + 2 * order[i]);
    }
}

static void copy_block(const float *from, float *to, int n)
{
    // memmove stays defined even if the two blocks overlap.
    if (from != nullptr && to != nullptr && from != to && n > 0)
        memmove(to, from, (size_t)n * sizeof(float));
}

void MultiEffectController::process(int numFrames)
{
    // Ends a nested call at once, should a module in the chain lead back here.
    if (running)
        return;
    running = true;
    const int count = (int)chain.size();
    const float *left = inputBuffer(1);
    const float *right = inputBuffer(2);
    if (count > 0)
    {
        if (topology.value != lastTopology)
        {
            lastTopology = topology.value;
            rewire();
        }
        for (int i = 0; i < count; ++i)
        {
            t_module *m = chain[(size_t)order[i]].module;
            if (m->process != nullptr)
                m->process(m, numFrames);
        }
        // The slot that ran last supplies the result; with an empty chain inputs 1 and 2 pass
        // straight through.
        left = inputBuffer(3 + 2 * order[count - 1]);
        right = inputBuffer(4 + 2 * order[count - 1]);
    }
    copy_block(left, outputBuffer(1), numFrames);
    copy_block(right, outputBuffer(2), numFrames);
    running = false;
}
