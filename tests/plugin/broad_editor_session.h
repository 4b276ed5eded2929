// A broad editor session for test hosts: drives the plug-in's editor, opened on the fixture
// tests/plugin/fixtures/broad_editor_app.lua as app.lua, through every service the GUI offers its
// scripts (paint, timer, mouse, keys, context menu, text fields, modal dialog, code editor, file
// chooser, drags, a file dragged onto another program's window), waiting at each step for the
// fixture's line that shows it was reached.
#pragma once

#include "tools/testhost/EditorWindow.h"

#include <string>
#include <vector>

// The fixture's path in the source tree.
inline const char *const broadEditorAppFixture = "tests/plugin/fixtures/broad_editor_app.lua";

// What the fixture prints over a whole session, one line each after "broad: " (and a tab, as
// print ends its arguments).
const std::vector<std::string> &broadEditorSessionLines();

// Runs the session on an editor that is open on the fixture and painting. The process's standard
// output and error pass through a pipe meanwhile, to be read for the fixture's lines, and are
// forwarded unchanged. False with a message in `error` when a step could not be done or did not
// show in time. On return no menu, dialog or text field is open, the editor is, and the pointer is
// back where it was.
bool runBroadEditorSession(EditorWindow &editor, std::string &error);
