/*
 * Converts between PNG data and JUCE images through libpng. Decoding has libpng turn each colour
 * type into rows of 8-bit red, green, blue and alpha, which decodePNG then packs into JUCE's pixel
 * formats; encoding undoes JUCE's premultiplication and writes row by row. An error in a libpng
 * callback or in libpng itself jumps to the setjmp of readHeader, readRows or writeAll, which
 * answers false. Buffers and images therefore live in decodePNG and encodePNG, whose frames no
 * jump skips, and these free the libpng structs on success and failure alike.
 */
#include "qelbase/juce5/PNGCodec.h"

#include "qelbase/juce5/BitmapLimits.h"

#include <png.h>
#include <setjmp.h>
#include <string.h>
#include <vector>

namespace qel
{
namespace
{
// libpng's errors leave through the jump buffer of the call that set it; warnings are dropped.
void onError(png_structp png, png_const_charp)
{
    // libpng requires that its error handler does not return. The jump lands in the latest setjmp,
    // whose function must still be running, so each function that makes failing calls sets its
    // own.
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// position never exceeds size: it starts at 0 and readBytes moves it only after checking what is
// left.
struct MemoryReader
{
    const unsigned char *data;
    size_t size, position;
};

void readBytes(png_structp png, png_bytep out, png_size_t length)
{
    auto *reader = static_cast<MemoryReader *>(png_get_io_ptr(png));
    // Comparing with the remainder avoids a sum that could overflow. With size 100 and position
    // 90, a request for 12 bytes fails because 10 are left.
    if (length > reader->size - reader->position)
        png_error(png, "truncated");
    memcpy(out, reader->data + reader->position, length);
    reader->position += length;
}

void writeBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto *out = static_cast<juce::OutputStream *>(png_get_io_ptr(png));
    // A stream that refuses the bytes becomes a libpng error, so writeAll answers false instead of
    // going on.
    if (!out->write(data, length))
        png_error(png, "write failed");
}

// Passed although it does nothing: with a null flush function libpng may use its default, which
// treats the I/O pointer as a FILE.
void flushNothing(png_structp) {}

struct Header
{
    png_uint_32 width = 0, height = 0;
    bool alpha = false;
};

// The functions that set a jump buffer hold nothing with a destructor.
bool readHeader(png_structp png, png_infop info, MemoryReader *reader, Header *header)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_set_read_fn(png, reader, readBytes);
    png_read_info(png, info);
    int depth = 0, colourType = 0;
    png_get_IHDR(png, info, &header->width, &header->height, &depth, &colourType, nullptr, nullptr,
                 nullptr);
    // A tRNS chunk counts as transparency too: a palette image with one has no alpha bit in its
    // colour type but still decodes to ARGB.
    header->alpha =
        (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // The steps up to png_set_add_alpha bring each kind of image to four 8-bit channels. A 1-bit
    // grey image, for example, is expanded to 8 bits, its grey copied to three channels and an
    // alpha of 255 added.
    if (depth == 16)
        png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (depth < 8)
        png_set_expand(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Must follow the transformations: only then does png_get_rowbytes describe the converted
    // rows.
    png_read_update_info(png, info);
    // decodePNG allocates width * 4 bytes a row, so any other layout has to be refused before rows
    // are read: a width of 10 must give 40.
    return png_get_rowbytes(png, info) == (size_t)header->width * 4;
}

bool readRows(png_structp png, png_infop info, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_read_image(png, rows);
    // Also reads what follows the pixels, so data that breaks off after the last row still fails.
    png_read_end(png, info);
    return true;
}

bool writeAll(png_structp png, png_infop info, const juce::Image *image,
              const juce::Image::BitmapData *pixels, png_bytep row, juce::OutputStream *out)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    const int width = image->getWidth(), height = image->getHeight();
    // True for ARGB and one-channel images, which matches the loop below: three bytes a pixel for
    // RGB, four for the others.
    const bool alpha = image->hasAlphaChannel();
    png_set_write_fn(png, out, writeBytes, flushNothing);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
    {
        png_bytep to = row;
        for (int x = 0; x < width; ++x)
        {
            const juce::uint8 *from = pixels->getPixelPointer(x, y);
            if (image->getFormat() == juce::Image::RGB)
            {
                const auto *p = reinterpret_cast<const juce::PixelRGB *>(from);
                *to++ = p->getRed();
                *to++ = p->getGreen();
                *to++ = p->getBlue();
                continue;
            }
            juce::PixelARGB p;
            if (image->getFormat() == juce::Image::ARGB)
                p = *reinterpret_cast<const juce::PixelARGB *>(from);
            else
                p.set(*reinterpret_cast<const juce::PixelAlpha *>(from));
            // PNG stores colours that are not multiplied by alpha. A stored red of 64 at alpha 128
            // is written as about 127.
            p.unpremultiply();
            *to++ = p.getRed();
            *to++ = p.getGreen();
            *to++ = p.getBlue();
            *to++ = p.getAlpha();
        }
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}
} // namespace

juce::Image decodePNG(const void *data, size_t size)
{
    // The size is tested first because png_sig_cmp reads eight bytes.
    if (data == nullptr || size < 8 || png_sig_cmp(static_cast<png_const_bytep>(data), 0, 8) != 0)
        return {};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (png == nullptr)
        return {};
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return {};
    }
    MemoryReader reader{static_cast<const unsigned char *>(data), size, 0};
    Header header;
    juce::Image image;
    // The size limit is checked before anything is allocated, since the header alone decides how
    // much memory the pixels take.
    if (readHeader(png, info, &reader, &header) && header.width > 0 && header.height > 0 &&
        bitmapSizeAllowed(juce::Image::ARGB, header.width, header.height))
    {
        const size_t rowBytes = (size_t)header.width * 4;
        // Held here and not in readRows, where a jump would skip their destructors. An image of
        // 300 x 200 takes 1200 bytes a row and 240000 in all.
        std::vector<png_byte> pixels(rowBytes * header.height);
        std::vector<png_bytep> rows(header.height);
        for (size_t y = 0; y < header.height; ++y)
            rows[y] = pixels.data() + rowBytes * y;
        // The image is made only after all rows have decoded, so damaged data gives a null image
        // and not a partly filled one.
        if (readRows(png, info, rows.data()))
        {
            image =
                juce::Image(header.alpha ? juce::Image::ARGB : juce::Image::RGB, (int)header.width,
                            (int)header.height, true, juce::SoftwareImageType());
            juce::Image::BitmapData out(image, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < (int)header.height; ++y)
            {
                const png_byte *from = rows[(size_t)y];
                for (int x = 0; x < (int)header.width; ++x, from += 4)
                {
                    juce::uint8 *to = out.getPixelPointer(x, y);
                    if (header.alpha)
                    {
                        auto *p = reinterpret_cast<juce::PixelARGB *>(to);
                        p->setARGB(from[3], from[0], from[1], from[2]);
                        // JUCE's ARGB pixels hold colours already multiplied by alpha: a red of
                        // 200 at alpha 128 is kept as about 100.
                        p->premultiply();
                    }
                    else
                        reinterpret_cast<juce::PixelRGB *>(to)->setARGB(255, from[0], from[1],
                                                                        from[2]);
                }
            }
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}

bool encodePNG(const juce::Image &image, juce::OutputStream &out)
{
    if (!image.isValid() || image.getWidth() <= 0 || image.getHeight() <= 0)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    bool written = false;
    if (info != nullptr)
    {
        // Four bytes a pixel is enough for both layouts; RGB images use three quarters of it.
        std::vector<png_byte> row((size_t)image.getWidth() * 4);
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
        written = writeAll(png, info, &image, &pixels, row.data(), &out);
    }
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    // After a failure the stream may already hold the first part of the datastream; nothing is
    // taken back.
    return written;
}
} // namespace qel
