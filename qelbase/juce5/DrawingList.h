// The executor of drawing lists: a Lua table {n = count, opcode, operands..., opcode, ...} that a
// GUI script returns to describe what to draw, turned into JUCE graphics calls.
#pragma once

#include <juce_graphics/juce_graphics.h>
#include <lua.hpp>

namespace qel
{
// Runs the list on top of the stack into g. Reading errors are Lua errors; an unknown opcode is
// reported on the standard error stream and ends the list. The graphics state and the Lua stack
// are left as found. softwareRenderer: whether the target paints through JUCE's software renderer.
void runDrawingList(lua_State *L, juce::Graphics &g, bool softwareRenderer);

// Runs the value on top of the stack (popped) as a list with no Lua caller around it, as a paint
// does: a value that is not a table draws nothing, and a Lua error is printed on the standard
// output like the paint callback's own errors, never ending the process.
void paintDrawingList(lua_State *L, juce::Graphics &g, bool softwareRenderer);
} // namespace qel
