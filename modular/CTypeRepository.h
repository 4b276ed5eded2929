// The catalogue of module types the engine can create by name: categories of types, a name index
// and the registration order over all categories.
#pragma once

#include "modular/CCategory.h"
#include "modular/CModuleType.h"
#include "modular/type_repository_interfaces.h"

#include <map>
#include <stdio.h>
#include <string>
#include <vector>

class CTypeRepository : public QELTypeRepositoryUse
{
public:
    CTypeRepository() = default;
    ~CTypeRepository() override;
    CTypeRepository(const CTypeRepository &) = delete;
    CTypeRepository &operator=(const CTypeRepository &) = delete;

    static CTypeRepository *create() { return new CTypeRepository(); }

    int interfaceVersion() override { return 1; }
    // The top-level category of that name, created empty at the end when there is none.
    CCategory *getCategory(const char *categoryName) override;
    uint32_t moduleTypeCount() override { return (uint32_t)nameIndex.size(); }
    CModuleType *findModuleType(const char *typeName) override;
    CModuleType *lookupModuleType(const char *typeName) override;
    CModuleType *moduleType(uint32_t i) override;
    uint32_t categoryCount() override { return (uint32_t)categories.size(); }
    CCategory *findCategory(const char *categoryName) override;
    CCategory *category(uint32_t i) override;

    // The twelve catalogue fills, in category order: Default, Generators, Resonators, Filters,
    // Envelopes, Effects, In/Out, Logic, Sequencers, Mixers, Routing, MIDI. Defined with the fills
    // by the module catalogue (modules/catalogue/), so only a caller that links it may call these.
    void registerAll();
    void indexModuleType(CModuleType *type);
    void unindexModuleType(CModuleType *type);
    void dumpModuleTypes(FILE *file);

    // Each fills its category; defined by the module catalogue.
    static void fillDefaultCategory(CTypeRepository *repository);
    static void fillGeneratorsCategory(CTypeRepository *repository);
    static void fillResonatorsCategory(CTypeRepository *repository);
    static void fillFiltersCategory(CTypeRepository *repository);
    static void fillEnvelopesCategory(CTypeRepository *repository);
    static void fillEffectsCategory(CTypeRepository *repository);
    static void fillInOutCategory(CTypeRepository *repository);
    static void fillLogicCategory(CTypeRepository *repository);
    static void fillSequencersCategory(CTypeRepository *repository);
    static void fillMixersCategory(CTypeRepository *repository);
    static void fillRoutingCategory(CTypeRepository *repository);
    static void fillMidiCategory(CTypeRepository *repository);
    // A type in "Lua Synth Custom Modules" named by its type name, help "Extra module"; null,
    // adding nothing, when the name exists.
    CModuleType *addCustomModuleType(const char *typeName, module_creator creator);
    // The class-based type ClassName as a custom type, with one "In" per input and one "Out" per
    // output of the class; null when the name exists. Defined in
    // modules/catalogue/standard_module_types.h, which its callers include.
    template <typename ClassName>
    CModuleType *addStandardModuleType();
    // "frelk_eq" as a custom type with one "In" and one "Out"; null when the name exists. Defined
    // by the module catalogue.
    CModuleType *addFrelkEqType();
    // "frelk_frelkmer_ht4" likewise. Defined by the module catalogue.
    CModuleType *addFrelkFrelkmerType();

private:
    std::vector<CCategory *> categories;
    std::vector<CModuleType *> moduleTypes; // registration order; the categories own them
    std::map<std::string, CModuleType *> nameIndex;
};
