// A host that embeds a Lua of another version, as many hosts do: the program is linked with that
// Lua and exports its symbols to the libraries it loads. It runs a chunk in its own Lua, loads the
// plug-in library named on the command line, plays a note and prints what it heard:
//   host lua: <the host Lua's _VERSION>
//   channel N: peak ...            (one line a channel)
//   samples not finite: <count>
// Exit status: 0 after playing, 1 when the library does not load or its Lua calls fail.
#include "tools/testhost/Levels.h"
#include "tools/testhost/PluginHost.h"

#include <lua.hpp>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: host_with_own_lua <plug-in library>\n");
        return 1;
    }

    lua_State *hostLua = luaL_newstate();
    luaL_openlibs(hostLua);
    if (luaL_dostring(hostLua, "return _VERSION") != LUA_OK)
    {
        fprintf(stderr, "host_with_own_lua: %s\n", lua_tostring(hostLua, -1));
        return 1;
    }
    printf("host lua: %s\n", lua_tostring(hostLua, -1));
    fflush(stdout);

    const double rate = 48000.0;
    int notFinite = 0;
    std::vector<ChannelLevel> levels;
    {
        PluginHost host;
        if (!host.load(argv[1]))
        {
            fprintf(stderr, "host_with_own_lua: %s\n", host.error().c_str());
            return 1;
        }
        host.start(static_cast<float>(rate), 512);
        const AudioChannels audio =
            host.render(scheduleNotes({Note{0.0, 60, 100, 0.5}}, rate), static_cast<int64_t>(rate));
        for (const std::vector<float> &channel : audio)
            for (float s : channel)
                notFinite += std::isfinite(s) ? 0 : 1;
        levels = measureLevels(audio);
    }
    for (size_t i = 0; i < levels.size(); ++i)
        printf("%s\n", levelText(static_cast<int>(i) + 1, levels[i]).c_str());
    printf("samples not finite: %d\n", notFinite);

    // The host's own Lua still works after the plug-in ran beside it.
    const bool hostLuaWorks =
        luaL_dostring(hostLua, "return 6 * 7") == LUA_OK && lua_tointeger(hostLua, -1) == 42;
    lua_close(hostLua);
    return hostLuaWorks ? 0 : 1;
}
