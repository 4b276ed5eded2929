// The 25 tempo divisions of tempo-synchronised modules, "Off" to "1/8t", with their lengths in
// quarter notes (single-precision floats).
#pragma once

#include <string>
#include <vector>

#define TEMPO_DIVISION_COUNT 25

float tempo_division_count(void);
const float *tempo_division_beats(void);
const char *tempo_division_label(int index); // null outside 0 to 24

// Makes the list exactly 25 strings long and assigns the labels in table order.
void fillTempoDivisionNames(std::vector<std::string> &names);
