// The synth side's listener of the GUI-synth channel: hands each message from the GUI to the
// controller script as callbacks.dispatchGUIMessage(message), under the controller's lock.
#pragma once

#include "platform/critical_section.h"
#include "plugin/gui_channel/QelGUIMessageListener.h"

#include <lua.hpp>

class LuaGUIMessageListener final : public QelGUIMessageListener
{
public:
    LuaGUIMessageListener(lua_State *state, t_critical_section *stateLock);
    ~LuaGUIMessageListener();
    LuaGUIMessageListener(const LuaGUIMessageListener &) = delete;
    LuaGUIMessageListener &operator=(const LuaGUIMessageListener &) = delete;

    // Ignores empty messages; errors of the script are dropped and the stack is restored.
    void onMessage(const char *data, size_t length) override;

private:
    lua_State *L = nullptr;
    t_critical_section *lock = nullptr;
};
