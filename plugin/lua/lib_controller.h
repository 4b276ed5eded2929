// The library controller of the GUI's Lua state: host parameters through the GUI's parameter
// controller and the GUI end of the GUI-synth channel, both found under their registry keys.
// Indices count from 1 (0 counts as 1).
#pragma once

#include "plugin/gui_channel/QelGUIImp.h"

#include <lua.hpp>

class QelGUICommunicationInterface;
class QelParameterControllerInterface;

// Under the GUI object's lock: stores the controller under "QelParameterControllerInterface
// Instance" and the GUI end under "QelGUICommunicationInterfaceInstance", registers controller
// and calls callbacks.initParameters(). Nothing without a state.
void installGUIController(lua_State *L, QelGUIImp *gui,
                          QelParameterControllerInterface *parameterController,
                          QelGUICommunicationInterface *guiEnd);
// Before the GUI's parameter controller goes: from then on the controller functions leave it
// alone. Under the GUI object's lock, the two registry keys are cleared.
void uninstallGUIController(lua_State *L, QelGUIImp *gui,
                            QelParameterControllerInterface *parameterController);
