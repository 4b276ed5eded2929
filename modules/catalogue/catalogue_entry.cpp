/*
 * Turns rows of catalogue data into registered module types. The table routine hands its rows one
 * by one to the single-entry routine, which asks the category for a new type, fills in names,
 * help, ports, arguments, messages and marks, and sets the creator last. A row whose name is taken
 * ends before anything is written. The help framer also serves callers that build their texts at
 * run time.
 */
#include "modules/catalogue/catalogue_entry.h"

#include "platform/text_scan.h"

#include <stdint.h>

// The separator goes before every line but the first, so title "T" with lines "a" and "b" gives
// "{{\b T} \par a \par b \par} ". Lines are copied unescaped, so RTF markup in them stays active;
// none may be null.
std::string frameRtfHelp(const char *title, std::initializer_list<const char *> lines)
{
    std::string text = "{{\\b ";
    text += title != nullptr ? title : "";
    text += "} \\par ";
    bool first = true;
    for (const char *line : lines)
    {
        if (!first)
            text += " \\par ";
        text += line;
        first = false;
    }
    text += " \\par} ";
    return text;
}

namespace
{
// Without a counter the names pass through verbatim, a "%" included. With counter 2 the formats "a
// %d" and "b %d" come out as a 1, a 2, b 1, b 2.
template <typename AddName>
void addPortNames(std::initializer_list<const char *> names, int portCounter, AddName addName)
{
    for (const char *name : names)
    {
        if (portCounter <= 0)
        {
            addName(name);
            continue;
        }
        for (int n = 1; n <= portCounter; ++n)
        {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral" // the table's own "%d" port formats
            // The formatted string is a temporary, so addName may use the pointer during the call
            // only.
            addName(text_format(name, n).c_str());
#pragma GCC diagnostic pop
        }
    }
}

void markFlags(CModuleType *type, unsigned flags)
{
    if (flags & MARK_INLET)
        type->markInlet();
    if (flags & MARK_OUTLET)
        type->markOutlet();
    if (flags & MARK_POLYPHONIC_KEYBOARD)
        type->markPolyphonicKeyboard();
    if (flags & MARK_POLY_MIXER)
        type->markPolyMixer();
    if (flags & MARK_AUDIO_OUTPUT)
        type->markAudioOutput();
    if (flags & MARK_AUDIO_INPUT)
        type->markAudioInput();
    if (flags & MARK_HIDDEN)
        type->markHidden();
}
} // namespace

CModuleType *fillCatalogueEntry(CCategory *category, const CatalogueEntry &entry,
                                creator_lookup lookup, int portCounter)
{
    if (category == nullptr || entry.typeName == nullptr)
        return nullptr;
    CModuleType *type = category->addModuleType(entry.typeName);
    if (type == nullptr)
        return nullptr; // the first registration of a name stays whole
    if (entry.displayName != nullptr)
    {
        // A non-null text wins over title and lines. Otherwise the title heads the frame:
        // "Bandpass2" for the entry displayed as "Bandpass 2".
        const std::string help =
            entry.help.text != nullptr
                ? std::string(entry.help.text)
                : frameRtfHelp(entry.help.title != nullptr ? entry.help.title : entry.displayName,
                               entry.help.lines);
        type->setNames(entry.displayName,
                       entry.longName != nullptr ? entry.longName : entry.displayName,
                       help.c_str());
    }
    addPortNames(entry.inputs, portCounter, [type](const char *name) { type->addInputName(name); });
    addPortNames(entry.outputs, portCounter,
                 [type](const char *name) { type->addOutputName(name); });
    for (const CatalogueArgument &argument : entry.arguments)
    {
        // Integers were widened from int by intArgument, so casting back is exact: 44100 becomes
        // 44100.0 and then 44100 again.
        if (argument.kind == INTEGER_ARGUMENT)
            type->addIntegerParameter(argument.name, (int32_t)argument.defaultValue,
                                      (int32_t)argument.minimum, (int32_t)argument.maximum,
                                      argument.user);
        else
            type->addFloatParameter(argument.name, (float)argument.defaultValue,
                                    (float)argument.minimum, (float)argument.maximum,
                                    argument.user);
    }
    for (const CatalogueMessage &message : entry.messages)
        type->addMessage(message.id, message.label, message.tooltip);
    markFlags(type, entry.flags);
    // A type without a creator stays registered and is still returned.
    type->setCreator(lookup != nullptr ? lookup(type->name()) : nullptr);
    return type;
}

int fillCatalogueEntries(CCategory *category, const CatalogueEntry *entries, size_t count,
                         creator_lookup lookup)
{
    int registered = 0;
    for (size_t i = 0; i < count; ++i)
        if (fillCatalogueEntry(category, entries[i], lookup) != nullptr)
            ++registered;
    return registered;
}
