// The main graph's value listener: keeps the numeric reports of one chunk in a fixed array of
// 1,024 records, which the wrapper reads after the chunk. Reports beyond that are dropped.
#pragma once

#include "modular/QelGuiQueueWriter.h"

#include <stdint.h>

class BufferedGuiQueueWriter : public QelGuiQueueWriter
{
public:
    struct Record
    {
        int32_t module; // reporting module's index in its graph
        int32_t id;     // parameter id
        float value;
    };
    static constexpr uint64_t capacity = 1024;

    void write(const t_message &message) override;
    // Posts whatever the module left in the message, answered or not (kind 1 or 2 only).
    void writeQueryResult(t_module *module, int id) override;
    void writeInt(t_module *module, int id, int32_t value) override;
    void writeFloat(t_module *module, int id, float value) override;

    // The owner empties the writer before each chunk and reads it afterwards.
    void clear() { recordCount = 0; }
    uint64_t count() const { return recordCount; }
    const Record *data() const { return records; }

private:
    void append(int32_t module, int32_t id, float value);

    Record records[capacity]{};
    uint64_t recordCount = 0;
};

static_assert(sizeof(BufferedGuiQueueWriter::Record) == 12, "records are 12 bytes");
