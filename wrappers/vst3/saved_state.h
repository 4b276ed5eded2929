// Reading a VST 3 component state: the effect's bank chunk as it was saved, a VST 2 bank file
// ('CcnK') holding a chunk, or such a bank behind a wrapped-state header ('VstW'). Every size in
// a header is checked against the bytes there are before a chunk is taken from them.
#pragma once

#include <stddef.h>

struct StateChunk
{
    bool usable = false;
    const unsigned char *data = nullptr;
    size_t size = 0;
    const char *message = nullptr; // printed when the state is refused; may be null
};

// The chunk that the bytes hand to the effect, or why they hand none.
StateChunk chunkFromState(const unsigned char *bytes, size_t size);
