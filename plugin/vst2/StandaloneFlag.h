// The process-wide standalone flag: set (never cleared) once a plug-in instance finds itself
// hosted by the standalone application; the Lua states read it as QEL_IS_STANDALONE.
#pragma once

void markStandaloneProcess();
bool isStandaloneProcess();
