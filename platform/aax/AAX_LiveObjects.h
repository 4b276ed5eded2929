// Counts the effect parameters and GUI objects of this library that still live, so the library
// can tell its host whether it may be unloaded.
#pragma once

void AAX_ObjectMade();
void AAX_ObjectEnded();
int AAX_LiveObjects();
