/*
 * Checks a reader that walks several channel buffers with one cursor, a pointer into channel 0.
 * The read calls take the cursor by reference and move it on, and the other channels are read at
 * the same offset from their own start. The cursor therefore has to come from currentBuffer() of
 * the same source. Sample values encode channel and frame, so an expected number shows where it
 * was read.
 */
#include "modular/FloatBufferAudioInSource.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Channel k holds 100 * k + frame, so every sample names its channel and offset.
struct Channels
{
    explicit Channels(int count, int frames = 32) : data(count, std::vector<float>(frames))
    {
        for (int k = 0; k < count; ++k)
            for (int i = 0; i < frames; ++i)
                data[k][i] = 100.0f * (float)k + (float)i;
        // The pointers are taken once the channels are in place; resizing a channel later could
        // leave its pointer dangling.
        for (auto &channel : data)
            pointers.push_back(channel.data());
    }
    std::vector<std::vector<float>> data;
    std::vector<const float *> pointers;
};
} // namespace

TEST(FloatBufferAudioInSource, ReadsCopyAtTheCursorAndAdvanceIt)
{
    Channels in(2);
    FloatBufferAudioInSource source(in.pointers.data(), 2);
    EXPECT_EQ(source.channelCapacity(), 16);
    const float *cursor = source.currentBuffer();
    ASSERT_EQ(cursor, in.pointers[0]);

    float left[4] = {}, right[4] = {};
    source.readStereo(cursor, left, right, 4);
    // Four stereo frames move the cursor by 4, not 8, since the channels lie in separate buffers.
    EXPECT_EQ(cursor, in.pointers[0] + 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(left[i], (float)i);
        EXPECT_EQ(right[i], 100.0f + (float)i);
    }
    float mono[3] = {};
    source.readMono(cursor, mono, 3);
    EXPECT_EQ(mono[0], 4.0f);
    EXPECT_EQ(mono[2], 6.0f);
    source.readMono(cursor, nullptr, 0); // nothing read, cursor kept
    EXPECT_EQ(cursor, in.pointers[0] + 7);

    float l = 0.0f, r = 0.0f, s = 0.0f;
    source.readStereoFrame(cursor, &l, &r);
    EXPECT_EQ(l, 7.0f);
    EXPECT_EQ(r, 107.0f);
    source.readSample(cursor, &s);
    EXPECT_EQ(s, 8.0f);
    // The cursor stood at 7 after the mono read, the frame and sample reads took it to 9, and 5
    // more make 14.
    source.advance(cursor, 5);
    EXPECT_EQ(cursor, in.pointers[0] + 14);
}

TEST(FloatBufferAudioInSource, MissingRightChannelReadsTheLeftOnBothSides)
{
    Channels in(1);
    const float *pair[2] = {in.pointers[0], nullptr};
    FloatBufferAudioInSource source(pair, 2);
    // Starting at frame 2, the block read takes frames 2 to 4 and leaves frame 5 for the
    // single-frame read.
    const float *cursor = source.currentBuffer() + 2;
    float left[3] = {}, right[3] = {};
    source.readStereo(cursor, left, right, 3);
    float l = 0.0f, r = -1.0f;
    source.readStereoFrame(cursor, &l, &r);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(left[i], right[i]) << i;
    EXPECT_EQ(left[0], 2.0f);
    EXPECT_EQ(l, 5.0f);
    EXPECT_EQ(r, 5.0f);
}

TEST(FloatBufferAudioInSource, ChannelAtFollowsTheCursorOffset)
{
    Channels in(16);
    FloatBufferAudioInSource source(in.pointers.data(), 20); // only 16 are kept
    const float *cursor = source.currentBuffer() + 10;
    EXPECT_EQ(source.channelAt(3, cursor), in.pointers[3] + 10);
    // 100 * 15 + 10: the last kept channel at frame 10.
    EXPECT_EQ(*source.channelAt(15, cursor), 1510.0f);
    EXPECT_EQ(source.channelAt(16, cursor), nullptr);
    EXPECT_EQ(source.channelAt(-1, cursor), nullptr);
}

TEST(FloatBufferAudioInSource, MissingChannelsReadSilence)
{
    Channels in(2);
    FloatBufferAudioInSource stereo(in.pointers.data(), 2);
    const float *cursor = stereo.currentBuffer() + 1;
    EXPECT_EQ(stereo.channelAt(2, cursor), nullptr); // not given: no pointer to read through

    FloatBufferAudioInSource empty; // no channel 0 at all
    const float *none = empty.currentBuffer();
    EXPECT_EQ(none, nullptr);
    // Starting at 1 shows that the reads write zeros and do not just leave the targets alone.
    float left[4] = {1, 1, 1, 1}, right[4] = {1, 1, 1, 1}, s = 1.0f, l = 1.0f, r = 1.0f;
    empty.readStereo(none, left, right, 4);
    empty.readMono(none, right, 4);
    empty.readStereoFrame(none, &l, &r);
    empty.readSample(none, &s);
    empty.advance(none, 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(left[i], 0.0f);
        EXPECT_EQ(right[i], 0.0f);
    }
    EXPECT_EQ(l + r + s, 0.0f);
    // A null cursor stays null through the reads and the advance by 4, so no arithmetic result
    // leaks out as a pointer.
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(empty.channelAt(0, none), nullptr);
}
