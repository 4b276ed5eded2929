// Fonts for GUI scripts: platformGUI.createFont and measureText (guiutil offers both too).
#pragma once

#include <lua.hpp>

namespace qel
{
// createFont ([typeface [, styleFlags [, size [, sampleText [, verticalOffset]]]]]) -> font
int createFont(lua_State *L);
// measureText (text, width, justification, font, boundsMode [, lineHeight]) -> w, h or x, y, w, h
int measureText(lua_State *L);
} // namespace qel
