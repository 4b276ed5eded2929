// The block loop of a bore of cylinders in series: one to four cylinders joined by two-port
// junctions, a pressure source at the first one's left end, and at the last one's right end a
// termination whose outgoing wave is the output (the tube and tube4 networks).
#pragma once

#include "modules/wave_guide/wave_guide_elements.h"

// Runs n frames of such a network, writing gain times each frame's output, exactly as stepping
// every element in the network's order would. Returns 0 without touching anything when the
// network is not such a chain (other elements or steps, or positions moved apart), so the caller
// steps its elements one by one instead.
int tube_chain_process(t_resonator *network, const float *in, float *out, int n, float gain);
