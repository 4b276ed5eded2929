// The zlib library of the scripts: compress (zlib format, or gzip on request) and decompress
// (either format, detected).
#include "plugin/lua/LuaLibraries.h"

#include <zlib.h>

#include <limits.h>
#include <vector>

namespace
{
const size_t inflatePiece = 65536;

// Ends the stream however the function is left (a Lua error unwinds as an exception).
class DeflateStream
{
public:
    // Zeroed before init because zlib reads zalloc, zfree and opaque there, and null selects its
    // own allocator.
    z_stream stream{};
    int init(int windowBits)
    {
        const int result = deflateInit2(&stream, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
        // Only a stream that started is ended; a failed init leaves no zlib state to free.
        started = result == Z_OK;
        return result;
    }
    ~DeflateStream()
    {
        if (started)
            deflateEnd(&stream);
    }

private:
    bool started = false;
};

class InflateStream
{
public:
    z_stream stream{};
    int init(int windowBits)
    {
        const int result = inflateInit2(&stream, windowBits);
        started = result == Z_OK;
        return result;
    }
    ~InflateStream()
    {
        if (started)
            inflateEnd(&stream);
    }

private:
    bool started = false;
};

int zlib_compress(lua_State *L)
{
    size_t length = 0;
    const char *data = luaL_checklstring(L, 1, &length);
    const bool gzip = lua_toboolean(L, 2) != 0;
    // avail_in is an unsigned int, so a longer string would lose its high bits in the cast and be
    // compressed only in part.
    luaL_argcheck(L, length <= UINT_MAX, 1, "data too long");
    // An empty string is handed back as it is, and decompress does the same, so the pair still
    // round-trips.
    if (length == 0)
    {
        lua_pushvalue(L, 1);
        return 1;
    }
    std::vector<unsigned char> out;
    {
        // The inner block frees zlib's state before the result is copied into a Lua string.
        DeflateStream z;
        // 15 asks for the largest window (32 KB) with a zlib header; adding 16 gives 31, the same
        // window with a gzip header.
        const int init = z.init(gzip ? 31 : 15);
        if (init != Z_OK)
            return luaL_error(L, "zlib initialization error %d", init);
        // Needs the initialized stream. With this much room a single Z_FINISH call consumes all
        // input and returns Z_STREAM_END, so no output loop is needed.
        out.resize(deflateBound(&z.stream, (uLong)length));
        z.stream.next_in = (Bytef *)data;
        z.stream.avail_in = (uInt)length;
        z.stream.next_out = out.data();
        z.stream.avail_out = (uInt)out.size();
        const int result = deflate(&z.stream, Z_FINISH);
        if (result != Z_STREAM_END)
            return luaL_error(L, "zlib deflate error %d", result);
        out.resize(z.stream.total_out);
    }
    lua_pushlstring(L, (const char *)out.data(), out.size());
    return 1;
}

int zlib_decompress(lua_State *L)
{
    size_t length = 0;
    const char *data = luaL_checklstring(L, 1, &length);
    luaL_argcheck(L, length <= UINT_MAX, 1, "data too long");
    if (length == 0)
    {
        lua_pushvalue(L, 1);
        return 1;
    }
    InflateStream z;
    const int init = z.init(47); // 15 bits, zlib or gzip header detected
    if (init != Z_OK)
        return luaL_error(L, "zlib initialization error %d", init);
    z.stream.next_in = (Bytef *)data;
    z.stream.avail_in = (uInt)length;
    // The pieces collect on the Lua stack, joined as the buffer fills it (and at the end).
    luaL_Buffer joined;
    luaL_buffinit(L, &joined);
    std::vector<unsigned char> piece(inflatePiece);
    int result = Z_OK;
    // Each turn reuses the piece and adds only what was written: 150000 bytes arrive as 65536,
    // 65536 and 18928. Input cut short makes inflate return Z_BUF_ERROR once it can't progress,
    // which raises the error instead of looping forever.
    do
    {
        z.stream.next_out = piece.data();
        z.stream.avail_out = (uInt)piece.size();
        result = inflate(&z.stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END)
            return luaL_error(L, "zlib inflate error %d", result);
        luaL_addlstring(&joined, (const char *)piece.data(), piece.size() - z.stream.avail_out);
    } while (result != Z_STREAM_END);
    luaL_pushresult(&joined);
    return 1;
}
} // namespace

int openZlibLibrary(lua_State *L)
{
    static const luaL_Reg functions[] = {
        {"compress", zlib_compress}, {"decompress", zlib_decompress}, {nullptr, nullptr}};
    // Leaves the library table on the stack, which is the one result returned.
    luaL_register(L, "zlib", functions);
    return 1;
}
