// The last step of every chunk: the output soft clip (slope 1 up to +-0.7, then a curve that
// tends to +-1) or, with soft clipping off, a clamp to +-0.99999. Either way a sample that is not
// a number leaves as 0, so the host only ever gets finite output.
#pragma once

float softClipSample(float x);
void softClip(float *samples, int n);
void clampOutput(float *samples, int n);
