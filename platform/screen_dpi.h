// The screen's logical pixels per inch, horizontally and vertically (GetDeviceCaps with
// LOGPIXELSX and LOGPIXELSY on the screen's device context): the X server's Xft.dpi setting when
// it has one, else what the default screen's size in millimetres gives, else 96 without a display.
#pragma once

void screen_logical_dpi(int *horizontal, int *vertical);
