/*
 * Builds the tree of categories and the module types in it. A new type goes both into its
 * category's list and into the repository's index, at whatever depth the category lies, so a type
 * name is unique over the whole repository. Taking a type off the list keeps it alive and indexed
 * until the category is destroyed.
 */
#include "modular/CCategory.h"

#include "modular/CTypeRepository.h"

#include <string.h>

CCategory::CCategory(const char *newName, CTypeRepository *newRepository, CCategory *newParent)
    : categoryName(newName != nullptr ? newName : ""),
      repository(newRepository),
      parentCategory(newParent)
{
}

CCategory::~CCategory()
{
    for (std::vector<CModuleType *> *list : {&moduleTypes, &removedTypes})
        for (CModuleType *type : *list)
        {
            // Unindexing reads the type's name, so it must come before the delete, and the
            // repository must still be alive.
            if (repository != nullptr)
                repository->unindexModuleType(type);
            delete type;
        }
    for (CCategory *sub : subCategories)
        delete sub;
}

CModuleType *CCategory::addModuleType(const char *typeName)
{
    // A name taken off a category's list still counts as in use here, since it stays indexed.
    if (typeName == nullptr || repository == nullptr ||
        repository->lookupModuleType(typeName) != nullptr)
        return nullptr;
    auto *type = new CModuleType(typeName, this);
    moduleTypes.push_back(type);
    repository->indexModuleType(type);
    return type;
}

CCategory *CCategory::getSubCategory(const char *subName)
{
    if (subName == nullptr)
        return nullptr;
    for (CCategory *sub : subCategories)
        if (sub->categoryName == subName)
            return sub;
    auto *sub = new CCategory(subName, repository, this);
    subCategories.push_back(sub);
    return sub;
}

CModuleType *CCategory::moduleType(uint32_t i)
{
    return i < moduleTypes.size() ? moduleTypes[i] : nullptr;
}

CCategory *CCategory::removeModuleType(const char *typeName)
{
    if (typeName == nullptr)
        return this;
    for (auto it = moduleTypes.begin(); it != moduleTypes.end(); ++it)
        if (strcmp((*it)->name(), typeName) == 0)
        {
            removedTypes.push_back(*it);
            moduleTypes.erase(it);
            // The erase has invalidated the iterator, so the loop must end; names are unique, so
            // no second match is missed.
            break;
        }
    return this;
}

CCategory *CCategory::subCategory(uint32_t i)
{
    return i < subCategories.size() ? subCategories[i] : nullptr;
}
