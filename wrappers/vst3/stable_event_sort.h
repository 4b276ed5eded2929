// Puts VST 2 events in ascending order of deltaFrames, keeping the order of equal ones, without
// allocating: a merge sort over a scratch array of the same length.
#pragma once

#include "platform/vst2/vst2_interface.h"

void sortEventsByOffset(VstEvent **events, VstEvent **scratch, int count);
