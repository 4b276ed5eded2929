// Standard MIDI File bytes for tests: chunks, a header with its tracks, the end-of-track event.
#pragma once

#include <initializer_list>
#include <stdint.h>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline void put32(Bytes &b, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back((uint8_t)(v >> shift));
}

inline Bytes chunk(const char *id, const Bytes &data)
{
    Bytes b(id, id + 4);
    put32(b, (uint32_t)data.size());
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// A file: the header with the given values (and `extra` more header bytes), then the tracks.
inline Bytes file(int format, int division, std::initializer_list<Bytes> tracks, int extra = 0)
{
    Bytes header = {(uint8_t)(format >> 8), (uint8_t)format,          0,
                    (uint8_t)tracks.size(), (uint8_t)(division >> 8), (uint8_t)division};
    header.insert(header.end(), (size_t)extra, 0x55);
    Bytes b = chunk("MThd", header);
    for (const Bytes &t : tracks)
    {
        const Bytes c = chunk("MTrk", t);
        b.insert(b.end(), c.begin(), c.end());
    }
    return b;
}

inline Bytes end_of_track(uint8_t delta = 0)
{
    return {delta, 0xFF, 0x2F, 0x00};
}

inline Bytes operator+(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline std::string as_text(const Bytes &b)
{
    return std::string(b.begin(), b.end());
}
