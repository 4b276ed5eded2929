// A scripted component on a Lua state of the test's own, for tests that drive platformGUI through
// the script and look at what the component and its bitmaps hold.
#pragma once

#include "qelbase/juce5/LuaComponent.h"
#include "qelbase/juce5/ScriptValues.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace script_harness
{
// Helpers every test script may call.
const char *const prelude = R"(
-- A w x h "rgba" bitmap, transparent but for opaque red at the {x, y} points.
function opaqueAt(w, h, points)
    local t = {}
    for i = 1, w * h do t[i] = string.char(0, 0, 0, 0) end
    for _, p in ipairs(points) do t[p[2] * w + p[1] + 1] = string.char(255, 0, 0, 255) end
    return platformGUI.createBitmap(w, h, 'rgba', table.concat(t))
end
-- Every result of a call, as a text: "nil,t,true".
function results(...)
    local parts = {}
    for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end
    return table.concat(parts, ',')
end
)";

// A PNG datastream of the image, by JUCE's own encoder.
inline std::string pngOf(const juce::Image &image)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    return std::string(static_cast<const char *>(out.getData()), out.getDataSize());
}

class Editor
{
public:
    explicit Editor(int width = 100, int height = 100)
    {
        L = luaL_newstate();
        luaL_openlibs(L);
        component = std::make_unique<qel::LuaComponent>("", "", prelude, width, height, L, nullptr);
    }
    ~Editor()
    {
        component.reset();
        lua_close(L);
    }
    Editor(const Editor &) = delete;
    Editor &operator=(const Editor &) = delete;

    // Runs the chunk; the error message, or "" when it ran.
    std::string run(const std::string &chunk)
    {
        std::string error;
        if (luaL_dostring(L, chunk.c_str()) != 0)
            error = lua_tostring(L, -1);
        lua_settop(L, 0);
        return error;
    }
    // The value of a Lua expression as a string ("" for nil).
    std::string value(const std::string &expression)
    {
        if (luaL_dostring(L, ("return tostring(" + expression + ")").c_str()) != 0)
            ADD_FAILURE() << lua_tostring(L, -1);
        const std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_settop(L, 0);
        return text == "nil" ? "" : text;
    }
    void setString(const char *name, const std::string &bytes)
    {
        lua_pushlstring(L, bytes.data(), bytes.size());
        lua_setglobal(L, name);
    }
    // The image of the global bitmap (a null image for anything else).
    juce::Image image(const char *name)
    {
        lua_getglobal(L, name);
        juce::Image found;
        if (lua_isuserdata(L, -1))
            if (auto **slot = static_cast<juce::Image **>(lua_touserdata(L, -1)); *slot)
                found = **slot;
        lua_pop(L, 1);
        return found;
    }
    void setFont(const char *name, const qel::ScriptFont &font)
    {
        qel::pushFont(L, font);
        lua_setglobal(L, name);
    }
    void setBitmap(const char *name, const juce::Image &image)
    {
        qel::pushBitmap(L, image);
        lua_setglobal(L, name);
    }

    juce::ScopedJuceInitialiser_GUI runtime;
    lua_State *L = nullptr;
    std::unique_ptr<qel::LuaComponent> component;
};

// The bytes of one pixel as they lie in memory.
inline std::string bytesAt(const juce::Image &image, int x, int y)
{
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    const juce::uint8 *p = pixels.getPixelPointer(x, y);
    std::string text;
    for (int i = 0; i < pixels.pixelStride; ++i)
        text += (i ? "," : "") + std::to_string(p[i]);
    return text;
}
} // namespace script_harness
