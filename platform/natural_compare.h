// Natural ("logical") order of UTF-8 texts, as file lists show names: runs of decimal digits
// compare by their numeric value, every other character by its lower case.
#pragma once

// Negative when a sorts before b, zero when they are equal in this order, positive otherwise.
int natural_compare(const char *a, const char *b);
