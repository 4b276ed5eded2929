// The creation text of the polyphonic keyboards, "%f %d %f %d %d %63s": sample rate, channel
// handling (the buffer-size field), pitch-bend range, channel, voice count, name. Each keyboard
// family reads it with its own limits.
#pragma once

typedef struct t_keyboard_text
{
    float sample_rate;
    int channel_handling;
    float bend_range;
    int channel;
    int voices;
    char name[64];
} t_keyboard_text;
