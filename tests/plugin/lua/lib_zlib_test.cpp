/*
 * Checks the zlib and uuid script libraries through a fresh script state in each test. Compressed
 * text must survive a round trip in both formats, and bad input must raise an error that carries
 * zlib's own code. UUIDs are random, so they are compared with patterns instead of fixed values.
 */
#include "tests/support/LuaTestState.h"

#include <gtest/gtest.h>

TEST(LuaZlib, RoundTripsInBothFormats)
{
    LuaTestState lua;
    ASSERT_EQ(lua.run("texts = { 'a', 'hello hello hello hello', '\\0\\1\\2\\0\\255' }\n"
                      "local big = {}\n" // several 64 KiB pieces and more than one buffer join
                      "for i = 1, 300000 do big[i] = string.char(i % 251) end\n"
                      "texts[#texts + 1] = table.concat(big)"),
              "");
    // Returns the first text that does not survive, so a failure shows which one it was.
    EXPECT_EQ(lua.eval("(function()\n"
                       "  for _, s in ipairs(texts) do\n"
                       "    for _, gzip in ipairs({ false, true }) do\n"
                       "      if zlib.decompress(zlib.compress(s, gzip)) ~= s then return s end\n"
                       "    end\n"
                       "  end\n"
                       "  return 'all'\n"
                       "end)()"),
              "all");
    // zlib header for level 9 (78 DA), gzip magic (1F 8B).
    EXPECT_EQ(lua.eval("zlib.compress('abc'):byte(1, 2)"), "120,218");
    EXPECT_EQ(lua.eval("zlib.compress('abc', true):byte(1, 2)"), "31,139");
    EXPECT_EQ(lua.eval("#zlib.compress(string.rep('x', 100000)) < 1000"), "true");
}

TEST(LuaZlib, EmptyInputComesBackUnchanged)
{
    LuaTestState lua;
    // Three empty strings joined by commas leave just the two commas; a nil would show up as text.
    EXPECT_EQ(lua.eval("zlib.compress(''), zlib.compress('', true), zlib.decompress('')"), ",,");
    EXPECT_EQ(lua.eval("type(zlib.compress('', true))"), "string");
}

TEST(LuaZlib, BadInputRaisesTheInflateError)
{
    LuaTestState lua;
    // -5 is Z_BUF_ERROR: the input ran out before the end of the stream.
    EXPECT_EQ(lua.eval("pcall(zlib.decompress, zlib.compress(string.rep('abc', 1000)):sub(1, 20))"),
              "false,zlib inflate error -5");
    // Only the last two bytes of the gzip trailer are cut, so a complete text with an incomplete
    // trailer is still refused.
    EXPECT_EQ(lua.eval("pcall(zlib.decompress, zlib.compress('abc', true):sub(1, -3))"),
              "false,zlib inflate error -5");
    // -3 is Z_DATA_ERROR, as the first two bytes form no valid header.
    EXPECT_EQ(lua.eval("pcall(zlib.decompress, 'not compressed at all')"),
              "false,zlib inflate error -3");
    EXPECT_EQ(lua.eval("(select(2, pcall(zlib.compress, {})))"),
              "bad argument #1 to '?' (string expected, got table)");
    EXPECT_EQ(lua.eval("(select(2, pcall(zlib.decompress)))"),
              "bad argument #1 to '?' (string expected, got no value)");
}

TEST(LuaUuid, TextFormats)
{
    LuaTestState lua;
    // The fixed 4 is the version digit of a random UUID, and [89ab] holds its variant bits.
    const std::string hyphenated = "^%x%x%x%x%x%x%x%x%-%x%x%x%x%-4%x%x%x%-[89ab]%x%x%x%-"
                                   "%x%x%x%x%x%x%x%x%x%x%x%x$";
    // 32 hex digits, plus 4 hyphens in the first form.
    EXPECT_EQ(lua.eval("#uuid.generate(), #uuid.generateHex()"), "36,32");
    EXPECT_EQ(lua.eval("uuid.generate():find('" + hyphenated + "') ~= nil"), "true");
    EXPECT_EQ(lua.eval("uuid.generateHex():find('^' .. string.rep('%x', 32) .. '$') ~= nil"),
              "true");
    // Both are lowered, so a difference in case alone would not count as a new value.
    EXPECT_EQ(lua.eval("uuid.generate():lower() == uuid.generate():lower()"), "false");
}
