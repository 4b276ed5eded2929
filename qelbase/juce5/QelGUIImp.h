// The GUI host object the plug-in's editor owns: one Lua-driven component running the GUI script
// `app` in the Lua state and under the lock the editor hands it, placed in the host's window.
// The editor reaches it through the free functions of plugin/gui_channel/QelGUIImp.h.
#pragma once

#include "plugin/gui_channel/QelGUIImp.h"
#include "qelbase/juce5/LuaComponent.h"

#include <memory>

namespace qel
{
class BigHackForCarbon
{
public:
    virtual ~BigHackForCarbon() = default;
    // A repainted rectangle of the component.
    virtual void invalidateRect(int x, int y, int width, int height) = 0;
};
} // namespace qel

struct QelGUIImp final : public qel::BigHackForCarbon
{
    QelGUIImp(lua_State *L, t_critical_section *guiLock);
    ~QelGUIImp() override;
    QelGUIImp(const QelGUIImp &) = delete;
    QelGUIImp &operator=(const QelGUIImp &) = delete;

    void invalidateRect(int, int, int, int) override {}

    std::unique_ptr<qel::LuaComponent> component;
    lua_State *luaState = nullptr;
    t_critical_section *lock = nullptr;
    int desktopFlags = 0; // how the component joins the desktop under a host window
};
