/*
 * Packs parameter values into messages stamped with the parameter id and module index, then passes
 * them to the virtual write().
 */
#include "modular/QelGuiQueueWriter.h"

#include "modular/module.h"

#include <string.h>

static t_message report_message(const t_module *module, int kind, int id)
{
    t_message message{};
    message.kind = kind;
    message.id = id;
    // A null module reports index 0, so the typed writers accept one.
    message.module = module != nullptr ? module->index : 0;
    return message;
}

void QelGuiQueueWriter::writeQueryResult(t_module *module, int id)
{
    if (module == nullptr || module->get_parameter == nullptr)
        return;
    t_message message = report_message(module, MESSAGE_NONE, id);
    // Only a result of 0 counts as an answer; otherwise nothing is written.
    if (module->get_parameter(module, id, &message) == 0)
        write(message);
}

void QelGuiQueueWriter::writeInt(t_module *module, int id, int32_t value)
{
    t_message message = report_message(module, MESSAGE_MIDI_INT, id);
    message.value.i = value;
    write(message);
}

void QelGuiQueueWriter::writeFloat(t_module *module, int id, float value)
{
    t_message message = report_message(module, MESSAGE_MIDI_FLOAT, id);
    message.value.f = value;
    write(message);
}

void QelGuiQueueWriter::writeString(t_module *module, int id, const char *text)
{
    t_message message = report_message(module, MESSAGE_TEXT, id);
    // Null text is sent as an empty string, and a failed copy sends no message, so the receiver
    // gets a pointer it can free.
    message.value.p = strdup(text != nullptr ? text : "");
    if (message.value.p != nullptr)
        write(message);
}
