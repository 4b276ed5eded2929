/*
 * Prepares a fresh Lua state for the product's scripts: standard libraries, the native extensions,
 * the prologue's globals, then either the development tree or the support script. Most steps run
 * protected, so a failing one does not stop those after it. Two further functions build text: the
 * line that explains a missing support script, and the prologue that describes the host.
 */
#include "plugin/lua/LuaBootstrap.h"

#include "plugin/lua/LuaCalls.h"
#include "plugin/lua/LuaLibraries.h"
#include "plugin/lua/LuaState.h"
#include "plugin/vst2/StandaloneFlag.h"

#include <stdlib.h>

#ifndef QEL_DEVELOPMENT_ROOT
#define QEL_DEVELOPMENT_ROOT ""
#endif

const char *const supportScriptPath =
    "$(PROGRAMFILES)/Tevrin Sound Labs/Oxlin Parvek KP-5/support.lua";
const char *const baseLuaPrologue = "PRODUCT_DIRECTORY=[[oxlin_parvek_kp5]] STANDARD_VERSION=true ";

namespace
{
// Answers true only after both probe files opened, and changes package.path and the globals after
// that, so a false answer leaves them as they were. unixStyle must be taken before backslashes
// become slashes, or every Windows root would count as Unix style. Where Lua's separator is a
// backslash, a root of /home/x becomes Z:\home\x.
const char *const developmentChunk =
    "local root = ...\n"
    "if PRODUCT_DIRECTORY == nil then return false end\n"
    "local unixStyle = root:find('/', 1, true) ~= nil\n"
    "root = root:gsub('\\\\', '/')\n"
    "if root == '' then return false end\n"
    "local product = root .. '/products/' .. PRODUCT_DIRECTORY\n"
    "local productRoot = product .. '/lua'\n"
    "local appInfo = productRoot .. '/shared/app_info.lua'\n"
    "local platform = root .. '/src/lua/shared/platform.lua'\n"
    "local paths = { productRoot .. '/?.lua;', productRoot .. '/gui/?.lua;',\n"
    "  productRoot .. '/synth/?.lua;', productRoot .. '/shared/?.lua;',\n"
    "  root .. '/src/lua/gui/?.lua;', root .. '/src/lua/synth/?.lua;',\n"
    "  root .. '/src/lua/shared/?.lua;' }\n"
    "local function convert(p)\n"
    "  if package.config:sub(1, 1) == '\\\\' then\n"
    "    p = p:gsub('/', '\\\\')\n"
    "    if unixStyle then p = 'Z:' .. p end\n"
    "  end\n"
    "  return p\n"
    "end\n"
    "appInfo = convert(appInfo)\n"
    "platform = convert(platform)\n"
    "for i = 1, #paths do paths[i] = convert(paths[i]) end\n"
    "for _, name in ipairs({ appInfo, platform }) do\n"
    "  local f = io.open(name, 'r')\n"
    "  if not f then return false end\n"
    "  f:close()\n"
    "end\n"
    "package.path = table.concat(paths) .. package.path\n"
    "DEV_ROOT = convert(root)\n"
    "PRODUCT_ROOT = convert(product)\n"
    "return true\n";

// Sets package.loaded[name] to the value of a global, or clears the entry when global is null. The
// stack ends as it began.
void set_loaded(lua_State *L, const char *name, const char *global)
{
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaded");
    if (global != nullptr)
        lua_getglobal(L, global);
    else
        lua_pushnil(L);
    lua_setfield(L, -2, name);
    lua_pop(L, 2);
}

// Calls without protection and discards results, so an error climbs to the protected call around
// register_extensions, and an opener must leave its library in a global to be found later.
void call_opener(lua_State *L, lua_CFunction opener)
{
    lua_pushcfunction(L, opener);
    lua_call(L, 0, 0);
}

int open_mime(lua_State *L)
{
    luaopen_libqel_mime_core(L);
    lua_setglobal(L, "mime");
    return 0;
}

// Order matters: the libraries must be open before their globals are gathered into libqel and
// package.loaded. An error raised by one opener skips everything after it.
int register_extensions(lua_State *L)
{
    call_opener(L, registerGlobalFunctions);
    call_opener(L, openUtf8Library);
    runLuaString(L, "utf8.replaceBuiltIns()", 0, true);
    call_opener(L, openZlibLibrary);
    call_opener(L, openQelLibrary);
    call_opener(L, openUuidLibrary);
    call_opener(L, openSocketLibrary);
    call_opener(L, open_mime);
    call_opener(L, registerDebugFunctions);

    lua_createtable(L, 0, 5);
    for (const char *name : {"utf8", "zlib", "uuid", "socket", "mime"})
    {
        lua_getglobal(L, name);
        lua_setfield(L, -2, name);
    }
    lua_setglobal(L, "libqel");

    set_loaded(L, "libqel.utf8", "utf8");
    set_loaded(L, "libqel.zlib", "zlib");
    set_loaded(L, "libqel.uuid", "uuid");
    set_loaded(L, "libqel.socket.core", "socket");
    set_loaded(L, "libqel.mime.core", "mime");
    // With these entries cleared, a later require of "socket" or "mime" goes through the module
    // searchers instead of returning a table already stored under that name. The globals stay.
    set_loaded(L, "socket", nullptr);
    set_loaded(L, "mime", nullptr);
    return 0;
}

// Wrapped as a Lua C function so that an error while opening the libraries is caught by
// call_protected.
int open_standard_libraries(lua_State *L)
{
    luaL_openlibs(L);
    return 0;
}

bool call_protected(lua_State *L, lua_CFunction function)
{
    lua_pushcfunction(L, function);
    return protectedLuaCall(L, 0, 0);
}

// The support script path in x, its $(NAME) parts replaced; the path goes between long brackets
// of a level it does not contain.
std::string expanded_path_chunk(const char *path)
{
    // A path containing "]]" would end a plain long bracket early. For a]]b the loop settles on
    // one equals sign, giving [=[a]]b]=].
    std::string level;
    while (std::string(path).find("]" + level + "]") != std::string::npos)
        level += "=";
    std::string chunk = "local x=([" + level + "[" + path + "]" + level + "])";
    // For $(NAME) the match is cut to NAME by sub(3, -2). When the variable is unset, getenv
    // returns nil and gsub leaves that part unchanged.
    chunk += ":gsub('$%b()', function(s) return os.getenv(s:sub(3, -2)) end); \n";
    return chunk;
}

// Prefers the .lbin twin, opened as binary, and falls back to the path itself.
const char *const openSupportScript =
    "(io.open(x:gsub('%.lua', '.lbin'), 'rb') or io.open(x, 'r'))";

std::string support_chunk(const char *path)
{
    return expanded_path_chunk(path) + "loadstring(" + openSupportScript +
           ":read('*a'))()\nrequire 'qel_env_setup'\n";
}

// Opens the support script as its chunk does: the expanded path when neither it nor its twin
// opens, else empty.
std::string missing_support_script(lua_State *L, const char *path)
{
    const std::string probe = expanded_path_chunk(path) + "local f = " + openSupportScript +
                              "\nif f then f:close() return nil end\nreturn x\n";
    const int top = lua_gettop(L);
    std::string missing;
    // The text is copied into the std::string before the stack is restored, since Lua may free its
    // own string once it is popped.
    if (runLuaString(L, probe.c_str(), 1, true) && lua_type(L, -1) == LUA_TSTRING)
        missing = lua_tostring(L, -1);
    lua_settop(L, top);
    return missing;
}
} // namespace

