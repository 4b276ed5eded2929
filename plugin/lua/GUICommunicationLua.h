// The Lua half of the GUI-synth channel: the synth end and its listener in the controller's
// state, the library qelGUICommunicationInterface, and the send rule that controller.send
// shares.
#pragma once

#include "platform/critical_section.h"

#include <lua.hpp>

class QelGUICommunicationInterface;

// Stores the synth end under "QelGUICommunicationInterface", makes a LuaGUIMessageListener for
// the state and lock (stored under "QelGUIMessageListener") the end's listener, and registers
// qelGUICommunicationInterface.send.
void registerGUICommunication(QelGUICommunicationInterface *synthEnd, lua_State *L,
                              t_critical_section *lock);
// Clears the end's listener, deletes the listener and sets both registry keys to nil.
void unregisterGUICommunication(QelGUICommunicationInterface *synthEnd, lua_State *L);

// The live end stored under the registry key, or null.
QelGUICommunicationInterface *guiCommunicationFromRegistry(lua_State *L, const char *key);
// The body of the Lua send functions: with exactly one argument, a non-empty string (a number as
// its text) goes out through the end under the registry key. Returns nothing, never raises.
int sendGUIMessageFromLua(lua_State *L, const char *key);
