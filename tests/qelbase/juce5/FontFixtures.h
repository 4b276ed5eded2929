// Font folders for the typeface tests: copies of the DejaVu files (the setup script installs
// them) in a temporary folder, read back with FreeType for the numbers the tests expect.
#pragma once

#include "qelbase/juce5/GUIRuntime.h"
#include "tests/support/TempFolder.h"

#include <ft2build.h>
#include <gtest/gtest.h>
#include <lua.hpp>
#include FT_FREETYPE_H

#include <fstream>
#include <sstream>
#include <string>

namespace fonts
{
inline const char *const sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char *const sansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

inline std::string bytesOf(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void copy(const TempFolder &folder, const char *font, const std::string &relative)
{
    folder.write(relative, bytesOf(font));
}

// What a font file says, in em units (the ascender-to-descender height).
struct Metrics
{
    bool read = false;
    double ascent = 0;  // ascender / height
    double advance = 0; // of the character asked for
    double kerning = 0; // of the pair asked for
};

inline Metrics metricsOf(const std::string &path, unsigned long character, unsigned long first = 0,
                         unsigned long second = 0)
{
    Metrics m;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return m;
    if (FT_New_Face(library, path.c_str(), 0, &face) == 0)
    {
        const double height = (double)face->ascender - (double)face->descender;
        m.ascent = face->ascender / height;
        if (FT_Load_Char(face, character, FT_LOAD_NO_SCALE) == 0)
            m.advance = (double)face->glyph->metrics.horiAdvance / height;
        FT_Vector k{};
        if (first != 0 &&
            FT_Get_Kerning(face, FT_Get_Char_Index(face, first), FT_Get_Char_Index(face, second),
                           FT_KERNING_UNSCALED, &k) == 0)
            m.kerning = (double)k.x / height;
        m.read = true;
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return m;
}

// The font file with the ascender and descender of its horizontal header both set to `value`.
inline std::string withFlatMetrics(std::string bytes, int value)
{
    auto u16 = [&](size_t at)
    { return ((unsigned char)bytes[at] << 8) | (unsigned char)bytes[at + 1]; };
    auto u32 = [&](size_t at) { return ((size_t)u16(at) << 16) | (size_t)u16(at + 2); };
    const size_t tables = (size_t)u16(4);
    for (size_t i = 0; i < tables; ++i)
    {
        const size_t record = 12 + 16 * i;
        if (bytes.compare(record, 4, "hhea") != 0)
            continue;
        const size_t at = u32(record + 8);
        for (size_t field : {at + 4, at + 6})
        {
            bytes[field] = (char)((value >> 8) & 0xFF);
            bytes[field + 1] = (char)(value & 0xFF);
        }
    }
    return bytes;
}

// How many pixels of the image are not transparent.
inline int paintedPixels(const juce::Image &image)
{
    int painted = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            painted += image.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
    return painted;
}

// A Lua state with the GUI's shared look-and-feel and the global folderFont naming DejaVu Sans
// in a folder of its own.
class ScriptState : public testing::Test
{
protected:
    void SetUp() override
    {
        copy(folder, sans, "DejaVuSans.ttf");
        qel::acquireGUIRuntime();
        L = luaL_newstate();
        luaL_openlibs(L);
        lua_pushstring(L, ("DejaVu Sans|" + folder.path()).c_str());
        lua_setglobal(L, "folderFont");
    }
    void TearDown() override
    {
        lua_close(L);
        qel::releaseGUIRuntime();
    }

    juce::ScopedJuceInitialiser_GUI runtime;
    TempFolder folder;
    lua_State *L = nullptr;
};
} // namespace fonts
