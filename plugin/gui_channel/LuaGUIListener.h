// The GUI side's listener: hands host-parameter changes (callbacks.parameterChanged(index + 1,
// value)) and messages from the synth (callbacks.dispatchGUIMessage(message)) to the GUI script,
// under the GUI object's lock. Script errors are dropped and the stack is restored.
#pragma once

#include "parameters/QelParameterListener.h"
#include "plugin/gui_channel/QelGUIImp.h"
#include "plugin/gui_channel/QelGUIMessageListener.h"

#include <lua.hpp>

class LuaGUIListener final : public QelParameterListener, public QelGUIMessageListener
{
public:
    LuaGUIListener(lua_State *state, QelGUIImp *guiObject);
    ~LuaGUIListener() override = default;
    LuaGUIListener(const LuaGUIListener &) = delete;
    LuaGUIListener &operator=(const LuaGUIListener &) = delete;

    void parameterChanged(int index, float plainValue) override;
    // Ignores empty messages.
    void onMessage(const char *data, size_t length) override;

private:
    lua_State *L = nullptr;
    QelGUIImp *gui = nullptr;
};
