// A category of module types, with sub-categories of its own; it owns both.
#pragma once

#include "modular/CModuleType.h"
#include "modular/type_repository_interfaces.h"

#include <string>
#include <vector>

class CTypeRepository;

class CCategory : public QELCategoryUse
{
public:
    CCategory(const char *categoryName, CTypeRepository *newRepository, CCategory *newParent);
    ~CCategory() override;
    CCategory(const CCategory &) = delete;
    CCategory &operator=(const CCategory &) = delete;

    CModuleType *addModuleType(const char *typeName) override;
    CCategory *getSubCategory(const char *categoryName) override;
    const char *name() override { return categoryName.c_str(); }
    uint32_t moduleTypeCount() override { return (uint32_t)moduleTypes.size(); }
    CModuleType *moduleType(uint32_t i) override;
    // Takes the type off this category's list only; the repository still finds it by name.
    CCategory *removeModuleType(const char *typeName) override;
    uint32_t subCategoryCount() override { return (uint32_t)subCategories.size(); }
    CCategory *subCategory(uint32_t i) override;
    CCategory *parent() { return parentCategory; }

private:
    std::string categoryName;
    CTypeRepository *repository = nullptr;
    CCategory *parentCategory = nullptr;
    std::vector<CModuleType *> moduleTypes;
    std::vector<CCategory *> subCategories;
    std::vector<CModuleType *> removedTypes; // still indexed; destroyed with the category
};
