// A catalogue entry as data (names, help, ports, creation arguments, messages, flags) and the
// one routine that registers a table of them; the creator comes from a lookup by type name.
//
// Adding a category: write modules/catalogue/category_<name>.cpp holding a static table of
// CatalogueEntry rows in registration order, a fill<Name>(repository, lookup) that takes the
// category by name and calls fillCatalogueEntries (loops build their rows at run time and call
// fillCatalogueEntry with a port counter), and CTypeRepository::fill<Name>Category calling it
// with findLinkedCreator; declare fill<Name> in category_fills.h and add each creator that exists
// to creator_links.cpp. See category_default.cpp for a plain table, category_in_out.cpp for
// sub-categories and loops.
#pragma once

#include "modular/CCategory.h"
#include "modular/CModuleType.h"
#include "modular/type_repository_interfaces.h"

#include <initializer_list>
#include <stddef.h>
#include <string>

// Where a fill takes an entry's creator: findLinkedCreator in the product, a table of a test's
// own elsewhere. Null for a name without a creator.
typedef module_creator (*creator_lookup)(const char *typeName);

enum CatalogueArgumentKind
{
    INTEGER_ARGUMENT,
    FLOAT_ARGUMENT
};

// One creation argument; values are stored as the kind says (an integer's float values stay 0).
struct CatalogueArgument
{
    const char *name;
    CatalogueArgumentKind kind;
    double defaultValue;
    double minimum;
    double maximum;
    bool user; // chosen by the user; the rate and buffer size are settings
};

constexpr bool USER = true;
constexpr bool SETTING = false;

constexpr CatalogueArgument intArgument(const char *name, int defaultValue, int minimum,
                                        int maximum, bool user)
{
    return {name, INTEGER_ARGUMENT, (double)defaultValue, (double)minimum, (double)maximum, user};
}

constexpr CatalogueArgument floatArgument(const char *name, double defaultValue, double minimum,
                                          double maximum, bool user)
{
    return {name, FLOAT_ARGUMENT, defaultValue, minimum, maximum, user};
}

// The pair almost every entry begins with.
constexpr CatalogueArgument SAMPLING_RATE =
    intArgument("Sampling Rate", 44100, 4000, 44100, SETTING);
constexpr CatalogueArgument BUFFER_SIZE = intArgument("Buffer Size", 1024, 256, 4096, SETTING);

struct CatalogueMessage
{
    int id;
    const char *label;
    const char *tooltip;
};

// Either the whole text as registered (quirks and all), or lines that fillCatalogueEntry frames
// as RTF under the title (the display name when title is null).
struct CatalogueHelp
{
    const char *text;
    const char *title;
    std::initializer_list<const char *> lines;
};

// The marks an entry sets; or-ed together.
enum CatalogueFlag : unsigned
{
    NO_FLAGS = 0,
    MARK_INLET = 1u << 0,
    MARK_OUTLET = 1u << 1,
    MARK_POLYPHONIC_KEYBOARD = 1u << 2,
    MARK_POLY_MIXER = 1u << 3,
    MARK_AUDIO_OUTPUT = 1u << 4,
    MARK_AUDIO_INPUT = 1u << 5,
    MARK_HIDDEN = 1u << 6,
};

struct CatalogueEntry
{
    const char *typeName;
    const char *displayName; // null: the entry gets no names and no help at all
    const char *longName;    // null: the display name
    CatalogueHelp help;
    std::initializer_list<const char *> inputs;
    std::initializer_list<const char *> outputs;
    std::initializer_list<CatalogueArgument> arguments;
    std::initializer_list<CatalogueMessage> messages;
    unsigned flags;
};

// "{{\b title} \par line \par line ... \par} ".
std::string frameRtfHelp(const char *title, std::initializer_list<const char *> lines);

// Registers one entry in the category; null, touching nothing, when the type name is registered
// anywhere already. With a port counter above 0 each port name is a "%d" format written once for
// each number from 1 to the counter ("inlet #%d" → "inlet #1" ...).
CModuleType *fillCatalogueEntry(CCategory *category, const CatalogueEntry &entry,
                                creator_lookup lookup, int portCounter = 0);

// Each row in order; answers how many were registered.
int fillCatalogueEntries(CCategory *category, const CatalogueEntry *entries, size_t count,
                         creator_lookup lookup);

template <size_t N>
int fillCatalogueEntries(CCategory *category, const CatalogueEntry (&entries)[N],
                         creator_lookup lookup)
{
    return fillCatalogueEntries(category, entries, N, lookup);
}