void registerLuaExtensions(lua_State *L)
{
    if (L != nullptr)
        call_protected(L, register_extensions);
}

// Load errors, run errors and a false result all give false; lua_settop also removes an error
// message left by a failed call.
bool runDevelopmentChunk(lua_State *L, const char *root)
{
    if (L == nullptr || root == nullptr)
        return false;
    const int top = lua_gettop(L);
    bool ok = luaL_loadstring(L, developmentChunk) == 0;
    if (ok)
    {
        lua_pushstring(L, root);
        ok = lua_pcall(L, 1, 1, 0) == 0 && lua_toboolean(L, -1) != 0;
    }
    lua_settop(L, top);
    return ok;
}

// The prologue runs before the development chunk, which gives up when PRODUCT_DIRECTORY is nil.
void setupLuaEnvironment(lua_State *L, const char *scriptPath, const char *prologue)
{
    if (L == nullptr)
        return;
    call_protected(L, open_standard_libraries);
    registerLuaExtensions(L);
    runLuaString(L, "print = debugPrint or print", 0, true);
    if (prologue != nullptr)
        runLuaString(L, prologue, 0, true);
    runLuaString(L, isStandaloneProcess() ? "QEL_IS_STANDALONE=true" : "QEL_IS_STANDALONE=false", 0,
                 true);

    // The support script is skipped only when the variable is set, non-empty and the development
    // chunk succeeds; a failed chunk falls back to the support script.
    bool loadSupport = true;
    const char *development = getenv("QEL_LOAD_FROM_BUILD_DIRECTORY");
    if (development != nullptr && development[0] != '\0')
        loadSupport = !runDevelopmentChunk(L, QEL_DEVELOPMENT_ROOT);
    if (!loadSupport || scriptPath == nullptr)
        return;
    const std::string missing = missing_support_script(L, scriptPath);
    if (!missing.empty())
        markSupportScriptMissing(L, missing); // its chunk would only fail at the first open
    else
        runLuaString(L, support_chunk(scriptPath).c_str(), 0, true);
}

