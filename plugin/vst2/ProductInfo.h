// What the plug-in tells hosts about the product: names, vendor, version and unique id.
#pragma once

#include "platform/vst2/vst2_interface.h"

namespace product
{
constexpr const char *effectName = "Oxlin Parvek KP-5"; // also the product string
constexpr const char *vendorName = "Tevrin Sound Labs";
constexpr const char *shortName = "Oxlin Parvek 5"; // vendor-specific request 0x6000
constexpr VstInt32 vendorVersion = 0x30000;
// 'ZUDA': the bytes "ADUZ" in memory order.
constexpr VstInt32 uniqueId = (VstInt32)CCONST('Z', 'U', 'D', 'A');
// The host product string of the standalone application, terminator included.
constexpr char standaloneHostName[19] = "QEL Universal Host";
} // namespace product
