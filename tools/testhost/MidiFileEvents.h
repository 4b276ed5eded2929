// The channel events of a Standard MIDI File at frame positions for a sample rate, read with
// JUCE's MIDI file reader and timed by the file's own tempo map.
#pragma once

#include "tools/testhost/NoteList.h"

#include <string>
#include <vector>

// Reads the file at path; false with a message when it is missing, unreadable, not a Standard
// MIDI File or truncated. Meta and system-exclusive events are left out; a file without notes
// gives what else it holds (perhaps nothing).
bool readMidiFileEvents(const std::string &path, double sampleRate,
                        std::vector<ScheduledMidi> &events, std::string &error);

// Events of both lists in playing order (sortForPlaying).
std::vector<ScheduledMidi> mergeEvents(std::vector<ScheduledMidi> a,
                                       const std::vector<ScheduledMidi> &b);
