// The voice filters' output drive: a pre-gain, then a soft clip that leaves -1 to 1 as it is and
// bends towards a limit per polarity beyond, meeting the straight line with slope 1.
#pragma once

// Drive 1 to 6 shape the n samples in place; 0 (or any other value) leaves them.
void filter_drive(int drive, float *out, int n);
