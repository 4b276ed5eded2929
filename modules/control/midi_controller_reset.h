// The burst that brings a receiver's controllers back after a MIDI file stops or changes: pitch
// bend centred, channel pressure 0, every controller 0 but all-sound-off and all-notes-off (and
// the damper unless asked for), and polyphonic pressure 0 for every note, all on channel 1.
#pragma once

#include "modular/MidiEventList.h"

#include <stdint.h>

inline void add_controller_reset(MidiEventList &out, uint32_t time, bool withDamper)
{
    out.add(time, 0xE0, 0x00, 0x40);
    out.add(time, 0xD0, 0x00, 0x00);
    for (int c = 1; c <= 127; ++c)
        if (c != 120 && c != 123 && (withDamper || c != 64))
            out.add(time, 0xB0, (uint8_t)c, 0x00);
    for (int k = 0; k <= 127; ++k)
        out.add(time, 0xA0, (uint8_t)k, 0x00);
}
