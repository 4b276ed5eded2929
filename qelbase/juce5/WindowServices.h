// The window, mouse, cursor, display and shell services of the platformGUI library, and the seams
// through which tests stand in for the file chooser and the external file drag.
#pragma once

#include <lua.hpp>

#include <optional>
#include <string>

namespace qel
{
int isDebugBuild(lua_State *L);
int setWindowSize(lua_State *L);
int getWindowSize(lua_State *L);
int startDraggingWindow(lua_State *L);
int enableUnboundedMouseDrag(lua_State *L);
int offsetMouseWarp(lua_State *L);
int isUnboundedMouseDragEnabled(lua_State *L);
int forceOnTop(lua_State *L);
int setMouseCursor(lua_State *L);
int dragFile(lua_State *L);
int showFileOpenDialog(lua_State *L);
int hasHighDPIScreen(lua_State *L);
int enableHighDPIMode(lua_State *L);

// A window side as scripts give it: at least 1, at most what the display system carries.
int clampedWindowSide(double side);

// Opens a modal chooser of one file to open; the chosen path, or none when cancelled.
using FileOpenChooser = std::optional<std::string> (*)(const std::string &title,
                                                       const std::string &start,
                                                       const std::string &wildcard);
// Drags the file out of the application; returns when the drag has ended.
using ExternalFileDragger = void (*)(const std::string &path);
// The seams in use; tests set their own. Each answers the previous one.
FileOpenChooser setFileOpenChooser(FileOpenChooser chooser);
ExternalFileDragger setExternalFileDragger(ExternalFileDragger dragger);
} // namespace qel
