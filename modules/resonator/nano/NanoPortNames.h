// Names of numbered ports, for generic blocks: "kIn1".."kIn100", "kOut1".."kOut100" and the 32
// pairs "kModInput1", "kModDepth1" .. "kModInput32", "kModDepth32".
#pragma once

const char *nanoInputPortName(int index);      // "kUnknownIn" beyond 99
const char *nanoOutputPortName(int index);     // "kUnknownOut" beyond 99
const char *nanoModulationPortName(int index); // null beyond 63
