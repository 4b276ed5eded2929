// The 24 tempo-sync ratios of the synchronised LFOs and delays (1/12 to 24, in beats), with
// their controller mapping: 128 controller values in 24 equal slices.
#pragma once

#define TEMPO_SYNC_DIVISION_COUNT 24

namespace qel
{
extern const float tempoDivisionRatios[TEMPO_SYNC_DIVISION_COUNT];

int tempoDivisionFromMidi(float x);   // 0 to 23
float tempoDivisionToMidi(int index); // the centre of the index's slice
int nearestTempoDivision(float ratio);
} // namespace qel
