// Fuzz target for the Standard MIDI File reader: any bytes are read as a file, copied into a
// playable sequence whose events are handed out to the last reachable tick, and scanned for the
// starting tempo. No event may come out twice or out of tick order (those beyond 2^32 - 1 ticks
// stay behind), and the tempo must be a positive number.
#include "fuzz/fuzz_target.h"
#include "modules/control/StandardMidiFile.h"

#include <math.h>
#include <sstream>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>

namespace
{
void require(bool condition, const char *what)
{
    if (condition)
        return;
    fprintf(stderr, "standard_midi_file_fuzz: %s\n", what);
    abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char *>(data), size));
    StandardMidiFile smf;
    smf.read(in);
    size_t total = 0;
    for (const auto &list : smf.eventLists)
        total += list.size();

    StandardMidiFile copy;
    copy.copyFrom(smf);
    MidiFileEvent e;
    int list = -1;
    size_t out = 0;
    uint32_t last = 0;
    while (copy.nextEvent(0xFFFFFFFFu, e, list))
    {
        require(list >= 0 && (size_t)list < copy.eventLists.size(), "list out of range");
        require(copy.position >= last, "position going back");
        last = copy.position;
        require(++out <= total, "more events than read");
    }

    float bpm = 0.0f;
    uint32_t numerator = 0, denominator = 0;
    smf.scanTempo(bpm, numerator, denominator);
    require(isfinite(bpm) && bpm > 0.0f && numerator > 0 && denominator > 0, "tempo");
    return 0;
}