std::string missingProductFolderLine(const char *scriptPath, const std::string &expandedPath)
{
    const std::string path = scriptPath != nullptr ? scriptPath : "";
    const size_t slash = expandedPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : expandedPath.substr(0, slash);
    // Without a slash, npos + 1 wraps to 0 and the whole path is taken as the file name.
    std::string source = expandedPath.substr(slash + 1);
    std::string twin = source;
    // Replaces every ".lua", as the gsub in the opening chunk does, stepping past the five
    // characters just written.
    for (size_t at = twin.find(".lua"); at != std::string::npos; at = twin.find(".lua", at + 5))
        twin.replace(at, 4, ".lbin");
    std::string line = "no product scripts in \"" + folder + "\" (neither " + twin + " nor " +
                       source + " is there)";
    // The variable that moves the folder, and what the folder is below it.
    const size_t open = path.find("$(");
    const size_t close = open == std::string::npos ? open : path.find(')', open);
    if (close != std::string::npos)
    {
        // $(DIR)/a/b/support.lua advises setting DIR to the folder that holds "a/b". For
        // $(DIR)/support.lua the last slash comes before held, so that part is left out.
        const size_t held = path.find_first_not_of('/', close + 1);
        const size_t last = path.rfind('/');
        line += "; set " + path.substr(open + 2, close - open - 2) + " to the folder";
        if (held != std::string::npos && last != std::string::npos && last > held)
            line += " that holds \"" + path.substr(held, last - held) + "\"";
    }
    return line;
}

// A null host string leaves out plugInHostName and still sets plugInFormat.
std::string buildHostPrologue(const char *hostProductString)
{
    std::string prologue;
    if (hostProductString != nullptr)
    {
        prologue = "plugInHostName='";
        for (const char *p = hostProductString; *p != '\0'; ++p)
        {
            // A line break would end the Lua string and with it the whole prologue.
            if (*p == '\n')
                prologue += "\\n";
            else if (*p == '\r')
                prologue += "\\r";
            else
            {
                // An unescaped single quote would end the Lua string, and a trailing backslash
                // would swallow its closing quote: Bob's becomes Bob\'s.
                if (*p == '"' || *p == '\'' || *p == '\\')
                    prologue.push_back('\\');
                prologue.push_back(*p);
            }
        }
        prologue += "'\n";
    }
    prologue += "plugInFormat='VST2'\n";
    return prologue;
}
