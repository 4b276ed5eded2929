// Host blocks cut into chunks of at most 512 frames, each with its own transport position.
#include "plugin/vst2/RenderChunks.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Chunk
{
    int offset;
    int frames;
    double position;
    bool operator==(const Chunk &other) const
    {
        return offset == other.offset && frames == other.frames && position == other.position;
    }
};

std::vector<Chunk> cut(int frames, HostTimeInfo *time, float rate)
{
    std::vector<Chunk> chunks;
    renderInChunks(frames, time, rate,
                   [&](int offset, int n, HostTimeInfo *t) {
                       chunks.push_back({offset, n, t != nullptr ? t->position : -1.0});
                   });
    return chunks;
}
} // namespace

TEST(RenderChunks, HostBlockOf1200FramesIs512And512And176)
{
    HostTimeInfo time;
    time.playing = 1;
    time.position = 3.0;
    time.tempo = 120.0;
    // At 48 kHz and 120 BPM a quarter note lasts 24,000 frames.
    const std::vector<Chunk> chunks = cut(1200, &time, 48000.0f);
    ASSERT_EQ(chunks.size(), 3u);
    const int offsets[] = {0, 512, 1024}, lengths[] = {512, 512, 176};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(chunks[i].offset, offsets[i]);
        EXPECT_EQ(chunks[i].frames, lengths[i]);
        EXPECT_NEAR(chunks[i].position, 3.0 + offsets[i] / 24000.0, 1e-12) << i;
    }
}

TEST(RenderChunks, ShortBlocksMissingTimeAndNoRate)
{
    HostTimeInfo time;
    EXPECT_EQ(cut(512, &time, 44100.0f), (std::vector<Chunk>{{0, 512, 0.0}}));
    EXPECT_TRUE(cut(0, &time, 44100.0f).empty());
    EXPECT_EQ(cut(600, nullptr, 44100.0f), (std::vector<Chunk>{{0, 512, -1.0}, {512, 88, -1.0}}));
    EXPECT_EQ(cut(600, &time, 0.0f), (std::vector<Chunk>{{0, 512, 0.0}, {512, 88, 0.0}}));
}
