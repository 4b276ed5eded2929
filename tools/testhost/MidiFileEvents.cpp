/*
 * Loads a MIDI file into memory, lets JUCE parse it, and flattens the channel messages of its
 * tracks into one list at frame positions. Ticks must become seconds before the time stamps are
 * read, and the sort comes last because the tracks are appended one after another. mergeEvents
 * appends and sorts in the same way.
 */
#include "tools/testhost/MidiFileEvents.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <fstream>

bool readMidiFileEvents(const std::string &path, double sampleRate,
                        std::vector<ScheduledMidi> &events, std::string &error)
{
    events.clear();
    // Read here rather than through juce::File, which takes only absolute paths.
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "cannot open MIDI file " + path;
        return false;
    }
    // istream::read turns a failing read (a folder, an I/O error) into the bad bit; reading the
    // buffer directly would throw instead.
    std::vector<char> bytes;
    char block[65536];
    // The last block is usually short: read fails there, but gcount still tells how many bytes
    // arrived, so they are kept.
    while (file.read(block, sizeof block) || file.gcount() > 0)
        bytes.insert(bytes.end(), block, block + file.gcount());
    if (file.bad())
    {
        error = "cannot read MIDI file " + path;
        return false;
    }
    juce::MemoryInputStream stream(bytes.data(), bytes.size(), false);
    juce::MidiFile midi;
    // The false asks JUCE not to add note-offs for notes that lack one.
    if (!midi.readFrom(stream, false))
    {
        error = path + " is not a Standard MIDI File, or it is truncated";
        return false;
    }
    midi.convertTimestampTicksToSeconds();
    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (const juce::MidiMessageSequence::MidiEventHolder *holder : *midi.getTrack(t))
        {
            const juce::MidiMessage &m = holder->message;
            const juce::uint8 *raw = m.getRawData();
            if (m.getRawDataSize() < 1 || raw[0] < 0x80 || raw[0] >= 0xf0)
                continue; // meta, system exclusive and running-status leftovers
            const double seconds = m.getTimeStamp();
            // Negated so that a NaN time, which fails both comparisons, is skipped too.
            if (!(seconds >= 0.0 && seconds * sampleRate < 9.0e18)) // a frame an int64 holds
                continue;
            ScheduledMidi e;
            // For example, 0.50001 s at 48000 Hz gives time 24000.48 and frame 24000.
            e.time = seconds * sampleRate;
            e.frame = static_cast<int64_t>(std::llround(e.time));
            e.status = raw[0];
            e.data1 = m.getRawDataSize() > 1 ? raw[1] : 0;
            e.data2 = m.getRawDataSize() > 2 ? raw[2] : 0;
            events.push_back(e);
        }
    sortForPlaying(events);
    return true;
}

std::vector<ScheduledMidi> mergeEvents(std::vector<ScheduledMidi> a,
                                       const std::vector<ScheduledMidi> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    sortForPlaying(a);
    return a;
}
