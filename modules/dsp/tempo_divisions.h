// The 25 tempo divisions of tempo-synchronised modules, "Off" to "1/8t", with their lengths in
// quarter notes (single-precision floats).
#pragma once

#include <string>
#include <vector>

#define TEMPO_DIVISION_COUNT 25

float tempo_division_count(void);
const float *tempo_division_beats(void);
const char *tempo_division_label(int index); // null outside 0 to 24

// The 25 labels in table order.
const char *const *tempo_division_label_table(void);
// The labels as fixed fields of four characters (padded with blanks), in double quotes: 102
// characters, for panel layout lines.
const char *tempo_division_label_text(void);

// Makes the list exactly 25 strings long and assigns the labels in table order.
void fillTempoDivisionNames(std::vector<std::string> &names);
