// One run of the command-line test host: load, set up, render, print levels, save.
#pragma once

#include "tools/testhost/TestHostOptions.h"

#include <ostream>

// Returns the process exit code: 0 on success, 1 when a step fails (with a message on err).
int runTestHost(const TestHostOptions &options, std::ostream &out, std::ostream &err);
