// The top-level "MIDI" category: class-based modules that read and write MIDI wires. Until a
// module's class lands, its entry spells the type name the class will carry as its constant.
#include "modular/CTypeRepository.h"
#include "modules/catalogue/category_fills.h"
#include "modules/catalogue/creator_links.h"

namespace
{
// Seven outputs per channel, channel after channel; each name a text of its own.
const std::initializer_list<const char *> midiToCvOutputs = {
    "Channel 1 Palm Mute",        "Channel 1 Left Hand Mute",   "Channel 1 Right Hand Trig",
    "Channel 1 Left Hand Trig",   "Channel 1 Fret Pitch",       "Channel 1 Pitch Modulation",
    "Channel 1 Velocity",         "Channel 2 Palm Mute",        "Channel 2 Left Hand Mute",
    "Channel 2 Right Hand Trig",  "Channel 2 Left Hand Trig",   "Channel 2 Fret Pitch",
    "Channel 2 Pitch Modulation", "Channel 2 Velocity",         "Channel 3 Palm Mute",
    "Channel 3 Left Hand Mute",   "Channel 3 Right Hand Trig",  "Channel 3 Left Hand Trig",
    "Channel 3 Fret Pitch",       "Channel 3 Pitch Modulation", "Channel 3 Velocity",
    "Channel 4 Palm Mute",        "Channel 4 Left Hand Mute",   "Channel 4 Right Hand Trig",
    "Channel 4 Left Hand Trig",   "Channel 4 Fret Pitch",       "Channel 4 Pitch Modulation",
    "Channel 4 Velocity",         "Channel 5 Palm Mute",        "Channel 5 Left Hand Mute",
    "Channel 5 Right Hand Trig",  "Channel 5 Left Hand Trig",   "Channel 5 Fret Pitch",
    "Channel 5 Pitch Modulation", "Channel 5 Velocity",         "Channel 6 Palm Mute",
    "Channel 6 Left Hand Mute",   "Channel 6 Right Hand Trig",  "Channel 6 Left Hand Trig",
    "Channel 6 Fret Pitch",       "Channel 6 Pitch Modulation", "Channel 6 Velocity",
};

const CatalogueEntry midiEntries[] = {
    {"midi_input",
     "MIDI Input",
     nullptr,
     {nullptr,
      nullptr,
      {"This module takes the events of a MIDI channel and puts them on a MIDI wire.",
       "It has no input and no front panel."}},
     {},
     {"MIDI Output"},
     {SAMPLING_RATE, BUFFER_SIZE, intArgument("MIDI Channel", 1, 0, 16, USER)},
     {},
     NO_FLAGS},
    {"frelk_string_mapper",
     "Frelk String Mapper",
     nullptr,
     {"{{\\b Frelk String Mapper} \\par For Frelk. \\par} ", nullptr, {}},
     {"MIDI on any channel"},
     {"MIDI on channels 1 to 6"},
     {SAMPLING_RATE, BUFFER_SIZE},
     {},
     NO_FLAGS},
    {"frelk_midi_to_cv",
     "Frelk MIDI To CV",
     nullptr,
     {"{{\\b Frelk MIDI To CV} \\par For Frelk. \\par} ", nullptr, {}},
     {"MIDI on channels 1 to 7"},
     midiToCvOutputs,
     {SAMPLING_RATE, BUFFER_SIZE},
     {},
     NO_FLAGS},
    {"frelk_chord_detector",
     "Frelk Chord Detector",
     nullptr,
     {"{{\\b Frelk Chord Detector} \\par For Frelk. \\par} ", nullptr, {}},
     {"MIDI on channel 1"},
     {"Guitar chord on channels 1 to 6, guitar events on channel 7"},
     {SAMPLING_RATE, BUFFER_SIZE},
     {},
     NO_FLAGS},
    {"frelk_frelkmer",
     "Frelk Frelkmer",
     nullptr,
     {"{{\\b Frelk Frelkmer} \\par For Frelk. \\par} ", nullptr, {}},
     {"MIDI on channel 1 to 7, with frelkming messages"},
     {"MIDI on channel 1 to 7, without frelkming messages"},
     {SAMPLING_RATE, BUFFER_SIZE},
     {},
     NO_FLAGS},
    {"midi_merger",
     "MIDI Merger",
     nullptr,
     {"{{\\b MIDI Merger} \\par This module merges two MIDI stream. \\par} ", nullptr, {}},
     {"MIDI Input 1", "MIDI Input 2"},
     {"Merged MIDI Output"},
     {SAMPLING_RATE, BUFFER_SIZE},
     {},
     NO_FLAGS},
    {"frelk_keyswitch",
     "Frelk Keyswitch",
     nullptr,
     {"{{\\b Frelk Keyswitch} \\par For Frelk. \\par} ", nullptr, {}},
     {"MIDI Input"},
     {"Filtered MIDI Output on channel 1", "Keyswitch actions on channel 7"},
     {SAMPLING_RATE, BUFFER_SIZE},
     {},
     NO_FLAGS},
};
} // namespace

void fillMidi(CTypeRepository *repository, creator_lookup lookup)
{
    fillCatalogueEntries(repository->getCategory("MIDI"), midiEntries, lookup);
}

void CTypeRepository::fillMidiCategory(CTypeRepository *repository)
{
    fillMidi(repository, findLinkedCreator);
}
