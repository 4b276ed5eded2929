#include "qelbase/juce5/BitmapLimits.h"

#include <algorithm>

namespace qel
{
bool bitmapSizeAllowed(juce::Image::PixelFormat format, int64_t width, int64_t height)
{
    if (width < 0 || height < 0 || width > largestBitmapBytes || height > largestBitmapBytes)
        return false;
    const int64_t pixelBytes = format == juce::Image::ARGB ? 4 : format == juce::Image::RGB ? 3 : 1;
    const int64_t rowBytes = (pixelBytes * std::max<int64_t>(1, width) + 3) & ~int64_t(3);
    return rowBytes * std::max<int64_t>(1, height) <= largestBitmapBytes;
}
} // namespace qel
