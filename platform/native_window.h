// Whether a handle a host gives as the editor's parent names a window on the display: a host may
// pass one it destroyed already, or an id that never was a window.
#pragma once

// False also when the display cannot be opened.
bool native_window_exists(void *window);
