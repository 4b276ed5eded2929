// The bitmaps of the platformGUI library: making, loading, saving, cropping and caching them, the
// methods of a bitmap value, and rendering drawing lists into them.
#pragma once

#include <juce_graphics/juce_graphics.h>
#include <lua.hpp>

namespace qel
{
int createBitmap(lua_State *L);
int loadPNGFile(lua_State *L);
int loadPNGString(lua_State *L);
int savePNGFile(lua_State *L);
int cropBitmap(lua_State *L);
int addCachedBitmap(lua_State *L);
int getCachedBitmap(lua_State *L);
int renderGCOnBitmap(lua_State *L);
int renderGCOnBluredBitmap(lua_State *L);

// Puts the methods into the bitmap metatable, which must exist.
void registerBitmapMethods(lua_State *L);

// The image resampled to the size with the named filter, through linear values under the gamma;
// a transparent image of that size when the resampler cannot run.
juce::Image resampleBitmap(const juce::Image &source, int width, int height, const char *filterName,
                           float gamma);
} // namespace qel
