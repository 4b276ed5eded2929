/*
 * Interns a fixed list of window-manager names on a display, for the sake of their existence on
 * the server and not for the ids that come back.
 */
#include "platform/window_manager_atoms.h"

#include <X11/Xlib.h>

namespace
{
// Both the result array and the count passed to Xlib are computed from this list, so a name can be
// added or removed here alone.
const char *const names[] = {"WM_CHANGE_STATE",
                             "WM_DELETE_WINDOW",
                             "WM_PROTOCOLS",
                             "WM_STATE",
                             "WM_TAKE_FOCUS",
                             "_MOTIF_WM_HINTS",
                             "_NET_FRAME_EXTENTS",
                             "_NET_WM_ALLOWED_ACTIONS",
                             "_NET_WM_PING",
                             "_NET_WM_STATE",
                             "_NET_WM_STATE_FULLSCREEN",
                             "_NET_WM_STATE_HIDDEN",
                             "_NET_WM_WINDOW_TYPE",
                             "_NET_WM_WINDOW_TYPE_COMBO",
                             "_NET_WM_WINDOW_TYPE_NORMAL"};
} // namespace

void window_manager_atoms_intern(_XDisplay *display)
{
    // Xlib needs somewhere to store the ids, though nothing reads them afterwards. Names that
    // exist already just return their present id, so repeating the call changes nothing.
    Atom atoms[sizeof names / sizeof names[0]];
    // One round trip for all of them; an intern that may create a name raises no error.
    XInternAtoms(display, const_cast<char **>(names), (int)(sizeof names / sizeof names[0]), False,
                 atoms);
}
