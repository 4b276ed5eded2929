#include "qelbase/juce5/Bitmaps.h"

#include "qelbase/juce5/BitmapCache.h"
#include "qelbase/juce5/BitmapLimits.h"
#include "qelbase/juce5/LuaComponent.h"
#include "qelbase/juce5/PNGCodec.h"
#include "qelbase/juce5/ScriptValues.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <stdio.h>
#include <string>

namespace qel
{
namespace
{
// PNG files larger than this cannot hold an image within the bitmap cap.
constexpr size_t largestPNGFileBytes = (size_t)largestBitmapBytes * 2;

// What a collected value reads as. Made as the library loads, not at a first use on the message
// thread: a static object's destructor registered after the GUI's end has run before it.
const juce::Image noImage;
juce::Image noEditableImage;

// The image of a bitmap value; a collected value reads as a null image.
const juce::Image &bitmapArgument(lua_State *L, int index)
{
    const juce::Image *image = checkBitmap(L, index);
    return image != nullptr ? *image : noImage;
}

juce::Image &editableArgument(lua_State *L, int index)
{
    juce::Image *image = checkBitmap(L, index);
    return image != nullptr ? *image : noEditableImage;
}

int64_t checkSize(lua_State *L, int index)
{
    const double d = luaL_checknumber(L, index);
    luaL_argcheck(L, d >= 0, index, "size must not be negative");
    return d >= 1e12 ? int64_t(1e12) : (int64_t)d;
}

juce::File scriptFile(const char *path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(path));
}

void pushEditable(lua_State *L, LuaComponent *component, const juce::Image &image)
{
    component->addEditableBitmap(image);
    pushBitmap(L, image);
}

int pixelFormat(lua_State *L)
{
    switch (bitmapArgument(L, 1).getFormat())
    {
        case juce::Image::ARGB:
            lua_pushliteral(L, "rgba");
            return 1;
        case juce::Image::SingleChannel:
            lua_pushliteral(L, "single");
            return 1;
        case juce::Image::RGB:
            lua_pushliteral(L, "rgb");
            return 1;
        case juce::Image::UnknownFormat:
            break;
    }
    return 0;
}

int width(lua_State *L)
{
    lua_pushinteger(L, bitmapArgument(L, 1).getWidth());
    return 1;
}

int height(lua_State *L)
{
    lua_pushinteger(L, bitmapArgument(L, 1).getHeight());
    return 1;
}

int editable(lua_State *L)
{
    LuaComponent *component = requireLuaComponent(L);
    lua_pushboolean(L, component->isEditableBitmap(bitmapArgument(L, 1)));
    return 1;
}

int pushClone(lua_State *L, LuaComponent *component, const juce::Image &image)
{
    if (image.isValid())
        pushEditable(L, component, image.createCopy());
    else
        pushBitmap(L, juce::Image());
    return 1;
}

int clone(lua_State *L)
{
    LuaComponent *component = requireLuaComponent(L);
    return pushClone(L, component, bitmapArgument(L, 1));
}

int copyAlphaChannel(lua_State *L)
{
    LuaComponent *component = requireLuaComponent(L);
    const juce::Image &image = bitmapArgument(L, 1);
    if (!image.hasAlphaChannel())
        luaL_error(L, "Image has no alpha channel.");
    fprintf(stdout, "TODO Copy alpha only channel %s %d\n", __FILE__, __LINE__);
    fflush(stdout);
    return pushClone(L, component, image);
}

int invertAlphaChannel(lua_State *L)
{
    requireLuaComponent(L);
    juce::Image &image = editableArgument(L, 1);
    if (!image.hasAlphaChannel())
        luaL_error(L, "Image has no alpha channel.");
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readWrite);
    // The alpha byte is the last of an ARGB pixel in memory and the only one of a mask pixel.
    const int alphaOffset = image.getFormat() == juce::Image::ARGB ? 3 : 0;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
        {
            juce::uint8 *alpha = pixels.getPixelPointer(x, y) + alphaOffset;
            *alpha = (juce::uint8)(255 - *alpha);
        }
    return 0;
}

