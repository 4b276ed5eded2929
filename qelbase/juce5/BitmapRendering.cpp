// Drawing lists rendered into editable bitmaps: straight, supersampled by 2 or 4, resampled from
// any other scale, or blurred.
#include "qelbase/juce5/BitmapLimits.h"
#include "qelbase/juce5/Bitmaps.h"
#include "qelbase/juce5/DrawingList.h"
#include "qelbase/juce5/ImageResampler.h"
#include "qelbase/juce5/LuaComponent.h"
#include "qelbase/juce5/ScriptValues.h"

#include <cmath>
#include <memory>
#include <stdio.h>
#include <string>
#include <vector>

namespace qel
{
namespace
{
constexpr int largestResampledSide = 16384;
constexpr int linearSteps = 4096;

// A value rounded into 0..top; nothing that is not a number becomes an undefined conversion.
int roundedInto(double v, int top)
{
    if (!(v > 0.0))
        return 0;
    return v >= (double)top ? top : (int)v;
}

// The bitmap of argument 2, which the calling component must be allowed to draw into. A copy of
// the handle: the value may be collected while the list runs once it is off the stack.
juce::Image editableTarget(lua_State *L, LuaComponent *component)
{
    const juce::Image *image = checkBitmap(L, 2);
    if (image == nullptr || !component->isEditableBitmap(*image))
        luaL_argerror(L, 2, "Expected editable bitmap object created with createBitmap.");
    return *image;
}

void renderList(lua_State *L, const juce::Image &image)
{
    juce::Graphics g(image);
    runDrawingList(L, g, true);
}

juce::Image blankImage(juce::Image::PixelFormat format, int width, int height)
{
    return juce::Image(format, width, height, true, juce::SoftwareImageType());
}

void drawScaled(const juce::Image &from, const juce::Image &to)
{
    juce::Graphics g(to);
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
    g.drawImage(from, 0, 0, to.getWidth(), to.getHeight(), 0, 0, from.getWidth(), from.getHeight());
}

void unpremultiply(juce::uint8 *pixel)
{
    const int alpha = pixel[3];
    if (alpha == 255)
        return;
    for (int c = 0; c < 3; ++c)
        pixel[c] = alpha == 0 ? 0 : (juce::uint8)std::min(255, pixel[c] * 255 / alpha);
}

void premultiply(juce::uint8 *pixel)
{
    const int alpha = pixel[3];
    if (alpha == 255)
        return;
    for (int c = 0; c < 3; ++c)
        pixel[c] = alpha == 0 ? 0 : (juce::uint8)((pixel[c] * alpha + 127) >> 8);
}
} // namespace

juce::Image resampleBitmap(const juce::Image &source, int width, int height, const char *filterName,
                           float gamma)
{
    const juce::Image::PixelFormat format = source.getFormat();
    const int channels = format == juce::Image::RGB ? 3 : format == juce::Image::ARGB ? 4 : 1;
    const int sourceWidth = source.getWidth(), sourceHeight = source.getHeight();
    if (std::max(sourceWidth, sourceHeight) > largestResampledSide)
    {
        fprintf(stdout, "Image is too large!\n");
        fflush(stdout);
        return blankImage(format, width, height);
    }
    juce::Image output = blankImage(format, width, height);
    float toLinear[256];
    for (int i = 0; i < 256; ++i)
        toLinear[i] = (float)std::pow(i / 255.0, (double)gamma);
    juce::uint8 fromLinear[linearSteps];
    for (int j = 0; j < linearSteps; ++j)
        fromLinear[j] = (juce::uint8)roundedInto(
            255.0 * std::pow((double)j / linearSteps, 1.0 / (double)gamma) + 0.5, 255);

    std::vector<std::unique_ptr<ImageResampler>> resamplers;
    ImageResampler::ContributorList *listX = nullptr, *listY = nullptr;
    for (int c = 0; c < channels; ++c)
    {
        resamplers.push_back(std::make_unique<ImageResampler>(
            sourceWidth, sourceHeight, width, height, ImageResampler::boundaryClamp, 0.0f, 1.0f,
            filterName, listX, listY));
        if (c == 0)
            resamplers[0]->contributorLists(listX, listY);
    }
    std::vector<std::vector<float>> rows((size_t)channels,
                                         std::vector<float>((size_t)std::max(sourceWidth, 0)));
    const juce::Image::BitmapData from(source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to(output, juce::Image::BitmapData::writeOnly);
    int outputRow = 0;
    for (int y = 0; y < sourceHeight; ++y)
    {
        for (int x = 0; x < sourceWidth; ++x)
        {
            juce::uint8 pixel[4];
            std::copy_n(from.getPixelPointer(x, y), channels, pixel);
            if (channels == 4)
            {
                unpremultiply(pixel);
                rows[3][(size_t)x] = pixel[3] / 255.0f;
            }
            for (int c = 0; c < std::min(channels, 3); ++c)
                rows[(size_t)c][(size_t)x] = toLinear[pixel[c]];
        }
        for (int c = 0; c < channels; ++c)
            if (!resamplers[(size_t)c]->putLine(rows[(size_t)c].data()))
            {
                fprintf(stdout, "Out of memory!\n");
                fflush(stdout);
                return blankImage(format, width, height);
            }
        for (;;)
        {
            const float *lines[4] = {};
            bool complete = true;
            for (int c = 0; c < channels && complete; ++c)
                complete = (lines[c] = resamplers[(size_t)c]->getLine()) != nullptr;
            if (!complete || outputRow >= height)
                break;
            for (int x = 0; x < width; ++x)
            {
                juce::uint8 *pixel = to.getPixelPointer(x, outputRow);
                for (int c = 0; c < std::min(channels, 3); ++c)
                    pixel[c] = fromLinear[roundedInto(lines[c][x] * (float)linearSteps + 0.5f,
                                                      linearSteps - 1)];
                if (channels == 4)
                {
                    pixel[3] = (juce::uint8)roundedInto(lines[3][x] * 255.0f + 0.5f, 255);
                    premultiply(pixel);
                }
            }
            ++outputRow;
        }
    }
    return output;
}

int renderGCOnBitmap(lua_State *L)
{
    LuaComponent *component = requireLuaComponent(L);
    const juce::Image target = editableTarget(L, component);
    const float scale = (float)luaL_optnumber(L, 3, 1.0);
    luaL_argcheck(L, scale > 0.0f && std::isfinite(scale), 3, "scale must be a positive number");
    const std::string filterName = luaL_optstring(L, 4, "lanczos4");
    const float gamma = (float)luaL_optnumber(L, 5, 1.0);
    const int w = target.getWidth(), h = target.getHeight();
    const juce::Image::PixelFormat format = target.getFormat();
    const double intermediateWidth = std::ceil(w / (double)scale);
    const double intermediateHeight = std::ceil(h / (double)scale);
    if (scale != 1.0f && !bitmapSizeAllowed(format, (int64_t)std::min(intermediateWidth, 1e12),
                                            (int64_t)std::min(intermediateHeight, 1e12)))
        luaL_argerror(L, 3, "scale makes an image larger than 268435456 bytes");
    lua_settop(L, 1);
    if (scale == 1.0f)
    {
        renderList(L, target);
        return 0;
    }
    const juce::Image intermediate =
        blankImage(format, (int)intermediateWidth, (int)intermediateHeight);
    renderList(L, intermediate);
    if (w == 0 || h == 0)
        return 0;
    if (scale == 0.5f)
        drawScaled(intermediate, target);
    else if (scale == 0.25f)
    {
        const juce::Image half = blankImage(format, 2 * w, 2 * h);
        drawScaled(intermediate, half);
        drawScaled(half, target);
    }
    else
    {
        const juce::Image resampled = resampleBitmap(intermediate, w, h, filterName.c_str(), gamma);
        juce::Graphics g(target);
        g.drawImageAt(resampled, 0, 0);
    }
    return 0;
}

int renderGCOnBluredBitmap(lua_State *L)
{
    LuaComponent *component = requireLuaComponent(L);
    juce::Image target = editableTarget(L, component);
    lua_settop(L, 1);
    const juce::Image rendered =
        blankImage(target.getFormat(), target.getWidth(), target.getHeight());
    renderList(L, rendered);
    juce::ImageConvolutionKernel kernel(6);
    kernel.createGaussianBlur(3.0f);
    kernel.applyToImage(target, rendered, target.getBounds());
    return 0;
}
} // namespace qel
