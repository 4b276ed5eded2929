/*
 * Finds, lists and registers module types. CCategory::addModuleType checks a name here and then
 * calls indexModuleType, so types enter the name index and the registration list together and the
 * two keep equal lengths. The categories own the types; this class holds plain pointers, which
 * each category withdraws through unindexModuleType while it is being destroyed.
 */
#include "modular/CTypeRepository.h"

#include "modular/module_type_description.h"

#include <algorithm>
#include <string.h>

CTypeRepository::~CTypeRepository()
{
    // Each category calls back into unindexModuleType, which changes nameIndex and moduleTypes but
    // not the list walked here.
    for (CCategory *c : categories)
        delete c;
    nameIndex.clear();
}

CCategory *CTypeRepository::getCategory(const char *categoryName)
{
    if (categoryName == nullptr)
        return nullptr;
    CCategory *found = findCategory(categoryName);
    if (found != nullptr)
        return found;
    // The null parent marks a top-level category; findCategory searches only these, not their
    // sub-categories.
    auto *c = new CCategory(categoryName, this, nullptr);
    categories.push_back(c);
    return c;
}

CModuleType *CTypeRepository::findModuleType(const char *typeName)
{
    if (typeName == nullptr)
        return nullptr;
    auto it = nameIndex.find(typeName);
    return it != nameIndex.end() ? it->second : nullptr;
}

CModuleType *CTypeRepository::lookupModuleType(const char *typeName)
{
    return findModuleType(typeName);
}

CModuleType *CTypeRepository::moduleType(uint32_t i)
{
    return i < moduleTypes.size() ? moduleTypes[i] : nullptr;
}

CCategory *CTypeRepository::findCategory(const char *categoryName)
{
    if (categoryName == nullptr)
        return nullptr;
    for (CCategory *c : categories)
        if (strcmp(c->name(), categoryName) == 0)
            return c;
    return nullptr;
}

CCategory *CTypeRepository::category(uint32_t i)
{
    return i < categories.size() ? categories[i] : nullptr;
}

void CTypeRepository::indexModuleType(CModuleType *type)
{
    if (type == nullptr)
        return;
    // A repeated name would replace the map entry but still lengthen the list, so the caller must
    // check the name first.
    nameIndex[type->name()] = type;
    moduleTypes.push_back(type);
}

void CTypeRepository::unindexModuleType(CModuleType *type)
{
    if (type == nullptr)
        return;
    auto it = nameIndex.find(type->name());
    if (it != nameIndex.end())
        nameIndex.erase(it);
    auto listed = std::find(moduleTypes.begin(), moduleTypes.end(), type);
    if (listed != moduleTypes.end())
        moduleTypes.erase(listed);
}

void CTypeRepository::dumpModuleTypes(FILE *file)
{
    // Types removed from their category are still written, as they stay indexed.
    for (uint32_t i = 0; i < moduleTypeCount(); ++i)
        writeModuleTypeDescription(moduleType(i), file);
}

CModuleType *CTypeRepository::addCustomModuleType(const char *typeName, module_creator creator)
{
    if (typeName == nullptr || lookupModuleType(typeName) != nullptr)
        return nullptr; // nothing added, not even the category
    // Not null here: the name was checked above, and the category was made with this repository.
    CModuleType *type = getCategory("Lua Synth Custom Modules")->addModuleType(typeName);
    type->setNames(typeName, typeName, "Extra module");
    type->setCreator(creator);
    return type;
}