int clear(lua_State *L)
{
    LuaComponent *component = requireLuaComponent(L);
    juce::Image &image = editableArgument(L, 1);
    if (!component->isEditableBitmap(image))
        luaL_error(L, "image:Clear() can only be called on editable images.");
    image.clear(image.getBounds());
    return 0;
}

const luaL_Reg methods[] = {
    {"PixelFormat", pixelFormat},
    {"Width", width},
    {"Height", height},
    {"Editable", editable},
    {"Clone", clone},
    {"CopyAlphaChannel", copyAlphaChannel},
    {"InvertAlphaChannel", invertAlphaChannel},
    {"Clear", clear},
    {nullptr, nullptr},
};
} // namespace

int createBitmap(lua_State *L)
{
    LuaComponent *component = requireLuaComponent(L);
    const int64_t w = checkSize(L, 1), h = checkSize(L, 2);
    static const char *const names[] = {"single", "rgb", "rgba", nullptr};
    const int choice = luaL_checkoption(L, 3, nullptr, names);
    size_t length = 0;
    const char *data = luaL_optlstring(L, 4, nullptr, &length);
    const juce::Image::PixelFormat formats[] = {juce::Image::SingleChannel, juce::Image::RGB,
                                                juce::Image::ARGB};
    const int pixelBytes[] = {1, 3, 4};
    const juce::Image::PixelFormat format = formats[choice];
    const int bytes = pixelBytes[choice];
    if (!bitmapSizeAllowed(format, w, h))
        luaL_argerror(L, 1, "bitmap larger than 268435456 bytes");
    const int64_t expected = w * h * bytes;
    if (data != nullptr && (int64_t)length != expected)
        luaL_error(L, "Data size is %d, expected %d (width * height * %d byte per pixel)",
                   (int)std::min<size_t>(length, INT_MAX), (int)expected, bytes);
    juce::Image image(format, (int)w, (int)h, true, juce::SoftwareImageType());
    if (data != nullptr)
    {
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
        const auto *from = reinterpret_cast<const juce::uint8 *>(data);
        for (int y = 0; y < (int)h; ++y, from += w * bytes)
        {
            juce::uint8 *row = pixels.getLinePointer(y);
            if (format != juce::Image::ARGB)
            {
                std::copy(from, from + w * bytes, row);
                continue;
            }
            // Stored as given: the bytes are taken as premultiplied already.
            for (int x = 0; x < (int)w; ++x)
            {
                const juce::uint8 *p = from + x * 4;
                reinterpret_cast<juce::PixelARGB *>(row + x * 4)->setARGB(p[3], p[0], p[1], p[2]);
            }
        }
    }
    pushEditable(L, component, image);
    return 1;
}

int loadPNGFile(lua_State *L)
{
    requireLuaComponent(L);
    const char *path = luaL_checkstring(L, 1);
    juce::Image image;
    {
        juce::FileInputStream in(scriptFile(path));
        if (!in.openedOk())
            luaL_error(L, "Could not open PNG file: %s", path);
        juce::MemoryBlock bytes;
        in.readIntoMemoryBlock(bytes, (ssize_t)largestPNGFileBytes);
        image = decodePNG(bytes.getData(), bytes.getSize());
    }
    if (!image.isValid())
        luaL_error(L, "PNG file %s is not valid.", path);
    pushBitmap(L, image);
    return 1;
}

int loadPNGString(lua_State *L)
{
    requireLuaComponent(L);
    size_t length = 0;
    const char *data = luaL_checklstring(L, 1, &length);
    const juce::Image image = decodePNG(data, length);
    if (!image.isValid())
        luaL_error(L, "Provided PNG data is not valid.");
    pushBitmap(L, image);
    return 1;
}

int savePNGFile(lua_State *L)
{
    const juce::Image &image = bitmapArgument(L, 1);
    const char *path = luaL_checkstring(L, 2);
    // Encoded first, so that a failure leaves the file as it was.
    juce::MemoryOutputStream encoded;
    bool saved = encodePNG(image, encoded);
    if (saved)
    {
        juce::FileOutputStream out(scriptFile(path));
        // The stream appends to what the file held: the file is emptied first.
        saved = out.openedOk() && out.setPosition(0) && out.truncate().wasOk() &&
                out.write(encoded.getData(), encoded.getDataSize());
        out.flush();
        saved = saved && out.getStatus().wasOk();
    }
    lua_pushboolean(L, saved);
    return 1;
}

