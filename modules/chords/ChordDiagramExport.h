// Chord chart export: a two-octave keyboard picture (SVG) with the chord's tones on C marked,
// and the LaTeX table cell that shows it above the chord's typeset name. A documentation tool;
// nothing calls it while playing.
#pragma once

#include "modules/chords/Chord.h"

#include <string>

// Writes "<folder>/<file name>.svg" (replacing an existing file) and returns the cell. Reads only
// the chord's quality, seventh, added tones, fifth and its name for root C. svgWritten tells
// whether the picture was written; the cell is returned either way.
std::string exportChordDiagrams(const Chord &chord, const std::string &folder, bool &svgWritten);
