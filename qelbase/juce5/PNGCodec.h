// PNG decoding and encoding on libpng, with its errors caught here: malformed data gives a null
// image or a failure, never a jump into a frame that has returned.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <stddef.h>

namespace qel
{
// Four-byte premultiplied pixels for images with transparency, three-byte pixels for the others;
// a null image for data that does not decode or an image larger than the bitmap cap.
juce::Image decodePNG(const void *data, size_t size);
// Whether the whole datastream was written. One-channel images are written as white with their
// values as alpha, the colour they draw with.
bool encodePNG(const juce::Image &image, juce::OutputStream &out);
} // namespace qel
