// The VST 2 binary interface: fst's records and opcode numbers, plus the numbers fst leaves open
// (it gives them placeholder values and marks them deprecated, so they must not be used) and the
// buffer sizes the host gives each text request.
#pragma once

#include <pluginterfaces/fst/aeffectx.h>

#include <stddef.h>

namespace vst2
{
// Host opcodes fst has no number for.
constexpr VstInt32 hostVendorSpecific = 35;
constexpr VstInt32 hostUpdateDisplay = 42;

// Plug-in opcodes fst has no number for.
constexpr VstInt32 effGetParameterProperties = 56;
constexpr VstInt32 effEditKeyDown = 59;
constexpr VstInt32 effEditKeyUp = 60;
constexpr VstInt32 effSetEditKnobMode = 61;
constexpr VstInt32 effGetNumMidiInputChannels = 78;
constexpr VstInt32 effGetNumMidiOutputChannels = 79;

// Process levels answered by the host's current-process-level request (fst lacks "user").
constexpr VstInt32 processLevelUser = 1;

// Pin property flags (fst gives them the value 0).
constexpr VstInt32 pinIsActive = 1;
constexpr VstInt32 pinIsStereo = 2;

// Text sizes in bytes, terminator included, that each request may write.
constexpr size_t paramTextSize = 8;    // parameter label and display text
constexpr size_t programNameSize = 24; // program name
constexpr size_t effectNameSize = 32;  // effect name
constexpr size_t nameTextSize = 64;    // parameter name, vendor and product strings

// The record the host's key requests describe: character, virtual-key code, modifier bits.
struct KeyCode
{
    VstInt32 character = 0;
    unsigned char virt = 0;
    unsigned char modifier = 0;
};

// Copies src into dst, cut so that at most size bytes (terminator included) are written; a null
// src writes an empty text. Nothing is written when dst is null or size is 0.
void copyText(char *dst, const char *src, size_t size);
} // namespace vst2

// The parameter-properties record; its layout is never needed, the request is answered "none".
struct VstParameterProperties;
