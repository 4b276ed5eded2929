/*
 * Turns note text into note records, and those into MIDI events in the order a host must send
 * them. parseNoteList splits the text at commas and each entry at colons, checking ranges, so
 * scheduleNotes can narrow the numbers to bytes without a check of its own. sortForPlaying is
 * shared with the events of MIDI files.
 */
#include "tools/testhost/NoteList.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace
{
bool readNumber(const std::string &field, double &value)
{
    const char *first = field.data();
    const char *last = first + field.size();
    const auto result = std::from_chars(first, last, value); // locale-independent
    // The whole field must be used up, so "1.0s" fails; from_chars also accepts "inf" and "nan",
    // which isfinite rejects.
    return result.ec == std::errc() && result.ptr == last && std::isfinite(value);
}

bool readInteger(const std::string &field, int &value)
{
    const char *first = field.data();
    const char *last = first + field.size();
    const auto result = std::from_chars(first, last, value);
    return result.ec == std::errc() && result.ptr == last;
}

std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    size_t begin = 0;
    for (;;)
    {
        const size_t end = text.find(separator, begin);
        // At the last part end is npos and the count is far too large; substr cuts it to the
        // text's end. "a,,b" gives an empty middle part.
        parts.push_back(text.substr(begin, end - begin));
        if (end == std::string::npos)
            return parts;
        begin = end + 1;
    }
}

bool parseNote(const std::string &entry, Note &note)
{
    const std::vector<std::string> fields = split(entry, ':');
    return fields.size() == 4 && readNumber(fields[0], note.start) && note.start >= 0.0 &&
           readInteger(fields[1], note.note) && note.note >= 0 && note.note <= 127 &&
           readInteger(fields[2], note.velocity) && note.velocity >= 1 && note.velocity <= 127 &&
           readNumber(fields[3], note.duration) && note.duration > 0.0;
}
} // namespace

bool parseNoteList(const std::string &text, std::vector<Note> &notes, std::string &error)
{
    notes.clear();
    if (text.empty())
        return true;
    for (const std::string &entry : split(text, ','))
    {
        Note note;
        if (!parseNote(entry, note))
        {
            error = "bad note \"" + entry + "\" (expected start:note:velocity:duration)";
            notes.clear();
            return false;
        }
        notes.push_back(note);
    }
    return true;
}

void sortForPlaying(std::vector<ScheduledMidi> &events)
{
    // A note-on with velocity 0 is a note-off by the MIDI standard.
    const auto isNoteOff = [](const ScheduledMidi &e)
    { return (e.status & 0xf0) == 0x80 || ((e.status & 0xf0) == 0x90 && e.data2 == 0); };
    std::stable_sort(events.begin(), events.end(),
                     [&](const ScheduledMidi &a, const ScheduledMidi &b)
                     {
                         if (a.frame != b.frame)
                             return a.frame < b.frame;
                         if (a.time != b.time)
                             return a.time < b.time;
                         return isNoteOff(a) && !isNoteOff(b);
                     });
}

std::vector<ScheduledMidi> scheduleNotes(const std::vector<Note> &notes, double sampleRate)
{
    std::vector<ScheduledMidi> events;
    for (const Note &n : notes)
    {
        const auto key = static_cast<unsigned char>(n.note);
        const auto on = static_cast<int64_t>(std::llround(n.start * sampleRate));
        // Rounding the end rather than the duration lets a note end on the very frame where the
        // next starts. A note of 0.00001 s at 48000 Hz would round to no length, so it gets one
        // frame.
        const auto off = std::max(
            static_cast<int64_t>(std::llround((n.start + n.duration) * sampleRate)), on + 1);
        events.push_back({on, 0x90, key, static_cast<unsigned char>(n.velocity), (double)on});
        events.push_back({off, 0x80, key, 64, (double)off});
    }
    sortForPlaying(events);
    return events;
}
