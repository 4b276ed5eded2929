// The choices shared by the stereo and custom LFOs: seven waveforms and 22 tempo-synchronised
// cycle lengths, "8" to "1/64", each the label read as a number of whole notes.
#pragma once

#define LFO_WAVEFORM_CHOICE_COUNT  7
#define LFO_SAMPLE_AND_HOLD_CHOICE 5

// "Sine" to "Random Ramp", closed by a null entry.
const char *const *lfo_waveform_labels(void);
// The LfoWaveform kind of a waveform choice; sine outside the choices.
int lfo_waveform_kind(int choice);

#define LFO_SYNC_LENGTH_COUNT 22

// The labels in choice order, closed by a null entry.
const char *const *lfo_sync_length_labels(void);
// The length of choice `index` in whole notes; the nearest end of the table outside it.
float lfo_sync_length(int index);
// Phase increment per sample of one cycle of choice `index` at the tempo in beats per minute; 0
// for a tempo or rate that is not a positive finite number.
float lfo_synced_increment(float tempo, int sampleRate, int index);
