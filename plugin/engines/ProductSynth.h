// The plug-in's product engine and the "LuaSynthModule" sub-synth type: a LuaSynthInterface
// built in a graph Lua state from the product scripts (the parameter converter and a graph
// creation function), inside an OldSchoolSynthWrapper.
#pragma once

#include <lua.hpp>

class CTypeRepository;
class OldSchoolSynthWrapper;
class QelDSPInterface;

#define LUA_STATE_OWNER_KEY "QEL_LUA_STATE_OWNER"

// A graph state of its own running the support script, multi_parameter_converter and the
// product graph script; the graph is built at 44,100 Hz and the state's collector stopped.
OldSchoolSynthWrapper *createProductSynth();
// Deletes the wrapper (which releases the graph), then its interface, then closes the state.
void destroyProductSynth(OldSchoolSynthWrapper *wrapper);

// The sub-synth factory: the creation text is a Lua chunk returning a parameter description and
// a creation function; without a state the engine gets one of its own.
QelDSPInterface *createLuaSynthModule(const char *creationText, lua_State *L,
                                      CTypeRepository *repository);
// Deletes the wrapper and its interface, and closes the state when the interface owns it.
void destroyLuaSynthModule(QelDSPInterface *engine);
