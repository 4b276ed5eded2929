/*
 * Keeps the module list delivered by a setup message and runs it between two pairs of buffer
 * copies. handleMessage replaces the list whole and clears each module's active flag. process then
 * calls those modules in list order, skipping null entries.
 */
#include "modular/EffectController.h"

#include "modular/setup_messages.h"

#include <string.h>

void EffectController::setup(std::istream &) {}

void EffectController::parameterChanged(int, intptr_t) {}

void EffectController::resetSmoothing()
{
    StandardModule::resetSmoothing();
}

int EffectController::acceptsMessage(int kind)
{
    return kind == SETUP_MULTI_POINTER;
}

int EffectController::handleMessage(int kind, va_list &args)
{
    if (kind != SETUP_MULTI_POINTER)
        return 0;
    t_module_pointer_list *list = setup_read_multi_pointer(args);
    modules.clear();
    if (list != nullptr)
        modules.assign(list->modules, list->modules + list->count);
    for (t_module *m : modules)
        if (m != nullptr)
            m->active = 0; // the graph no longer processes it by itself
    // Freed last, once assign has copied the pointers out of it.
    setup_module_list_free(list);
    return 1;
}

static void copy_signal(const float *from, float *to, int n)
{
    // memcpy must not be given overlapping buffers; a missing one leaves the output as it was.
    if (from != nullptr && to != nullptr && from != to && n > 0)
        memcpy(to, from, (size_t)n * sizeof(float));
}

void EffectController::process(int numFrames)
{
    // Sent before the modules run, so they work on this block's input.
    copy_signal(inputBuffer(1), outputBuffer(3), numFrames);
    copy_signal(inputBuffer(2), outputBuffer(4), numFrames);
    for (t_module *m : modules)
        if (m != nullptr && m->process != nullptr)
            m->process(m, numFrames);
    copy_signal(inputBuffer(3), outputBuffer(1), numFrames);
    copy_signal(inputBuffer(4), outputBuffer(2), numFrames);
}
