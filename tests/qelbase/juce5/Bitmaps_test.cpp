// Bitmaps through the GUI script's own calls: formats, PNG files and strings, crops, methods and
// the cache shared by every editor of the process.
#include "qelbase/juce5/LuaComponent.h"
#include "tests/qelbase/juce5/ScriptHarness.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <string>
#include <vector>

namespace
{
using script_harness::bytesAt;
using script_harness::Editor;
using script_harness::pngOf;

void writeFile(const std::string &path, const std::string &bytes)
{
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before a script call opens it. Binary mode keeps newline bytes in PNG data from being
    // translated.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A 3 x 2 image with transparency: opaque red, half-transparent green, clear; then a row of blue.
juce::Image translucentFixture()
{
    // The last argument clears the image, which is why (2, 0) is transparent without being set
    // below.
    juce::Image image(juce::Image::ARGB, 3, 2, true);
    image.setPixelAt(0, 0, juce::Colour(0xffff0000));
    // JUCE premultiplies on storing, so this pixel holds a green of about 128 in memory although
    // the colour given has 255.
    image.setPixelAt(1, 0, juce::Colour(0x8000ff00));
    for (int x = 0; x < 3; ++x)
        image.setPixelAt(x, 1, juce::Colour(0xff0000ff));
    return image;
}

TEST(Bitmaps, CreateBitmapStoresEachFormatsBytesAsGiven)
{
    Editor e;
    // "rgba" bytes go in as they come, colour above alpha included: no premultiplication.
    ASSERT_EQ(e.run("a = platformGUI.createBitmap(2, 1, 'rgba', string.char(200, 100, 50, 40, "
                    "1, 2, 3, 255))"),
              "");
    // Memory order is blue, green, red, alpha, so the script's 200, 100, 50, 40 reads back
    // reversed in its first three bytes. Premultiplying would have brought the 200 down to about
    // 31.
    EXPECT_EQ(bytesAt(e.image("a"), 0, 0), "50,100,200,40");
    EXPECT_EQ(bytesAt(e.image("a"), 1, 0), "3,2,1,255");
    // "rgb" rows are copied: the first byte of each group is blue.
    ASSERT_EQ(e.run("b = platformGUI.createBitmap(3, 1, 'rgb', string.char(1, 2, 3, 4, 5, 6, 7, "
                    "8, 9))"),
              "");
    const juce::Image rgb = e.image("b");
    for (int x = 0; x < 3; ++x)
    {
        // For x = 1 the bytes are 4, 5 and 6: blue 4, green 5, red 6.
        const juce::Colour c = rgb.getPixelAt(x, 0);
        EXPECT_EQ(c.getBlue(), 3 * x + 1);
        EXPECT_EQ(c.getGreen(), 3 * x + 2);
        EXPECT_EQ(c.getRed(), 3 * x + 3);
    }
    // Rows of three one-byte pixels are padded to four bytes: each row keeps its own bytes.
    ASSERT_EQ(e.run("c = platformGUI.createBitmap(3, 2, 'single', string.char(1, 2, 3, 4, 5, 6))"),
              "");
    // A single copy of all six bytes would put the 4 into the padding of the first row; the second
    // row must start with it instead.
    const juce::Image single = e.image("c");
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(bytesAt(single, x, y), std::to_string(3 * y + x + 1));
    // Without a data string the bitmap starts out clear.
    ASSERT_EQ(e.run("d = platformGUI.createBitmap(1, 1, 'rgba')"), "");
    EXPECT_EQ(bytesAt(e.image("d"), 0, 0), "0,0,0,0");
    EXPECT_EQ(e.value("results(a:PixelFormat(), b:PixelFormat(), c:PixelFormat(), c:Width(), "
                      "c:Height(), d:Editable(), a:Editable())"),
              "rgba,rgb,single,3,2,true,true");
}

TEST(Bitmaps, CreateBitmapRefusesWrongDataSizesAndUnholdableSizes)
{
    // The data errors give both sizes: 2 * 2 * 4 = 16 against the 8 bytes passed. 8193 * 8192 * 4
    // is 268468224, which is 32768 bytes over the cap, and 1e300 * 1e300 overflows even a double.
    // A size that is too large in total is reported against argument 1, whichever side is to
    // blame.
    const struct
    {
        const char *call;
        const char *error;
    } cases[] = {
        {"platformGUI.createBitmap(2, 2, 'rgba', '12345678')",
         "Data size is 8, expected 16 (width * height * 4 byte per pixel)"},
        {"platformGUI.createBitmap(3, 1, 'rgb', '')",
         "Data size is 0, expected 9 (width * height * 3 byte per pixel)"},
        {"platformGUI.createBitmap(1, 1, 'bgr')", "bad argument #3 to 'createBitmap' (invalid "
                                                  "option 'bgr')"},
        {"platformGUI.createBitmap(1, 1)", "bad argument #3 to 'createBitmap'"},
        {"platformGUI.createBitmap(-1, 2, 'rgb')", "bad argument #1 to 'createBitmap'"},
        {"platformGUI.createBitmap(2, -1, 'rgb')", "bad argument #2 to 'createBitmap'"},
        {"platformGUI.createBitmap(0/0, 2, 'rgb')", "bad argument #1 to 'createBitmap'"},
        // Byte counts beyond the 256 MiB cap, and beyond any integer.
        {"platformGUI.createBitmap(8193, 8192, 'rgba')", "bad argument #1 to 'createBitmap'"},
        {"platformGUI.createBitmap(1e300, 1e300, 'single')", "bad argument #1 to 'createBitmap'"},
        {"platformGUI.createBitmap(2^31, 2^31, 'single')", "bad argument #1 to 'createBitmap'"},
    };
    Editor e;
    for (const auto &c : cases)
        EXPECT_NE(e.run(c.call).find(c.error), std::string::npos)
            << c.call << ": " << e.run(c.call);
    // 8192 * 8192 * 4 is 268435456 bytes, exactly 256 MiB, so the cap itself is still allowed.
    EXPECT_EQ(e.run("big = platformGUI.createBitmap(8192, 8192, 'rgba')"), "");
    EXPECT_EQ(e.value("big:Width()"), "8192");
}

TEST(Bitmaps, LoadedPNGsDecodeByTheirTransparencyAndAreNotEditable)
{
    const TempFolder scratch; // its files go with it, whatever the test asserts
    Editor e;
    // One image arrives as a string and the other through a file, so both ways of loading are
    // covered along with both pixel formats.
    e.setString("translucent", pngOf(translucentFixture()));
    juce::Image opaque(juce::Image::RGB, 2, 2, true);
    opaque.setPixelAt(1, 1, juce::Colour(0xff102030));
    const std::string path = scratch.file("opaque.png");
    writeFile(path, pngOf(opaque));
    ASSERT_EQ(e.run("t = platformGUI.loadPNGString(translucent)"), "");
    ASSERT_EQ(e.run("o = platformGUI.loadPNGFile('" + path + "')"), "");
    EXPECT_EQ(e.value("results(t:PixelFormat(), t:Width(), t:Height(), t:Editable(), "
                      "o:PixelFormat(), o:Editable())"),
              "rgba,3,2,false,rgb,false");
    // Four-byte pixels are premultiplied.
    EXPECT_EQ(bytesAt(e.image("t"), 0, 0), "0,0,255,255");
    const juce::PixelARGB half = e.image("t").getPixelAt(1, 0).getPixelARGB();
    EXPECT_EQ(half.getAlpha(), 128);
    // Half of 255 is about 127 once premultiplied; the tolerance allows for rounding in encoding
    // and decoding.
    EXPECT_NEAR(half.getGreen(), 127, 2);
    EXPECT_EQ(bytesAt(e.image("t"), 2, 0), "0,0,0,0");
    // 0xff102030 has red 16, green 32 and blue 48, and blue comes first in memory.
    EXPECT_EQ(bytesAt(e.image("o"), 1, 1), "48,32,16");
    EXPECT_NE(e.run("platformGUI.loadPNGFile('/nonexistent/none.png')")
                  .find("Could not open PNG file: /nonexistent/none.png"),
              std::string::npos);
}

// The PNG chunk with its CRC made right again after a change to its data.
void fixChunkCrc(std::string &png, size_t chunkStart, size_t dataLength)
{
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC. The CRC covers type
    // and data but not the length, hence the start at + 4 and the count of 4 + dataLength. The
    // whole chunk must lie inside the string.
    const auto *bytes = reinterpret_cast<const Bytef *>(png.data() + chunkStart + 4);
    const uLong crc = crc32(0, bytes, (uInt)(4 + dataLength));
    // PNG stores numbers with the highest byte first. For IHDR, at 8 with 13 bytes of data, the
    // CRC goes to bytes 29 to 32.
    for (int i = 0; i < 4; ++i)
        png[chunkStart + 8 + dataLength + i] = (char)((crc >> (24 - 8 * i)) & 0xff);
}

TEST(Bitmaps, MalformedPNGDataGivesTheErrorTextsNeverACrash)
{
    const TempFolder scratch; // its files go with it, whatever the test asserts
    // Each pixel gets its own opaque colour: y stays below 4099, so no two sums are equal, and the
    // largest, 61500, never reaches the alpha byte.
    juce::Image picture(juce::Image::ARGB, 16, 16, true);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            picture.setPixelAt(x, y, juce::Colour((juce::uint32)(0xff000000u + x * 4099u + y)));
    const std::string good = pngOf(picture);
    // IHDR: 8-byte signature, then length, "IHDR", width, height.
    std::string huge = good;
    // The explicit length of 8 is needed because the text contains zero bytes and would otherwise
    // end at the first one. Decoded as four-byte pixels, this image would take 40 billion bytes.
    huge.replace(16, 8, std::string("\x00\x01\x86\xa0\x00\x01\x86\xa0", 8)); // 100000 x 100000
    // With the CRC made right again, the checksum cannot be the reason for the refusal; the size
    // has to be.
    fixChunkCrc(huge, 8, 13);
    std::string zeroWide = good;
    // Only the four width bytes change, so the height remains 16.
    zeroWide.replace(16, 4, std::string(4, '\0'));
    fixChunkCrc(zeroWide, 8, 13);
    std::string badCrc = good;
    // Byte 29 is the first byte of the IHDR checksum, so the header fields are intact and only the
    // CRC is wrong.
    badCrc[29] = (char)(badCrc[29] ^ 0x55);
    std::string scrambled = good;
    // IHDR ends at 33, and the next chunk's length and type take 8 bytes more, so 41 is where its
    // data begins. The last 20 bytes stay, which keeps the 12-byte IEND whole. Multiplying by 7
    // and adding 1 changes every byte it touches, because no byte maps to itself.
    for (size_t i = 41; i < scrambled.size() - 20; i += 3)
        scrambled[i] = (char)(scrambled[i] * 7 + 1);
    std::string random;
    // Fixed arithmetic gives the same bytes on each run, so a failure can be repeated. The
    // unsigned product may wrap.
    for (int i = 0; i < 300; ++i)
        random += (char)((i * 1103515245u + 12345u) >> 7);
    // The cuts stop after the signature, inside the IHDR checksum at 30, and halfway through. The
    // last entry puts a correct signature before the noise, so it gets further than the noise
    // alone.
    const std::vector<std::string> corrupt = {
        "",
        random,
        good.substr(0, 8),
        good.substr(0, 30),
        good.substr(0, good.size() / 2),
        good.substr(0, good.size() - 12), // no IEND
        huge,
        zeroWide,
        badCrc,
        scrambled,
        std::string("\x89PNG\r\n\x1a\n", 8) + random,
    };
    // One editor takes all the corrupt inputs and then the good one, so an error that left the
    // decoder or the script state unusable would show at the end.
    Editor e;
    for (size_t i = 0; i < corrupt.size(); ++i)
    {
        e.setString("data", corrupt[i]);
        EXPECT_NE(e.run("platformGUI.loadPNGString(data)").find("Provided PNG data is not valid."),
                  std::string::npos)
            << i;
        // The same bytes go through a file as well, where the error text names the path instead.
        const std::string path = scratch.file("corrupt" + std::to_string(i) + ".png");
        writeFile(path, corrupt[i]);
        EXPECT_NE(e.run("platformGUI.loadPNGFile('" + path + "')")
                      .find("PNG file " + path + " is not valid."),
                  std::string::npos)
            << i;
    }
    e.setString("data", good);
    EXPECT_EQ(e.run("ok = platformGUI.loadPNGString(data)"), "");
    // The intact PNG has to load; otherwise the refusals above could come from a loader that
    // refuses everything.
    EXPECT_EQ(e.image("ok").getPixelAt(5, 7), picture.getPixelAt(5, 7));
}

TEST(Bitmaps, SavePNGFileReplacesWhatTheFileHeld)
{
    const TempFolder scratch; // its files go with it, whatever the test asserts
    Editor e;
    const std::string path = scratch.file("saved.png");
    // The old content is far longer than the PNG will be. If saving wrote over the start without
    // shortening the file, the tail would remain and the size check below would fail.
    writeFile(path, std::string(20000, 'x'));
    // The second pixel is already premultiplied: blue 128 at alpha 128 is full blue at half
    // strength.
    ASSERT_EQ(e.run("b = platformGUI.createBitmap(2, 1, 'rgba', string.char(255, 0, 0, 255, "
                    "0, 0, 128, 128))"),
              "");
    EXPECT_EQ(e.value("platformGUI.savePNGFile(b, '" + path + "')"), "true");
    ASSERT_EQ(e.run("back = platformGUI.loadPNGFile('" + path + "')"), "");
    EXPECT_EQ(bytesAt(e.image("back"), 0, 0), "0,0,255,255");
    // Half-transparent blue, premultiplied again after the file's straight colour.
    const std::string half = bytesAt(e.image("back"), 1, 0);
    // Dividing by alpha for the file and multiplying again on loading may round either way.
    EXPECT_TRUE(half == "127,0,0,128" || half == "128,0,0,128") << half;
    EXPECT_LT(juce::File(path).getSize(), 1000);
    // A mask is saved as the white it draws with.
    ASSERT_EQ(e.run("m = platformGUI.createBitmap(2, 1, 'single', string.char(255, 0))"), "");
    EXPECT_EQ(e.value("platformGUI.savePNGFile(m, '" + path + "')"), "true");
    ASSERT_EQ(e.run("back = platformGUI.loadPNGFile('" + path + "')"), "");
    EXPECT_EQ(bytesAt(e.image("back"), 0, 0), "255,255,255,255");
    EXPECT_EQ(bytesAt(e.image("back"), 1, 0), "0,0,0,0");
    // Nothing to encode, or nowhere to write: false, and the file keeps its image.
    ASSERT_EQ(e.run("empty = platformGUI.createBitmap(0, 3, 'rgba')"), "");
    EXPECT_EQ(e.value("platformGUI.savePNGFile(empty, '" + path + "')"), "false");
    EXPECT_EQ(e.value("platformGUI.savePNGFile(b, '/nonexistent/folder/x.png')"), "false");
    // The path still holds the mask saved before, because the failed save of the empty bitmap did
    // not truncate it.
    EXPECT_EQ(e.run("platformGUI.loadPNGFile('" + path + "')"), "");
}

TEST(Bitmaps, CropBitmapAlignsTheOpaqueBoxToTheGranule)
{
    // With granule 4 the pixel (5, 7) spans 5 to 6 and 7 to 8. Starts round down to 4 and ends
    // round up to 8, which gives 4,4,4,4. An empty granule leaves the argument out. The four
    // points of the third case touch all four edges, so there is nothing to cut and the same
    // bitmap comes back. With no opaque pixel the result is nil.
    const struct
    {
        const char *bitmap;
        const char *granule;
        const char *results; // bitmap kind, x, y, width, height
    } cases[] = {
        {"opaqueAt(10, 10, {{5, 7}})", "", "new,5,7,1,1"},
        {"opaqueAt(10, 10, {{5, 7}})", "4", "new,4,4,4,4"},
        {"opaqueAt(10, 10, {{0, 3}, {9, 4}, {2, 0}, {6, 9}})", "", "same,0,0,10,10"},
        // Aligned outward past the right and bottom edges.
        {"opaqueAt(10, 10, {{1, 1}, {9, 9}})", "4", "new,0,0,12,12"},
        {"opaqueAt(10, 10, {{1, 1}, {9, 9}})", "1e12", "error"},
        {"opaqueAt(10, 10, {})", "", ""},
        {"opaqueAt(0, 5, {})", "", ""},
        {"opaqueAt(10, 10, {{5, 7}})", "0", "error"},
        {"opaqueAt(10, 10, {{5, 7}})", "-4", "error"},
    };
    Editor e;
    // The helper turns each outcome into text: a raised error becomes 'error' through pcall, and
    // nil becomes an empty string. rawequal tells whether the very same value came back. The last
    // bitmap stays in the global cropped for the checks after the loop.
    ASSERT_EQ(e.run(R"(
function crop(b, g)
    local ok, c, x, y, w, h = pcall(platformGUI.cropBitmap, b, g)
    if not ok then return 'error' end
    if c == nil then return '' end
    cropped = c
    return results(rawequal(c, b) and 'same' or 'new', x, y, w, h)
end)"),
              "");
    for (const auto &c : cases)
    {
        const std::string granule = *c.granule ? std::string(", ") + c.granule : "";
        EXPECT_EQ(e.value("crop(" + std::string(c.bitmap) + granule + ")"), c.results)
            << c.bitmap << ' ' << c.granule;
    }
    // The new bitmap is editable and holds the pixels at their place in it.
    ASSERT_EQ(e.value("crop(opaqueAt(10, 10, {{5, 7}}), 4)"), "new,4,4,4,4");
    EXPECT_EQ(e.value("cropped:Editable()"), "true");
    // The crop starts at (4, 4), so the source pixel (5, 7) must now be at (1, 3), with the rest
    // clear.
    const juce::Image cropped = e.image("cropped");
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(cropped.getPixelAt(x, y).getAlpha(), x == 1 && y == 3 ? 255 : 0);
    // An RGB bitmap has no alpha to find a box by, so it is refused rather than returned whole.
    EXPECT_NE(e.run("platformGUI.cropBitmap(platformGUI.createBitmap(2, 2, 'rgb'))")
                  .find("cropBitmap: bitmap must be in RGBA format."),
              std::string::npos);
}

TEST(Bitmaps, InvertAlphaChannelTwiceGivesBackThePixels)
{
    Editor e;
    // The first pixel has an alpha of 40 and the second is entirely zero, to show that colour is
    // neither scaled nor filled in when alpha changes.
    ASSERT_EQ(e.run("a = platformGUI.createBitmap(2, 1, 'rgba', string.char(10, 20, 30, 40, "
                    "0, 0, 0, 0)) m = platformGUI.createBitmap(2, 1, 'single', string.char(7, 255))"
                    " a:InvertAlphaChannel() m:InvertAlphaChannel()"),
              "");
    // Colour bytes stay as they are.
    EXPECT_EQ(bytesAt(e.image("a"), 0, 0), "30,20,10,215");
    EXPECT_EQ(bytesAt(e.image("a"), 1, 0), "0,0,0,255");
    EXPECT_EQ(bytesAt(e.image("m"), 0, 0), "248");
    EXPECT_EQ(bytesAt(e.image("m"), 1, 0), "0");
    // 255 - (255 - 40) is 40 again. The way back is exact only because the colour bytes are never
    // multiplied by the new alpha, which would lose them to rounding.
    ASSERT_EQ(e.run("a:InvertAlphaChannel() m:InvertAlphaChannel()"), "");
    EXPECT_EQ(bytesAt(e.image("a"), 0, 0), "30,20,10,40");
    EXPECT_EQ(bytesAt(e.image("m"), 0, 0), "7");
    EXPECT_EQ(bytesAt(e.image("m"), 1, 0), "255");
    // Loaded images are inverted too: the method does not ask for an editable one.
    e.setString("translucent", pngOf(translucentFixture()));
    EXPECT_EQ(e.run("t = platformGUI.loadPNGString(translucent) t:InvertAlphaChannel()"), "");
    // The clear pixel of the fixture becomes opaque black.
    EXPECT_EQ(bytesAt(e.image("t"), 2, 0), "0,0,0,255");
}

TEST(Bitmaps, MethodsRaiseTheirErrorTexts)
{
    // The last two cases call with a dot, so the script chooses the self argument. The global font
    // is really io.stdout, a userdata of another type, which shows that being some userdata is not
    // enough to pass as a bitmap.
    const struct
    {
        const char *chunk;
        const char *error;
    } cases[] = {
        {"loaded:Clear()", "image:Clear() can only be called on editable images."},
        {"rgb:CopyAlphaChannel()", "Image has no alpha channel."},
        {"rgb:InvertAlphaChannel()", "Image has no alpha channel."},
        {"rgb.Width(font)", "bad argument #1 to 'Width' (LuaComponent.bitmap expected, got "
                            "userdata)"},
        {"rgb.Clone({})", "bad argument #1 to 'Clone'"},
    };
    Editor e;
    e.setString("translucent", pngOf(translucentFixture()));
    ASSERT_EQ(e.run("loaded = platformGUI.loadPNGString(translucent) "
                    "rgb = platformGUI.createBitmap(1, 1, 'rgb') font = io.stdout"),
              "");
    for (const auto &c : cases)
        EXPECT_NE(e.run(c.chunk).find(c.error), std::string::npos)
            << c.chunk << ": " << e.run(c.chunk);
}

TEST(Bitmaps, CloneAndCopyAlphaChannelMakeEditableCopies)
{
    Editor e;
    e.setString("translucent", pngOf(translucentFixture()));
    // Clear raises on a loaded image, so its success on c already shows that the clone is
    // editable.
    ASSERT_EQ(e.run("loaded = platformGUI.loadPNGString(translucent) c = loaded:Clone() "
                    "k = loaded:CopyAlphaChannel() c:Clear()"),
              "");
    EXPECT_EQ(e.value("results(c:Editable(), k:Editable(), loaded:Editable())"), "true,true,false");
    // Clearing the copy leaves the original alone.
    EXPECT_EQ(bytesAt(e.image("c"), 0, 0), "0,0,0,0");
    EXPECT_EQ(bytesAt(e.image("loaded"), 0, 0), "0,0,255,255");
    // The whole pixel is compared, colour bytes as well as alpha.
    EXPECT_EQ(bytesAt(e.image("k"), 1, 0), bytesAt(e.image("loaded"), 1, 0));
}

// An image freed by the collector may leave its address to the next one; editability must not
// pass on with it.
TEST(Bitmaps, NewImageNeverCountsAsEditableThroughAReusedAddress)
{
    Editor e;
    // The PNG has the size and format of the bitmaps made in the loop, which makes it likelier
    // that a loaded image gets the memory just freed.
    juce::Image small(juce::Image::ARGB, 4, 4, true);
    e.setString("png", pngOf(small));
    // Dropping b and collecting frees the editable image right before the next load. Address reuse
    // is up to the allocator, so fifty rounds are tried, and a failure reports its round. The
    // function wrapper makes the loop an expression that can return a value.
    EXPECT_EQ(e.value(R"((function()
        for i = 1, 50 do
            local b = platformGUI.createBitmap(4, 4, 'rgba')
            assert(b:Editable())
            b = nil
            collectgarbage()
            if platformGUI.loadPNGString(png):Editable() then return 'editable at ' .. i end
        end
        return 'never'
    end)())"),
              "never");
}

TEST(Bitmaps, CacheGivesNilTagsAndNothingForUnknownNames)
{
    Editor e;
    // The third result tells a name cached with nil from an unknown one, which gives no results at
    // all.
    EXPECT_EQ(e.value("(function() platformGUI.addCachedBitmap('k', nil, 't') "
                      "return results(platformGUI.getCachedBitmap('k')) end)()"),
              "nil,t,true");
    EXPECT_EQ(e.value("select('#', platformGUI.getCachedBitmap('never cached'))"), "0");
    // Without a tag the name keeps its tag; with an image it gives that image.
    EXPECT_EQ(e.value("(function() platformGUI.addCachedBitmap('k', platformGUI.createBitmap(3, "
                      "1, 'rgb')) local b, t, found = platformGUI.getCachedBitmap('k') "
                      "return results(b:Width(), t, found) end)()"),
              "3,t,true");
    // The script sees \0 as a zero byte inside the name. A lookup that stopped at that byte would
    // find 'k', which is cached by now.
    EXPECT_EQ(e.value("select('#', platformGUI.getCachedBitmap('k\\0other'))"), "0");
    EXPECT_NE(
        e.run("platformGUI.addCachedBitmap('x')").find("bad argument #2 to 'addCachedBitmap'"),
        std::string::npos);
}

TEST(Bitmaps, CachedBitmapOutlivesItsValuesAndShowsInASecondEditor)
{
    // The editor is held by pointer so that it can be destroyed halfway through the test. The
    // names are particular to this test because the cache is not emptied between tests.
    auto first = std::make_unique<Editor>();
    first->setString("translucent", pngOf(translucentFixture()));
    ASSERT_EQ(first->run(R"(
        platformGUI.addCachedBitmap('shared made', opaqueAt(4, 2, {{3, 1}}), 'made')
        platformGUI.addCachedBitmap('shared loaded', platformGUI.loadPNGString(translucent))
        -- The earlier image of a name stays alive for the values that still hold it.
        early = platformGUI.createBitmap(2, 2, 'rgb')
        platformGUI.addCachedBitmap('shared replaced', early)
        platformGUI.addCachedBitmap('shared replaced', nil)
        collectgarbage() collectgarbage())"),
              "");
    // This handle holds its own reference to the pixels, so it remains usable after the script
    // state is gone.
    const juce::Image early = first->image("early");
    // From here on, only the cache can keep the two shared images alive for the next editor.
    first.reset();
    EXPECT_EQ(early.getWidth(), 2);

    Editor second;
    ASSERT_EQ(second.run("made, tag = platformGUI.getCachedBitmap('shared made') "
                         "loaded = platformGUI.getCachedBitmap('shared loaded') "
                         "collectgarbage()"),
              "");
    // Editability is kept with the cached image: the created one is still editable in another
    // editor and the loaded one still is not.
    EXPECT_EQ(second.value("results(made:Width(), made:Height(), tag, made:Editable(), "
                           "loaded:Editable())"),
              "4,2,made,true,false");
    EXPECT_EQ(second.image("made").getPixelAt(3, 1).getARGB(), 0xffff0000u);
    // Both editors see one image: what the second clears, a third finds cleared.
    ASSERT_EQ(second.run("made:Clear()"), "");
    // The second editor is still open, so this one has to see the shared pixels as they are now,
    // not a copy made when they were cached.
    Editor third;
    ASSERT_EQ(third.run("again = platformGUI.getCachedBitmap('shared made')"), "");
    EXPECT_EQ(third.image("again").getPixelAt(3, 1).getARGB(), 0u);
    EXPECT_EQ(third.value("results(again:Editable())"), "true");
}

TEST(Bitmaps, FunctionsThatNeedTheComponentRaiseWithoutOne)
{
    const TempFolder scratch; // its files go with it, whatever the test asserts
    // A plain Lua state gets the functions and value types registered but no component, which no
    // Editor would allow.
    lua_State *L = luaL_newstate();
    luaL_openlibs(L);
    qel::registerPlatformGUI(L);
    qel::registerScriptValueTypes(L);
    // The bitmap is pushed from C++ because the script's own createBitmap raises here.
    // lua_setglobal then takes it off the stack.
    qel::pushBitmap(L, juce::Image(juce::Image::ARGB, 1, 1, true));
    lua_setglobal(L, "b");
    const std::string path = scratch.file("without.png");
    // Each of these must fail for want of a component, whatever its other arguments. No file x.png
    // is made for the test, yet the error has to be about the GUI and not about the file.
    const char *const needy[] = {
        "platformGUI.createBitmap(1, 1, 'rgba')",
        "platformGUI.loadPNGString('')",
        "platformGUI.loadPNGFile('x.png')",
        "platformGUI.cropBitmap(b)",
        "platformGUI.addCachedBitmap('n', b)",
        "platformGUI.getCachedBitmap('n')",
        "platformGUI.renderGCOnBitmap({n = 0}, b)",
        "b:Editable()",
        "b:Clone()",
        "b:Clear()",
    };
    for (const char *chunk : needy)
    {
        // luaL_dostring gives nonzero on an error and leaves the message on top of the stack,
        // where the next check reads it.
        ASSERT_NE(luaL_dostring(L, chunk), 0) << chunk;
        EXPECT_NE(std::string(lua_tostring(L, -1)).find("No GUI is associated to this Lua state."),
                  std::string::npos)
            << chunk;
        // Dropping the message starts each chunk with an empty stack, so an old text cannot be
        // taken for a new one.
        lua_settop(L, 0);
    }
    // Saving, Width and PixelFormat need only the image itself, so they work in this state. The
    // assert turns a false result into an error, which makes the return value nonzero.
    EXPECT_EQ(luaL_dostring(L, ("assert(platformGUI.savePNGFile(b, '" + path +
                                "') and b:Width() == 1 and b:PixelFormat() == 'rgba')")
                                   .c_str()),
              0)
        << lua_tostring(L, -1);
    lua_close(L);
}
} // namespace
