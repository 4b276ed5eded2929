/*
 * Builds each name table on first use and returns pointers into it, so callers neither free nor
 * copy a name. Indexes start at 0 but printed numbers at 1, so input index 0 gives "kIn1".
 */
#include "modules/resonator/nano/NanoPortNames.h"

#include <stdio.h>

namespace
{
const int NUMBERED_PORTS = 100;
const int MODULATION_PORTS = 64;

struct NameTable
{
    char names[NUMBERED_PORTS][16];

    explicit NameTable(const char *prefix)
    {
        for (int i = 0; i < NUMBERED_PORTS; ++i)
            snprintf(names[i], sizeof names[i], "%s%d", prefix, i + 1);
    }
};

struct ModulationTable
{
    char names[MODULATION_PORTS][24]; // room for any int the format may print

    ModulationTable()
    {
        // Even indexes are inputs and odd ones depths, two per number: index 5 gives 5 / 2 + 1 =
        // 3, hence "kModDepth3".
        for (int i = 0; i < MODULATION_PORTS; ++i)
            snprintf(names[i], sizeof names[i], "%s%d", i % 2 == 0 ? "kModInput" : "kModDepth",
                     i / 2 + 1);
    }
};

const char *numbered(const NameTable &table, int index, const char *unknown)
{
    return index >= 0 && index < NUMBERED_PORTS ? table.names[index] : unknown;
}
} // namespace

const char *nanoInputPortName(int index)
{
    // A function-local static is built once, even when several threads make the first call
    // together.
    static const NameTable table("kIn");
    return numbered(table, index, "kUnknownIn");
}

const char *nanoOutputPortName(int index)
{
    static const NameTable table("kOut");
    return numbered(table, index, "kUnknownOut");
}

const char *nanoModulationPortName(int index)
{
    static const ModulationTable table;
    return index >= 0 && index < MODULATION_PORTS ? table.names[index] : nullptr;
}
