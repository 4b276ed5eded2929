/*
 * Stores what a module type tells about itself and creates its modules through the registered
 * creator. Texts are heap copies owned by the type, as are the parameter and message objects. The
 * lists keep the order of the add calls, and callers address entries by index; reading past the
 * end of a list gives null, and removing past it does nothing.
 */
#include "modular/CModuleType.h"

#include "modular/CCategory.h"
#include "modular/CMessage.h"
#include "modular/CParameter.h"
#include "modular/owned_text.h"

CModuleType::CModuleType(const char *newTypeName, CCategory *newOwner) : owner(newOwner)
{
    owned_text_set(typeName, newTypeName);
}

CModuleType::~CModuleType()
{
    free(typeName);
    free(shortText);
    free(longText);
    free(helpRtf);
    for (char *text : inputNames)
        free(text);
    for (char *text : outputNames)
        free(text);
    for (CMessage *m : messages)
        delete m;
    for (CParameter *p : parameters)
        delete p;
}

void CModuleType::setNames(const char *newShortName, const char *newLongName,
                           const char *newHelpText)
{
    owned_text_set(shortText, newShortName);
    owned_text_set(longText, newLongName);
    owned_text_set(helpRtf, newHelpText);
}

static void add_text(std::vector<char *> &list, const char *text)
{
    // The list takes over this pointer; the destructor or remove_entry frees it.
    char *copy = nullptr;
    owned_text_set(copy, text);
    list.push_back(copy);
}

void CModuleType::addInputName(const char *text)
{
    add_text(inputNames, text);
}

void CModuleType::addOutputName(const char *text)
{
    add_text(outputNames, text);
}

void CModuleType::addIntegerParameter(const char *text, int32_t defaultValue, int32_t minimum,
                                      int32_t maximum, bool isUserParameter)
{
    // The int32_t arguments select CParameter's integer constructor, which sets type 0;
    // addFloatParameter gets type 1 the same way.
    parameters.push_back(new CParameter(text, defaultValue, minimum, maximum, isUserParameter));
}

void CModuleType::addFloatParameter(const char *text, float defaultValue, float minimum,
                                    float maximum, bool isUserParameter)
{
    parameters.push_back(new CParameter(text, defaultValue, minimum, maximum, isUserParameter));
}

void CModuleType::addMessage(int32_t id, const char *text, const char *helpText)
{
    messages.push_back(new CMessage(id, text, helpText));
}

// Works for lists of pointers only, as null stands for no entry: with 2 entries, index 2 gives
// null.
template <typename T>
static T entry(const std::vector<T> &list, uint32_t i)
{
    return i < list.size() ? list[i] : nullptr;
}

const char *CModuleType::inputName(uint32_t i)
{
    return entry(inputNames, i);
}

const char *CModuleType::outputName(uint32_t i)
{
    return entry(outputNames, i);
}

CParameter *CModuleType::parameter(uint32_t i)
{
    return entry(parameters, i);
}

CMessage *CModuleType::message(uint32_t i)
{
    return entry(messages, i);
}

CMessage *CModuleType::findMessage(int32_t id)
{
    // The first match wins: ids are not checked for duplicates when messages are added.
    for (CMessage *m : messages)
        if (m->id() == id)
            return m;
    return nullptr;
}

QELCategoryUse *CModuleType::category()
{
    // Converting to the base class needs the full CCategory, which the header only declares.
    return owner;
}

t_module *CModuleType::create(const char *creationText)
{
    return typeCreator != nullptr ? typeCreator(creationText) : nullptr;
}

// Releases what the entry points to, then closes the gap. Later entries move down one, so after
// index 0 is removed the old index 1 becomes 0; to remove several, go from the highest index down.
template <typename T, typename Release>
static void remove_entry(std::vector<T> &list, uint32_t i, Release release)
{
    if (i >= list.size())
        return;
    release(list[i]);
    list.erase(list.begin() + i);
}

void CModuleType::removeInputName(uint32_t i)
{
    remove_entry(inputNames, i, [](char *text) { free(text); });
}

void CModuleType::removeOutputName(uint32_t i)
{
    remove_entry(outputNames, i, [](char *text) { free(text); });
}

void CModuleType::removeParameter(uint32_t i)
{
    remove_entry(parameters, i, [](CParameter *p) { delete p; });
}

void CModuleType::removeMessage(uint32_t i)
{
    remove_entry(messages, i, [](CMessage *m) { delete m; });
}
