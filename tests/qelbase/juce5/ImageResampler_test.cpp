// The streaming resampler on small channels, checked against values worked out by hand.
#include "qelbase/juce5/ImageResampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
using qel::ImageResampler;
using Image = std::vector<std::vector<float>>; // rows

struct Geometry
{
    int sourceWidth, sourceHeight, width, height;
};

// Puts every row in, taking destination rows out as soon as they come.
Image resample(ImageResampler &r, const Image &source, int width)
{
    Image out;
    for (const std::vector<float> &row : source)
    {
        EXPECT_TRUE(r.putLine(row.data()));
        while (const float *line = r.getLine())
            out.emplace_back(line, line + width);
    }
    return out;
}

Image run(const Geometry &g, const Image &source, const char *filter,
          ImageResampler::BoundaryOperation boundary = ImageResampler::boundaryClamp,
          float low = 0.0f, float high = 0.0f)
{
    ImageResampler r(g.sourceWidth, g.sourceHeight, g.width, g.height, boundary, low, high, filter);
    EXPECT_EQ(r.status(), ImageResampler::statusOkay);
    const Image out = resample(r, source, g.width);
    EXPECT_EQ(r.getLine(), nullptr);
    return out;
}

Image filled(int width, int height, float (*value)(int x, int y))
{
    Image image((size_t)height, std::vector<float>((size_t)width));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image[(size_t)y][(size_t)x] = value(x, y);
    return image;
}

TEST(ImageResampler, EveryFilterKeepsAConstantImageConstant)
{
    const Geometry geometries[] = {{7, 5, 3, 9}, {8, 8, 8, 8}, {5, 3, 13, 2}, {40, 2, 3, 17}};
    ASSERT_EQ(ImageResampler::filterCount(), 16);
    for (int f = 0; f < ImageResampler::filterCount(); ++f)
        for (const Geometry &g : geometries)
        {
            const Image out =
                run(g, filled(g.sourceWidth, g.sourceHeight, [](int, int) { return 0.625f; }),
                    ImageResampler::filterName(f));
            ASSERT_EQ(out.size(), (size_t)g.height) << ImageResampler::filterName(f);
            for (const std::vector<float> &row : out)
                for (float v : row)
                    ASSERT_NEAR(v, 0.625f, 1e-6f) << ImageResampler::filterName(f);
        }
    EXPECT_EQ(ImageResampler::filterName(16), nullptr);
    EXPECT_EQ(ImageResampler::filterName(-1), nullptr);
}

TEST(ImageResampler, BoxAtOneToOneReproducesTheSourceExactly)
{
    const Image source = filled(6, 4, [](int x, int y) { return 0.1f * x - 0.37f * y * y; });
    EXPECT_EQ(run({6, 4, 6, 4}, source, "box"), source);
}

TEST(ImageResampler, OnePixelUpsampledToFourGivesFourCopies)
{
    const Image out =
        run({1, 1, 4, 4}, {{0.3f}}, nullptr, ImageResampler::boundaryClamp, 0.0f, 1.0f);
    ASSERT_EQ(out.size(), 4u);
    for (const std::vector<float> &row : out)
    {
        ASSERT_EQ(row.size(), 4u);
        for (float v : row)
            EXPECT_FLOAT_EQ(v, 0.3f);
    }
}

// Tent weights upsampling by 2: the first destination pixel takes 3/4 of pixel 0 and 1/4 of
// pixel -1, which each boundary operation maps elsewhere.
TEST(ImageResampler, BoundaryOperationsMapPixelsBeyondTheEdges)
{
    const struct
    {
        ImageResampler::BoundaryOperation boundary;
        std::vector<float> expected;
    } cases[] = {
        {ImageResampler::boundaryClamp, {0.0f, 0.25f, 0.75f, 1.25f, 1.75f, 2.0f}},
        {ImageResampler::boundaryReflect, {0.25f, 0.25f, 0.75f, 1.25f, 1.75f, 2.0f}},
        {ImageResampler::boundaryWrap, {0.5f, 0.25f, 0.75f, 1.25f, 1.75f, 1.5f}},
    };
    for (const auto &c : cases)
    {
        const Image out = run({3, 1, 6, 1}, {{0.0f, 1.0f, 2.0f}}, "tent", c.boundary);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0], c.expected) << c.boundary;
    }
}

