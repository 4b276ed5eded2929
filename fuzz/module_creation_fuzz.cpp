// Fuzz target for module creation texts: the first line names a module type the graph scripts
// can create (the catalogue and the graph interface's own types), the rest is the creation text
// handed to its creator. What is created must save its state text, read that text back and be
// freed; a text the creator cannot use must be refused (null), never read beyond its end.
#include "fuzz/fuzz_target.h"
#include "modular/CTypeRepository.h"
#include "modular/module.h"
#include "modular/signal_pool.h"
#include "plugin/graph/lua_synth_extra_types.h"

#include <iostream>
#include <sstream>
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <string>

namespace
{
CTypeRepository *repository = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    std::cout.setstate(std::ios::badbit); // the modules' messages would drown the fuzzer's
    repository = new CTypeRepository();
    repository->registerAll();
    register_lua_synth_extra_types(repository);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *bytes = (const char *)data;
    const char *lineEnd = size > 0 ? (const char *)memchr(bytes, '\n', size) : nullptr;
    if (lineEnd == nullptr || lineEnd - bytes > 100 || repository->moduleTypeCount() == 0)
        return 0;
    const std::string typeName(bytes, (size_t)(lineEnd - bytes));
    // A name that is not registered picks a type by its bytes, so every type is reached, also
    // one registered after the seeds were made.
    CModuleType *type = repository->findModuleType(typeName.c_str());
    if (type == nullptr)
    {
        uint32_t pick = 0;
        for (unsigned char c : typeName)
            pick = pick * 31 + c;
        type = repository->moduleType(pick % repository->moduleTypeCount());
    }
    if (type == nullptr)
        return 0;
    // Creators read a C string: the text ends at the input's end or its first zero byte.
    const std::string text(lineEnd + 1, size - (size_t)(lineEnd + 1 - bytes));
    t_module *m = type->create(text.c_str());
    if (m == nullptr)
        return 0;
    t_module *root = module_new_root_container("44100 1024 0 0 main_synth fuzz");
    module_append_child(root, m);
    t_signal_pool *pool = signal_pool_new(512);
    signal_pool_assign_tree(pool, root);
    if (m->save_state != nullptr && m->load_state != nullptr)
    {
        std::ostringstream saved;
        saved.imbue(std::locale::classic());
        m->save_state(m, saved, " ");
        std::istringstream again(saved.str() + "}\n");
        again.imbue(std::locale::classic());
        m->load_state(m, again);
    }
    module_free(root);
    signal_pool_free(pool);
    return 0;
}
