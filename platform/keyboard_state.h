// Whether a key is held down right now (GetKeyState's high bit), for the few keys whose
// characters the editor completes when a host sends a key without character or key code.
#pragma once

enum t_keyboard_key
{
    KEYBOARD_PERIOD, // VK_OEM_PERIOD
    KEYBOARD_MINUS,  // VK_OEM_MINUS
    KEYBOARD_PLUS,   // VK_OEM_PLUS: the key that carries '=' and '+'
    KEYBOARD_COMMA,  // VK_OEM_COMMA
    KEYBOARD_SPACE   // VK_SPACE
};

// False without a display.
bool keyboard_key_is_down(t_keyboard_key key);