int cropBitmap(lua_State *L)
{
    LuaComponent *component = requireLuaComponent(L);
    const juce::Image &image = bitmapArgument(L, 1);
    if (image.getFormat() != juce::Image::ARGB)
        luaL_error(L, "cropBitmap: bitmap must be in RGBA format.");
    const double granuleNumber = luaL_optnumber(L, 2, 1);
    luaL_argcheck(L, granuleNumber >= 1, 2, "granule must be 1 or more");
    const int64_t g = granuleNumber > 1e9 ? int64_t(1e9) : (int64_t)granuleNumber;

    const int w = image.getWidth(), h = image.getHeight();
    int left = w, right = -1, top = h, bottom = -1;
    {
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (reinterpret_cast<const juce::PixelARGB *>(pixels.getPixelPointer(x, y))
                        ->getAlpha() != 0)
                {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
    }
    if (right < 0)
        return 0;
    const int64_t x = g * (left / g), y = g * (top / g);
    const int64_t width = right - (right % g) + g - x, height = bottom - (bottom % g) + g - y;
    if (width == w && height == h)
    {
        lua_pushvalue(L, 1);
    }
    else
    {
        if (!bitmapSizeAllowed(juce::Image::ARGB, width, height))
            luaL_argerror(L, 2, "cropped bitmap larger than 268435456 bytes");
        juce::Image cropped(juce::Image::ARGB, (int)width, (int)height, true,
                            juce::SoftwareImageType());
        {
            // Premultiplied pixels drawn over transparent ones come out as they were.
            const juce::Image::BitmapData from(image, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData to(cropped, juce::Image::BitmapData::writeOnly);
            const int copiedWidth = (int)std::min<int64_t>(width, w - x);
            const int copiedHeight = (int)std::min<int64_t>(height, h - y);
            for (int row = 0; row < copiedHeight; ++row)
                std::copy_n(from.getPixelPointer((int)x, (int)y + row), copiedWidth * 4,
                            to.getLinePointer(row));
        }
        pushEditable(L, component, cropped);
    }
    lua_pushinteger(L, (lua_Integer)x);
    lua_pushinteger(L, (lua_Integer)y);
    lua_pushinteger(L, (lua_Integer)width);
    lua_pushinteger(L, (lua_Integer)height);
    return 5;
}

int addCachedBitmap(lua_State *L)
{
    LuaComponent *component = requireLuaComponent(L);
    size_t nameLength = 0;
    const char *name = luaL_checklstring(L, 1, &nameLength);
    std::optional<std::string> tag;
    if (!lua_isnoneornil(L, 3))
    {
        size_t tagLength = 0;
        const char *text = luaL_checklstring(L, 3, &tagLength);
        tag = std::string(text, tagLength);
    }
    juce::Image image;
    bool isEditable = false;
    if (lua_type(L, 2) != LUA_TNIL)
    {
        image = bitmapArgument(L, 2);
        isEditable = component->isEditableBitmap(image);
    }
    BitmapCache::instance().store(std::string(name, nameLength), image, isEditable, tag);
    return 0;
}

int getCachedBitmap(lua_State *L)
{
    LuaComponent *component = requireLuaComponent(L);
    size_t nameLength = 0;
    const char *name = luaL_checklstring(L, 1, &nameLength);
    const std::optional<BitmapCache::Entry> entry =
        BitmapCache::instance().find(std::string(name, nameLength));
    if (!entry)
        return 0;
    if (entry->image.isValid())
    {
        if (entry->editable)
            component->addEditableBitmap(entry->image);
        pushBitmap(L, entry->image);
    }
    else
        lua_pushnil(L);
    if (entry->tag)
        lua_pushlstring(L, entry->tag->data(), entry->tag->size());
    else
        lua_pushnil(L);
    lua_pushboolean(L, 1);
    return 3;
}

void registerBitmapMethods(lua_State *L)
{
    luaL_getmetatable(L, bitmapTypeName);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    luaL_register(L, nullptr, methods);
    lua_pop(L, 1);
}
} // namespace qel
