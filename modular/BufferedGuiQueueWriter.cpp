/*
 * Turns the integer and float reports of modules into fixed-size records of module index, id and
 * float value. Messages, query answers and direct writes all end in append, which alone fills the
 * array, so the capacity limit is kept in one place. Records gather until the owner calls clear.
 */
#include "modular/BufferedGuiQueueWriter.h"

#include "modular/module.h"

#include <stdlib.h>
#include <string>

static int32_t module_index_of(const t_module *module)
{
    return module != nullptr ? module->index : 0;
}

void BufferedGuiQueueWriter::append(int32_t module, int32_t id, float value)
{
    if (recordCount >= capacity)
        return;
    records[recordCount] = Record{module, id, value};
    ++recordCount;
}

void BufferedGuiQueueWriter::write(const t_message &message)
{
    switch (message.kind)
    {
        case MESSAGE_MIDI_INT:
            // The value becomes a float, exact for integers up to 2^24; 16777217 is stored as
            // 16777216.
            append(message.module, message.id, (float)message.value.i);
            break;
        case MESSAGE_MIDI_FLOAT:
            append(message.module, message.id, message.value.f);
            break;
        // Nothing of a text is kept, but the payload is ours to release.
        case MESSAGE_TEXT:
            free(message.value.p);
            break;
        case MESSAGE_BYTES:
            // The string is this writer's to delete only when the flag is set, and with delete,
            // unlike the text above, which goes to free.
            if (message.owns.flag != 0)
                delete (std::string *)message.value.p;
            break;
        default:
            break;
    }
}

void BufferedGuiQueueWriter::writeQueryResult(t_module *module, int id)
{
    if (module == nullptr)
        return;
    // Zeroed and preset as an integer, so a module without get_parameter, or one that leaves the
    // message alone, is reported as 0.
    t_message message{};
    message.kind = MESSAGE_MIDI_INT;
    message.id = id;
    message.module = module->index;
    if (module->get_parameter != nullptr)
        module->get_parameter(module, id, &message);
    if (message.kind == MESSAGE_MIDI_INT)
        writeInt(module, id, message.value.i);
    else if (message.kind == MESSAGE_MIDI_FLOAT)
        writeFloat(module, id, message.value.f);
}

void BufferedGuiQueueWriter::writeInt(t_module *module, int id, int32_t value)
{
    append(module_index_of(module), id, (float)value);
}

void BufferedGuiQueueWriter::writeFloat(t_module *module, int id, float value)
{
    append(module_index_of(module), id, value);
}