TEST(ImageResampler, SampleRangeClampsOnlyWhenLowIsBelowHigh)
{
    const Image source = {{0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f}};
    // Lanczos overshoots beside an edge.
    const Image free = run({6, 1, 13, 1}, source, "lanczos3");
    const Image clamped =
        run({6, 1, 13, 1}, source, "lanczos3", ImageResampler::boundaryClamp, 0.0f, 1.0f);
    float lowest = 0, highest = 0;
    for (size_t x = 0; x < free[0].size(); ++x)
    {
        lowest = std::min(lowest, free[0][x]);
        highest = std::max(highest, free[0][x]);
        EXPECT_EQ(clamped[0][x], std::min(1.0f, std::max(0.0f, free[0][x])));
    }
    EXPECT_LT(lowest, 0.0f);
    EXPECT_GT(highest, 1.0f);
}

// A separable filter turns the outer product of two vectors into the outer product of the two
// resampled vectors, whichever axis it filters first.
TEST(ImageResampler, BothAxisOrdersFilterSeparably)
{
    const Geometry geometries[] = {{9, 3, 4, 11}, {3, 9, 11, 4}};
    bool delayed[2] = {};
    for (int k = 0; k < 2; ++k)
    {
        const Geometry g = geometries[k];
        auto column = [](int i) { return 0.2f + 0.05f * (float)((i * 7) % 5); };
        auto row = [](int i) { return 0.9f - 0.1f * (float)((i * 3) % 4); };
        Image source((size_t)g.sourceHeight, std::vector<float>((size_t)g.sourceWidth));
        std::vector<float> rowVector, columnVector;
        for (int x = 0; x < g.sourceWidth; ++x)
            rowVector.push_back(row(x));
        for (int y = 0; y < g.sourceHeight; ++y)
        {
            columnVector.push_back(column(y));
            for (int x = 0; x < g.sourceWidth; ++x)
                source[(size_t)y][(size_t)x] = column(y) * row(x);
        }
        const Image across = run({g.sourceWidth, 1, g.width, 1}, {rowVector}, "mitchell");
        Image columnImage;
        for (float v : columnVector)
            columnImage.push_back({v});
        const Image down = run({1, g.sourceHeight, 1, g.height}, columnImage, "mitchell");

        ImageResampler r(g.sourceWidth, g.sourceHeight, g.width, g.height,
                         ImageResampler::boundaryClamp, 0.0f, 0.0f, "mitchell");
        delayed[k] = r.delaysX();
        const Image out = resample(r, source, g.width);
        ASSERT_EQ(out.size(), (size_t)g.height);
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                EXPECT_NEAR(out[(size_t)y][(size_t)x], down[(size_t)y][0] * across[0][(size_t)x],
                            1e-5f)
                    << k << ' ' << x << ' ' << y;
    }
    EXPECT_NE(delayed[0], delayed[1]);
}

TEST(ImageResampler, ChannelsSharingTheFirstChannelsListsResampleAlike)
{
    const Image source = filled(7, 6, [](int x, int y) { return (float)((x * 5 + y * 3) % 7); });
    ImageResampler first(7, 6, 3, 10, ImageResampler::boundaryReflect, 0.0f, 0.0f, "kaiser");
    ImageResampler::ContributorList *x = nullptr, *y = nullptr;
    first.contributorLists(x, y);
    ASSERT_NE(x, nullptr);
    ImageResampler second(7, 6, 3, 10, ImageResampler::boundaryReflect, 0.0f, 0.0f, "kaiser", x, y);
    const Image out = resample(first, source, 3);
    EXPECT_EQ(resample(second, source, 3), out);
    ASSERT_EQ(out.size(), 10u);
}

