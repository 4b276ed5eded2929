#include "tests/support/LuaSynthFixture.h"

#include "modular/AudioInSource.h"
#include "modular/module_parameters.h"
#include "modular/wires.h"
#include "platform/text_scan.h"

#include <gtest/gtest.h>

#include <stdarg.h>
#include <stdlib.h>

static std::string name_of(const t_module *m)
{
    return m != nullptr && m->name != nullptr ? m->name : "";
}

static int probe_handle_message(t_module *m, int kind, ...)
{
    ScriptProbeLog &log = probeLog;
    log.kind = kind;
    log.module = name_of(m);
    log.modules.clear();
    log.ids.clear();
    log.ranges.clear();
    ++log.messages;
    va_list args;
    va_start(args, kind);
    switch (kind)
    {
        case SETUP_MASTER_FILTER:
            log.pointer = setup_read_master_filter(args);
            break;
        case SETUP_MODULE_PROXY_DECLARATION:
        case SETUP_PROXY_MODULATOR:
        {
            const t_proxy_setup setup = kind == SETUP_PROXY_MODULATOR
                                            ? setup_read_proxy_modulator(args)
                                            : setup_read_proxy_declaration(args);
            log.target = setup.module;
            log.id = setup.id;
            log.value = setup.value;
            break;
        }
        case SETUP_POINTER:
            log.pointer = setup_read_pointer(args);
            break;
        case SETUP_MODULE_MODE:
            log.text = setup_read_module_mode(args);
            break;
        case SETUP_DATA_BUFFER:
        {
            const t_data_buffer_setup data = setup_read_data_buffer(args);
            log.text.assign(data.bytes, data.length);
            break;
        }
        case SETUP_PROXY_POLY_MODULATOR:
        {
            const t_poly_modulator_setup setup = setup_read_proxy_poly_modulator(args);
            for (t_module *voice : setup.record->modules)
                log.modules.push_back(name_of(voice));
            log.id = setup.record->id;
            log.value = setup.value;
            if (log.answer == 1)
                delete setup.record;
            break;
        }
        case SETUP_PROXY_MULTI_MODULATOR:
        {
            t_multi_modulator *record = setup_read_proxy_multi_modulator(args);
            for (t_module *module : record->modules)
                log.modules.push_back(name_of(module));
            log.ids = std::vector<int>(record->ids.begin(), record->ids.end());
            log.ranges = record->ranges;
            if (log.answer == 1)
                delete record;
            break;
        }
        case SETUP_PROXY_MIXED_MODULATOR:
        {
            t_mixed_modulator_list *list = setup_read_proxy_mixed_modulator(args);
            for (const t_mixed_modulator_entry &entry : *list)
            {
                std::string names;
                for (t_module *module : entry.modules)
                    names += (names.empty() ? "" : ",") + name_of(module);
                log.modules.push_back(names);
                log.ids.push_back(entry.id);
                log.ranges.push_back(entry.range);
            }
            if (log.answer == 1)
                delete list;
            break;
        }
        case SETUP_MULTI_POINTER:
        {
            t_module_pointer_list *list = setup_read_multi_pointer(args);
            for (int i = 0; i < list->count; ++i)
                log.modules.push_back(name_of(list->modules[i]));
            if (log.answer == 1)
                setup_module_list_free(list);
            break;
        }
        default:
            va_end(args);
            return 0; // the kinds the graph host sends at setup
    }
    va_end(args);
    return log.answer;
}

t_module *create_probe(const char *text)
{
    int rate = 0, buffer = 0;
    char name[64];
    if (text_scan(text, "%d %d %63s", &rate, &buffer, name) != 3)
        return nullptr;
    t_module *m = (t_module *)calloc(1, sizeof(t_module) + 16);
    module_init(m, 1, 1);
    m->handle_message = probe_handle_message;
    module_set_names(m, "probe", name);
    return m;
}

static int audio_probe_accepts(t_module *, int kind, ...)
{
    return kind == SETUP_AUDIO_IN ? 1 : 0;
}

static int audio_probe_handle_message(t_module *, int kind, ...)
{
    if (kind != SETUP_AUDIO_IN)
        return 0;
    va_list args;
    va_start(args, kind);
    AudioInSource *source = setup_read_audio_in(args);
    va_end(args);
    if (source != nullptr)
    {
        const float *cursor = source->currentBuffer();
        source->readStereoFrame(cursor, &probeLog.inLeft, &probeLog.inRight);
    }
    return 1;
}

t_module *create_audio_probe(const char *text)
{
    t_module *m = create_probe(text);
    if (m != nullptr)
    {
        m->accepts_message = audio_probe_accepts;
        m->handle_message = audio_probe_handle_message;
    }
    return m;
}

LuaSynthFixture::LuaSynthFixture(const char *script)
{
    probeLog = ScriptProbeLog{};
    register_test_types(repository);
    repository.getCategory("Test")->addModuleType("probe")->setCreator(create_probe);
    repository.getCategory("Test")->addModuleType("audio_probe")->setCreator(create_audio_probe);
    engine = new LuaSynthInterface(&repository);
    L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_loadstring(L, script) != 0 || lua_pcall(L, 0, 1, 0) != 0)
        ADD_FAILURE() << lua_tostring(L, -1);
    EXPECT_EQ(engine->dispatch(DSP_BIND_CREATION_FUNCTION, L, nullptr), 0);
    lua_pop(L, 1);
}

LuaSynthFixture::~LuaSynthFixture()
{
    engine->release();
    delete engine;
    lua_close(L);
}

std::string LuaSynthFixture::run(const std::string &code)
{
    if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
    {
        std::string message = lua_tostring(L, -1);
        lua_pop(L, 1);
        return message;
    }
    return "";
}

int LuaSynthFixture::childCount() const
{
    int count = 0;
    if (graph() != nullptr && graph()->root() != nullptr)
        for (t_module *m = graph()->root()->first_child; m != nullptr; m = m->next_sibling)
            ++count;
    return count;
}

std::string LuaSynthFixture::saveState()
{
    char buffer[8192];
    uint64_t capacity = sizeof buffer;
    if (engine->dispatch(DSP_SAVE_STATE, buffer, &capacity) != 0)
        return "";
    return buffer;
}
