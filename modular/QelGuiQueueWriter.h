// The listener through which modules report parameter values out of their graph. Every write
// builds a t_message and hands it to write(); implementations decide what to keep.
#pragma once

#include "modular/message.h"

#include <stdint.h>

struct t_module;

class QelGuiQueueWriter
{
public:
    virtual ~QelGuiQueueWriter() = default;
    virtual void write(const t_message &message) = 0;
    // Asks the module's get_parameter for the value and writes it when the module answers.
    virtual void writeQueryResult(t_module *module, int id);
    virtual void writeInt(t_module *module, int id, int32_t value);
    virtual void writeFloat(t_module *module, int id, float value);
    // Kind 3 with a malloc'ed copy of the text; the receiver frees it with free().
    virtual void writeString(t_module *module, int id, const char *text);
};