// With the source rows moved down by two, rows 0 and 1 feed no destination row.
TEST(ImageResampler, RowThatNoDestinationNeedsIsTakenAndNotStored)
{
    const Image source = filled(2, 4, [](int x, int y) { return (float)(10 * y + x); });
    ImageResampler r(2, 4, 2, 4, ImageResampler::boundaryClamp, 0.0f, 0.0f, "box", nullptr, nullptr,
                     1.0f, 1.0f, 0.0f, 2.0f);
    for (int y = 0; y < 2; ++y)
    {
        EXPECT_TRUE(r.putLine(source[(size_t)y].data()));
        EXPECT_EQ(r.rowsHeld(), 0);
        EXPECT_EQ(r.getLine(), nullptr);
    }
    Image out;
    for (int y = 2; y < 4; ++y)
    {
        EXPECT_TRUE(r.putLine(source[(size_t)y].data()));
        while (const float *line = r.getLine())
            out.emplace_back(line, line + 2);
    }
    EXPECT_EQ(out, (Image{source[2], source[3], source[3], source[3]}));
    EXPECT_EQ(r.rowsHeld(), 0);
    EXPECT_FALSE(r.putLine(source[0].data()));
    // Started again, the same rows give the same answer.
    r.restart();
    EXPECT_EQ(resample(r, source, 2), out);
}

TEST(ImageResampler, UnknownFilterAndUnusableSizesLeaveItUnusable)
{
    const struct
    {
        Geometry geometry;
        const char *filter;
        ImageResampler::Status status;
    } cases[] = {
        {{4, 4, 2, 2}, "sinc", ImageResampler::statusBadFilterName},
        {{0, 4, 2, 2}, "box", ImageResampler::statusOutOfMemory},
        {{4, 4, 2, 0}, "box", ImageResampler::statusOutOfMemory},
        {{4, 65537, 2, 2}, "box", ImageResampler::statusOutOfMemory},
        {{-3, 4, 2, 2}, "box", ImageResampler::statusOutOfMemory},
    };
    const float row[4] = {1, 2, 3, 4};
    for (const auto &c : cases)
    {
        ImageResampler r(c.geometry.sourceWidth, c.geometry.sourceHeight, c.geometry.width,
                         c.geometry.height, ImageResampler::boundaryClamp, 0.0f, 1.0f, c.filter);
        EXPECT_EQ(r.status(), c.status) << c.filter << ' ' << c.geometry.sourceWidth;
        EXPECT_FALSE(r.putLine(row));
        EXPECT_EQ(r.getLine(), nullptr);
        r.restart();
        EXPECT_EQ(r.status(), c.status);
    }
    // 65536 rows still fit the 16-bit indices.
    ImageResampler largest(1, 65536, 1, 2, ImageResampler::boundaryClamp, 0.0f, 1.0f, "box");
    EXPECT_EQ(largest.status(), ImageResampler::statusOkay);
}

// One destination row made of every one of 16,385 source rows: the 16,385th row finds no slot.
TEST(ImageResampler, RowsPutInFasterThanTakenOutFillTheSlotsThenStatusThree)
{
    const int rows = ImageResampler::scanBufferSlots + 1;
    ImageResampler r(1, rows, 1, 1, ImageResampler::boundaryClamp, 0.0f, 1.0f, "box");
    ASSERT_EQ(r.status(), ImageResampler::statusOkay);
    const float value = 0.5f;
    for (int y = 0; y < ImageResampler::scanBufferSlots; ++y)
        ASSERT_TRUE(r.putLine(&value)) << y;
    EXPECT_EQ(r.rowsHeld(), ImageResampler::scanBufferSlots);
    EXPECT_EQ(r.getLine(), nullptr);
    EXPECT_FALSE(r.putLine(&value));
    EXPECT_EQ(r.status(), ImageResampler::statusScanBufferFull);
    EXPECT_FALSE(r.putLine(&value));
}
} // namespace
