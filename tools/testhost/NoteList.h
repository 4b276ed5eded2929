// Notes given on the command line, "start:note:velocity:duration" separated by commas (start and
// duration in seconds), and their MIDI events at frame positions for a sample rate.
#pragma once

#include <stdint.h>
#include <string>
#include <vector>

struct Note
{
    double start = 0.0;    // seconds from the start of the render
    int note = 60;         // MIDI note number, 0..127
    int velocity = 100;    // 1..127
    double duration = 1.0; // seconds, above 0
};

struct ScheduledMidi
{
    int64_t frame = 0; // position from the start of the render
    unsigned char status = 0;
    unsigned char data1 = 0;
    unsigned char data2 = 0;
    // The position before rounding to a frame: events that round to one frame keep their order
    // in time. Equal to frame where the time is a whole frame.
    double time = 0.0;
};

// Parses a note list (an empty text gives no notes); false with a message on a malformed entry.
bool parseNoteList(const std::string &text, std::vector<Note> &notes, std::string &error);

// Puts events in playing order: by frame, then by time within a frame, and at one time note-offs
// first (so a note that ends where the next one starts is played again), the rest as given.
void sortForPlaying(std::vector<ScheduledMidi> &events);

// Note-on and note-off events (channel 1) in playing order, each at a whole frame.
std::vector<ScheduledMidi> scheduleNotes(const std::vector<Note> &notes, double sampleRate);
