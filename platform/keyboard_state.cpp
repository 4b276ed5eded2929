/*
 * Turns the key into an X keysym, then fetches the server's key map inside a connection query and
 * tests the bit of the matching keycode.
 */
#include "platform/keyboard_state.h"

#include "platform/x_connection.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

bool keyboard_key_is_down(t_keyboard_key key)
{
    KeySym symbol = XK_space;
    switch (key)
    {
        case KEYBOARD_PERIOD:
            symbol = XK_period;
            break;
        case KEYBOARD_MINUS:
            symbol = XK_minus;
            break;
        case KEYBOARD_PLUS:
            symbol = XK_equal;
            break;
        case KEYBOARD_COMMA:
            symbol = XK_comma;
            break;
        case KEYBOARD_SPACE:
            symbol = XK_space;
            break;
    }
    struct Query
    {
        KeySym symbol;
        // Starts false, which stays the answer if the callback does not run.
        bool down;
    } query{symbol, false};
    x_connection_query(
        [](Display *display, void *context)
        {
            Query *q = static_cast<Query *>(context);
            char keys[32] = {};
            XQueryKeymap(display, keys);
            const KeyCode code = XKeysymToKeycode(display, q->symbol);
            // The map has one bit per keycode, eight to a byte: keycode 65 is bit 1 of byte 8.
            // Keycode 0 means that no key carries the keysym.
            q->down = code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
        },
        &query);
    return query.down;
}
