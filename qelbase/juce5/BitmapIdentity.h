// Identities of images that are never reused: an image's address may come back for a new image
// once the old one is freed, and a new image must not inherit what was granted to the old one.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <stdint.h>

namespace qel
{
// The image's identity, given on first ask; 0 for a null image. Message thread.
uint64_t bitmapIdentity(const juce::Image &image);
} // namespace qel
