// The two entry points of a libFuzzer target; replay_main.cpp calls them without libFuzzer.
#pragma once

#include <stddef.h>
#include <stdint.h>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
