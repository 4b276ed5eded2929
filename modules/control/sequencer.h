// The multi sequencer's reports that other modules' code asks for.
#pragma once

#include "modular/module.h"

// Asks the listener to fetch and report the step messages 16, 32, 48, 80, 96 and 112 + s of
// every step s.
void sequencer_notify_part_parameters(t_module *m);
