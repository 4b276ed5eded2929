// How large a bitmap may grow: scripts name sizes, and a size whose pixels cannot be held must be
// refused before anything is allocated.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <stdint.h>

namespace qel
{
// Bytes of one image, its rows padded as the software image pads them.
constexpr int64_t largestBitmapBytes = int64_t(1) << 28;

// Whether an image of that format and size stays within the cap (negative sizes do not).
bool bitmapSizeAllowed(juce::Image::PixelFormat format, int64_t width, int64_t height);
} // namespace qel
