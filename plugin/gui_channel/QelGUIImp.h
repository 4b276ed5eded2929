// The scripted GUI as the VST 2 editor drives it: a GUI object holding the Lua-driven component,
// created inside the host's window and running its script in the controller's Lua state under
// the controller's lock. Every function accepts a null GUI object and then does nothing.
#pragma once

#include "platform/critical_section.h"
#include "platform/vst2/vst2_interface.h"

#include <lua.hpp>

struct QelGUIImp;

// The new GUI object, its script run; null only when no GUI can be created.
QelGUIImp *createQelGUIImp(const char *supportScriptPath, const char *prologue, lua_State *L,
                           t_critical_section *lock, int width, int height, int embedded,
                           void *parentWindow);
// Gives the component's window a new parent and shows it.
void attachQelGUIImp(QelGUIImp *gui, void *parentWindow);
// Hides the window and removes its parent.
void hideQelGUIImp(QelGUIImp *gui);
// Whether the component used the host's key.
bool forwardKeyToQelGUIImp(QelGUIImp *gui, const vst2::KeyCode &key);
void freeQelGUIImp(QelGUIImp *gui);
lua_State *getQelGUIImpLuaState(QelGUIImp *gui);
// The lock handed over at creation.
void lockQelGUIImp(QelGUIImp *gui);
void unlockQelGUIImp(QelGUIImp *gui);
