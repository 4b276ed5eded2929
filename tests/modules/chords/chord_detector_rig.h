// The chord detector on a MIDI wire: events into its input, what its output brought, its
// parameters and its diagnostic lines.
#pragma once

#include "modules/adapters/standard_module_adapter.h"
#include "modules/chords/Frelk2ChordDetectorModule.h"
#include "modules/chords/FrelkChordDetectorModule.h"
#include "tests/modules/chords/chord_midi_rig.h"

#include <string>
#include <vector>

// The detector with its diagnostic lines kept for the test.
struct TracedChordDetector : FrelkChordDetectorModule
{
    std::vector<std::string> lines;
    void diagnostic(const char *line) override { lines.push_back(line); }
};

template <typename Detector>
struct ChordDetectorRigOf : ChordMidiRig
{
    Detector *detector;

    ChordDetectorRigOf()
        : ChordMidiRig(create_standard_module<Detector>("44100 1024 cd1")),
          detector(standard_module_adapter::object<Detector>(midi.dut))
    {
    }
    float value(int id) const { return detector->parameterById(id)->getValue(); }
    std::string name() const { return *detector->parameterById(30)->getStringValue(); }
};

typedef ChordDetectorRigOf<TracedChordDetector> ChordDetectorRig;
typedef ChordDetectorRigOf<Frelk2ChordDetectorModule> ChordDetector2Rig;
