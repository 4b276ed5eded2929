/*
 * Tests the module made by create_reverberator from outside, through its control messages, its
 * state text and its audio outputs. One test runs a plain model of the whole delay network beside
 * the module and compares the two frame by frame; the others look for single features, such as the
 * frame of the first echo, an exact copy of the input or the peak of a tail. A rig feeds the
 * module in blocks and appends what comes out. Controls and sound carry over between runs on the
 * same rig, so the order of the cases matters wherever a table shares one rig.
 */
#include "modules/effects/creators.h"
#include "platform/page_prefault.h"
#include "tests/modules/control/control_bench.h"
#include "tests/support/ResidentPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <math.h>
#include <sstream>
#include <string.h>
#include <string>
#include <vector>

namespace
{
// Control ids as used by bench.set and bench.get. ON is the inverse of the "bypass" line in the
// state text: "bypass 1" reads back as ON 0.
enum
{
    SIZE = 1,
    DECAY = 2,
    CUTOFF = 4,
    MIX = 6,
    ON = 7,
    SIZE_RATIO = 11
};

// A reverberator with its outputs recorded over time, fed in blocks of at most 512 frames.
struct ReverbRig
{
    ModuleBench bench;
    std::vector<float> left, right;

    explicit ReverbRig(const char *text = "44100 1024 r") : bench(create_reverberator(text)) {}

    // The inputs at frame t of this run.
    template <typename Inputs>
    void render(int n, Inputs in, int block = 512)
    {
        // The last block is shorter when n is no multiple of block: 1000 frames go in as 512 and
        // 488. Frame numbers start at 0 in each call, while the module's own state runs on from
        // the call before.
        for (int done = 0; done < n; done += block)
        {
            const int k = std::min(block, n - done);
            for (int i = 0; i < k; ++i)
            {
                const std::array<float, 2> v = in(done + i);
                bench.in[0][(size_t)i] = v[0];
                bench.in[1][(size_t)i] = v[1];
            }
            bench.process(k);
            // Recordings grow until clear() is called, so an index into them is a frame of the
            // latest run only after a clear or on a new rig.
            left.insert(left.end(), bench.out[0].begin(), bench.out[0].begin() + k);
            right.insert(right.end(), bench.out[1].begin(), bench.out[1].begin() + k);
        }
    }
    void silence(int n)
    {
        render(n, [](int) { return std::array<float, 2>{0.0f, 0.0f}; });
    }
    // A unit impulse on the left input at the start of the run.
    void impulse(int n)
    {
        render(n, [](int t) { return std::array<float, 2>{t == 0 ? 1.0f : 0.0f, 0.0f}; });
    }
    void clear()
    {
        left.clear();
        right.clear();
    }
    void load(const std::string &lines)
    {
        // The closing brace ends the module's block in the state text; save() returns the lines
        // without one.
        std::istringstream in(lines + "\n}\n");
        bench.m->load_state(bench.m, in);
    }
    std::string save()
    {
        std::ostringstream out;
        bench.m->save_state(bench.m, out, "");
        return out.str();
    }
    // Drops the status in `first`, so it suits only ids known to be answered.
    int get(int id) { return bench.get(id).second.value.i; }
};

// The first frame after the start at which the left output is more than a denormal guard.
int first_echo(const std::vector<float> &left)
{
    // Frame 0 is skipped because the dry share of the impulse comes out there with no delay. The
    // threshold lies far above the 1e-22 bias that the network carries.
    for (size_t i = 1; i < left.size(); ++i)
        if (fabsf(left[i]) > 1e-12f)
            return (int)i;
    return -1;
}

bool all_finite(const std::vector<float> &v)
{
    return std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); });
}

// Largest magnitude from sample `from` on; a NaN counts as infinite.
float peak(const std::vector<float> &v, size_t from)
{
    float p = 0.0f;
    // std::max would drop a NaN, as comparisons with one are false. Turned into infinity it stays
    // to the end, so an upper limit on the peak fails. A start beyond the recording gives 0.
    for (size_t i = from; i < v.size(); ++i)
        p = std::isnan(v[i]) ? INFINITY : std::max(p, fabsf(v[i]));
    return p;
}

// The delay network at rest with the default controls, worked out here from the lengths it must
// have: pre-delay A and B, then each line's length and its allpass's.
struct ReferenceReverb
{
    // The pre-delay taps a and b count stereo frames; p is the length of each line and q the part
    // of it that its allpass spans, both in samples.
    int a, b, p[4], q[4];
    float g[4], c[4], d[4], dc, xd = -0.4f, dry, wet;
    // Left and right samples alternate, so 65,536 floats hold 32,768 frames.
    std::vector<float> pre = std::vector<float>(65536, 0.0f);
    std::vector<float> line[4];
    int w, ra, rb = 0, out = 0, lw[4], ap[4];
    float h[4] = {}, prev[4] = {}, l[4] = {};

    ReferenceReverb(float rate, const std::array<int, 10> &n) : a(n[0]), b(n[1])
    {
        for (int k = 0; k < 4; ++k)
        {
            p[k] = n[(size_t)(2 + 2 * k)];
            q[k] = n[(size_t)(3 + 2 * k)];
            line[k].assign(65536, 0.0f);
            // All lines are read at `out`, which starts at 0, so writing starts p ahead. The
            // allpass works q behind the write: for 2579 and 257 it starts at 2322.
            lw[k] = p[k];
            ap[k] = p[k] - q[k];
            // 60 dB in one second; the damping at its default ratio of 0.25.
            g[k] = (float)pow(10.0, -3.0 * p[k] / (double)rate);
            // High frequencies die away in a quarter of the time, so their gain per pass is g^4,
            // which is g times this e = g^3. For p = 2579 at 44,100 Hz, g is 0.668 and e is 0.298.
            const float e = powf(g[k], 3.0f);
            const float qq = ((1.0f - e) / (1.0f + e) - 1.0f) * (44100.0f / rate);
            // With these two the low-pass has gain c / (1 + d) = g at 0 Hz whatever the rate
            // factor is. At 44,100 Hz its gain at the top of the band is g * e. For g = 0.668, c
            // is 0.306 and d is -0.541.
            c[k] = -(g[k] * qq);
            d[k] = -(qq + 1.0f);
        }
        // Indices count floats, two to a frame. With a = 1327 and b = 1867, w starts at 3734 and
        // ra at 1080, which is 2654 floats or 1327 frames behind; rb starts at 0, 1867 frames
        // behind.
        w = 2 * b;
        ra = 2 * (b - a);
        dc = 1.0f / (50.0f * 6.2f / rate + 1.0f);
        dry = cosf(0.7853982f);
        wet = 0.25f * sinf(0.7853982f);
    }

    std::array<float, 2> step(float xl, float xr)
    {
        pre[(size_t)w] = xl;
        pre[(size_t)w + 1] = xr;
        const float al = pre[(size_t)ra], ar = pre[(size_t)ra + 1];
        const float bl = pre[(size_t)rb], br = pre[(size_t)rb + 1];
        // Each line gets its neighbour's output less half the sum of all four, a mix that keeps
        // the energy: outputs 1, 0, 0, 0 come back as -0.5, -0.5, -0.5, 0.5. The loss therefore
        // comes from the filters alone. The l values here are still those of the frame before.
        const float s = xl + xr, m = (l[0] + l[1] + l[2] + l[3]) * 0.5f;
        const float feed[4] = {l[1] + s + al, l[2] + s, l[3] + s + bl, l[0] + s};
        const float side[4] = {0.0f, ar, 0.0f, br};
        for (int k = 0; k < 4; ++k)
        {
            const float z = line[k][(size_t)ap[k]];
            // The tiny constant keeps the recursion out of denormal numbers when the input is
            // silent.
            const float u = 1e-22f + feed[k] + xd * z - m - side[k];
            line[k][(size_t)lw[k]] = u;
            // Overwriting the sample q behind makes an allpass inside the line, with no buffer of
            // its own. Part of the input, -xd times u, thus leaves the line after only p - q
            // samples, ahead of the full length.
            line[k][(size_t)ap[k]] = z - xd * u;
        }
        for (int k = 0; k < 4; ++k)
        {
            const float y = line[k][(size_t)out];
            // A one-pole high-pass at about 50 Hz that keeps a constant offset from going round
            // the loop. It needs the line's previous output, so prev is updated only after this.
            h[k] = (h[k] + y - prev[k]) * dc;
            prev[k] = y;
            l[k] = c[k] * h[k] - d[k] * l[k];
            // The ring sizes are powers of two, so the mask wraps each index. Pre-delay indices
            // move by 2 and stay even, which keeps index + 1 inside the buffer.
            lw[k] = (lw[k] + 1) & 65535;
            ap[k] = (ap[k] + 1) & 65535;
        }
        out = (out + 1) & 65535;
        w = (w + 2) & 65535;
        ra = (ra + 2) & 65535;
        rb = (rb + 2) & 65535;
        // The l values are now those of this frame, unlike the ones fed back above.
        return {xl * dry + (0.2f * bl + al + l[0] + l[2] - l[1] - l[3]) * 0.88f * wet,
                xr * dry + (0.2f * ar + br + l[0] + l[1] - l[2] - l[3]) * wet};
    }
};
} // namespace

TEST(Reverberator, ImpulseResponseIsThatOfItsPrimeLengthsAtEachRate)
{
    struct Case
    {
        const char *text;
        float rate;
        std::array<int, 10> lengths;
    } cases[] = {
        {"44100 1024 r", 44100.0f, {1327, 1867, 2579, 257, 3061, 337, 3643, 631, 4337, 883}},
        {"48000 1024 r", 48000.0f, {1439, 2029, 2803, 277, 3331, 367, 3967, 683, 4703, 953}},
    };
    for (const Case &c : cases)
    {
        ReverbRig rig(c.text);
        ASSERT_NE(rig.bench.m, nullptr);
        ReferenceReverb reference(c.rate, c.lengths);
        auto in = [](int t) {
            return std::array<float, 2>{t == 0 ? 1.0f : 0.0f, t == 5 ? 0.5f : 0.0f};
        };
        // The right impulse comes 5 frames later at half the level, so swapped or merged channels
        // would show up as a difference.
        rig.render(14000, in);
        float worst = 0.0f;
        for (int t = 0; t < 14000; ++t)
        {
            const std::array<float, 2> want = reference.step(in(t)[0], in(t)[1]);
            worst = std::max(worst, fabsf(rig.left[(size_t)t] - want[0]));
            worst = std::max(worst, fabsf(rig.right[(size_t)t] - want[1]));
        }
        EXPECT_LT(worst, 1e-6f) << c.rate;
        EXPECT_GT(peak(rig.right, 9000), 1e-4f) << "the tail is still there";
    }
}

TEST(Reverberator, FreshModuleAnswersItsControlsAndNothingElse)
{
    ReverbRig rig;
    ASSERT_NE(rig.bench.m, nullptr);
    EXPECT_STREQ(rig.bench.m->type_name, "reverberator");
    struct Case
    {
        int id, value;
    } cases[] = {{SIZE, 1}, {MIX, 64}, {ON, 1}, {SIZE_RATIO, 54}};
    for (const Case &c : cases)
    {
        const auto answer = rig.bench.get(c.id);
        EXPECT_EQ(answer.first, 0) << c.id;
        EXPECT_EQ(answer.second.kind, MESSAGE_MIDI_INT) << c.id;
        EXPECT_EQ(answer.second.value.i, c.value) << c.id;
    }
    // Some of these ids lie between or next to valid ones. The -7 below is a marker that shows
    // whether a refused request wrote to the reply.
    for (int id : {0, 8, 9, 10, 12, 2745})
    {
        t_message reply{};
        reply.value.i = -7;
        EXPECT_EQ(rig.bench.m->get_parameter(rig.bench.m, id, &reply), 1) << id;
        EXPECT_EQ(reply.value.i, -7) << id << " leaves the reply as it was";
    }
    for (const char *text : {"", "44100 1024", "fast 1024 r", "0 1024 r", "-44100 1024 r"})
        EXPECT_EQ(create_reverberator(text), nullptr) << '"' << text << '"';
}

// Each size position picks its ratio, which lays the pre-delay out again (its first tap at A).
TEST(Reverberator, SizeMessagesStepByQuartersAndActOnlyOnANewQuarter)
{
    ReverbRig rig;
    ASSERT_NE(rig.bench.m, nullptr);
    // No size position gives 64 (they give 29, 54, 90 and 127), so a size message that wrongly
    // picks a ratio anew would be seen.
    rig.bench.set(SIZE_RATIO, MESSAGE_MIDI_FLOAT, 64.5f);
    ASSERT_EQ(rig.get(SIZE_RATIO), 64);
    struct Case
    {
        float position;
        const char *size; // as saved
        int reported, ratio, tap;
    } cases[] = {
        {1.0f, "0.377953", 1, 64, -1}, // the quarter it is in already
        {5.0f, "1.38583", 3, 64, -1},  // beyond the range
        {2.0f, "0.629921", 2, 90, 1987}, {3.0f, "0.88189", 3, 127, 2647},
        {0.0f, "0.125984", 0, 29, 859},  {1.0f, "0.377953", 1, 54, 1327},
    };
    for (const Case &c : cases)
    {
        // The saved size is (32 * position + 16) / 127, the middle of a quarter: position 2 gives
        // 80 / 127 = 0.629921. Position 5 is saved as 176 / 127, but reported as 3.
        rig.bench.set(SIZE, MESSAGE_MIDI_INT, c.position);
        EXPECT_NE(rig.save().find(std::string(" size             ") + c.size + "\n"),
                  std::string::npos)
            << c.position << "\n"
            << rig.save();
        EXPECT_EQ(rig.get(SIZE), c.reported) << c.position;
        EXPECT_EQ(rig.get(SIZE_RATIO), c.ratio) << c.position;
        if (c.tap < 0)
            continue;
        rig.clear();
        // Long enough for the largest tap, 2647. The rig still had sound from the case before, so
        // the check also needs a new ratio to empty the lines; otherwise old echoes would come
        // first.
        rig.impulse(3000);
        EXPECT_EQ(first_echo(rig.left), c.tap) << c.position;
    }
}

TEST(Reverberator, CutoffMessagesAreInvertedOntoTheDampingRatio)
{
    struct Case
    {
        float control;
        const char *saved;
        int reported;
    } cases[] = {{0.0f, "0.5", 0}, {127.0f, "0.05", 127}};
    for (const Case &c : cases)
    {
        ReverbRig rig;
        rig.bench.set(CUTOFF, MESSAGE_MIDI_FLOAT, c.control);
        // The lowest control value gives the largest ratio, hence the least damping, and the
        // reported value is turned back to the control's direction.
        EXPECT_NE(rig.save().find(std::string(" cutoff           ") + c.saved + "\n"),
                  std::string::npos)
            << rig.save();
        EXPECT_EQ(rig.get(CUTOFF), c.reported) << c.control;
    }
}

TEST(Reverberator, OffFadesTheWetSignalOutThenCopiesAndOnStartsFromEmptyLines)
{
    ReverbRig rig;
    auto music = [](int t) {
        return std::array<float, 2>{0.5f * sinf(0.01f * (float)t), 0.3f * sinf(0.017f * (float)t)};
    };
    rig.render(8192, music);
    rig.bench.set(ON, MESSAGE_MIDI_INT, 0.0f);
    EXPECT_EQ(rig.get(ON), 0);
    rig.clear();
    rig.render(6144, music);
    // The fade takes 4410 frames: the block it ends in is still rendered, later ones are copies.
    for (int block = 0; block < 12; ++block)
    {
        // One differing sample makes the block count as rendered. Frame 4410 lies in block 8 (4096
        // to 4607), so block 9 is the first exact copy.
        bool copied = true;
        for (int i = block * 512; i < (block + 1) * 512; ++i)
            copied =
                copied && rig.left[(size_t)i] == music(i)[0] && rig.right[(size_t)i] == music(i)[1];
        EXPECT_EQ(copied, block >= 9) << block;
    }

    rig.bench.set(ON, MESSAGE_MIDI_INT, 1.0f);
    EXPECT_EQ(rig.get(ON), 1);
    rig.clear();
    rig.silence(1024);
    // The limit is not 0 because the lines still carry the tiny bias against denormal numbers.
    EXPECT_LT(peak(rig.left, 0), 1e-18f) << "the tail went with the lines";
    EXPECT_LT(peak(rig.right, 0), 1e-18f);
}

// The rings go round in a second and a half, so the first block a reverb renders asks for all of
// its memory (1.25 MB) to be brought in, which a serve does without changing a sample; switched
// off from the start, it asks for nothing as it fades out.
TEST(Reverberator, ItsFirstRenderedBlockHasItsWholeMemoryBroughtInUnchanged)
{
    auto music = [](int t) {
        return std::array<float, 2>{0.5f * sinf(0.01f * (float)t), 0.3f * sinf(0.017f * (float)t)};
    };
    // All three rigs exist before the first measurement, so the memory taken by creating them is
    // not counted.
    ReverbRig served, unserved, off;
    off.bench.set(ON, MESSAGE_MIDI_INT, 0.0f);
    long before = residentAnonymousBytes();
    // 4096 frames end before the 4410-frame fade does, so this module is still rendering
    // throughout.
    off.render(4096, music);
    page_prefault_serve();
    EXPECT_LT(residentAnonymousBytes() - before, 256 * 1024) << "off, it asks for nothing";
    before = residentAnonymousBytes();
    served.render(512, music);
    page_prefault_serve();
    // Five buffers of 65,536 floats make 1,310,720 bytes; the limit of 1,228,800 leaves some room
    // for pages already resident.
    EXPECT_GT(residentAnonymousBytes() - before, 1200 * 1024) << "the pre-delay and four lines";
    unserved.render(512, music);
    served.render(44100, music);
    unserved.render(44100, music);
    ASSERT_EQ(served.left.size(), unserved.left.size());
    // Compares bits, 4 bytes to a float, so even a change of sign on a zero would count.
    EXPECT_EQ(memcmp(served.left.data(), unserved.left.data(), served.left.size() * 4), 0);
    EXPECT_EQ(memcmp(served.right.data(), unserved.right.data(), served.right.size() * 4), 0);
}

// Below 44.1 kHz the damping's rate factor would turn the low-pass into a treble lift that makes
// long, bright settings grow without bound.
TEST(Reverberator, SilenceAfterSoundDecaysToSilenceAtEveryRate)
{
    struct Case
    {
        const char *text;
        bool longest; // decay 4.2 s, least damping, largest size
        int seconds;
    } cases[] = {{"44100 1024 r", false, 10},
                 {"44100 1024 r", true, 60},
                 {"32000 1024 r", true, 60},
                 {"22050 1024 r", true, 60}};
    for (const Case &c : cases)
    {
        ReverbRig rig(c.text);
        const int rate = atoi(c.text);
        if (c.longest)
        {
            rig.bench.set(DECAY, MESSAGE_MIDI_INT, 127.0f);
            rig.bench.set(CUTOFF, MESSAGE_MIDI_INT, 0.0f);
            rig.bench.set(SIZE, MESSAGE_MIDI_INT, 3.0f);
        }
        rig.render(rate / 10,
                   [](int t) {
                       return std::array<float, 2>{sinf(0.3f * (float)t), cosf(0.7f * (float)t)};
                   });
        EXPECT_GT(peak(rig.left, 0), 0.1f);
        rig.clear();
        rig.silence(rate * c.seconds);
        // The recording was cleared before the silence, so this index counts from its start. At
        // 4.2 s for 60 dB, 59 seconds allow a fall of over 800 dB, far below the limit.
        const size_t lastSecond = (size_t)(rate * (c.seconds - 1));
        EXPECT_LT(peak(rig.left, lastSecond), 1e-9f) << c.text << " " << c.longest;
        EXPECT_LT(peak(rig.right, lastSecond), 1e-9f) << c.text << " " << c.longest;
    }
}

// The first echo: pre-delay A at ratio 2 and 1.5; at 0.25 the fourth line's allpass, 1069 - 883.
TEST(Reverberator, SizeRatioFromStateTextIsHeldToTheRangeTheLinesAreLaidOutFor)
{
    struct Case
    {
        const char *ratio, *saved;
        int reported, tap;
    } cases[] = {{"50", "2", 127, 2647}, {"-3", "0.25", 0, 186}, {"1.5", "1.5", 90, 1987}};
    for (const Case &c : cases)
    {
        ReverbRig rig;
        rig.load(std::string("size_ratio ") + c.ratio);
        EXPECT_NE(rig.save().find(std::string(" size_ratio       ") + c.saved + "\n"),
                  std::string::npos)
            << rig.save();
        // The ratio is reported as (ratio - 0.25) / 1.75 * 127, cut to a whole number: 1.5 gives
        // 90.7 and reads 90.
        EXPECT_EQ(rig.get(SIZE_RATIO), c.reported) << c.ratio;
        rig.impulse(20000);
        EXPECT_EQ(first_echo(rig.left), c.tap) << c.ratio;
        EXPECT_TRUE(all_finite(rig.left)) << c.ratio;
    }
}

// At 1 MHz and the largest size the long delays would need more than the lines hold: each is
// held to its line, so the pre-delay's first tap comes at the largest prime below 32,768 frames.
TEST(Reverberator, AtHighRatesEveryDelayIsHeldToItsLine)
{
    ReverbRig rig("1000000 1024 r");
    ASSERT_NE(rig.bench.m, nullptr);
    rig.bench.set(SIZE, MESSAGE_MIDI_INT, 3.0f);
    ASSERT_EQ(rig.get(SIZE_RATIO), 127);
    rig.impulse(140000);
    EXPECT_EQ(first_echo(rig.left), 32749);
    EXPECT_TRUE(all_finite(rig.left));
    EXPECT_TRUE(all_finite(rig.right));
    // The pre-delay's 32,749 frames and at most 65,536 in a line are over before frame 100,000, so
    // what is heard from there on has gone round again in a line or its allpass.
    EXPECT_GT(peak(rig.right, 100000), 1e-6f) << "the lines feed back";
}

TEST(Reverberator, StateTextHoldsEightLinesAndALoadPostsSevenControls)
{
    ReverbRig rig;
    EXPECT_EQ(rig.save(), " decay            1\n"
                          " cutoff           0.25\n"
                          " diffusion        -0.4\n"
                          " size             0.377953\n"
                          " size_ratio       1\n"
                          " low_freq_cutoff  50\n"
                          " mix              0.785398\n"
                          " bypass           0\n");
    RecordingListener listener;
    attach_listener(rig.bench.m, &listener);
    struct Case
    {
        const char *lines;
        int on; // reported after the load
    } cases[] = {
        {"bypass 1", 0},
        {"colour 3", 0}, // unknown names leave the switch as it was
        {"decay 2", 1},  // a block without "bypass" switches on
        {"bypass 1\nmix 0.5", 0},
    };
    // One rig serves all cases: "colour 3" finds the switch off from the case before, and "decay
    // 2" has to turn it on again.
    for (const Case &c : cases)
    {
        listener.messages.clear();
        rig.load(c.lines);
        // The posts follow the order of the saved lines, and the size ratio, id 11, is not among
        // them.
        EXPECT_EQ(listener.ids(), (std::vector<int>{2, 4, 5, 1, 3, 6, 7})) << c.lines;
        EXPECT_EQ(rig.get(ON), c.on) << c.lines;
    }
    // By now decay, mix and bypass differ from their defaults, so a fresh module matches only if
    // the load really restores them.
    const std::string saved = rig.save();
    ReverbRig copy;
    std::istringstream in(saved + "}\n");
    copy.bench.m->load_state(copy.bench.m, in);
    EXPECT_EQ(copy.save(), saved);
}

TEST(Reverberator, RackPresetsLoadAndSaveBack)
{
    const char *presets[] = {
        "decay 1.60371\ncutoff 0.187834\ndiffusion -0.390787\nsize 0.377953\nsize_ratio 1\n"
        "low_freq_cutoff 61.0036\nmix 0.346317\nbypass 0",
        "decay 1.75926\ncutoff 0.17789\ndiffusion -0.512835\nsize 0.629921\nsize_ratio 1.5\n"
        "low_freq_cutoff 69.2457\nmix 0.346317\nbypass 0",
        "decay 2.7948\ncutoff 0.135532\ndiffusion -0.493307\nsize 0.88189\nsize_ratio 2\n"
        "low_freq_cutoff 74.7162\nmix 0.346317\nbypass 0",
    };
    for (const char *preset : presets)
    {
        ReverbRig rig;
        rig.load(preset);
        const std::string saved = rig.save();
        std::istringstream lines(preset);
        for (std::string line; std::getline(lines, line);)
        {
            const std::string name = line.substr(0, line.find(' '));
            const std::string value = line.substr(line.find(' ') + 1);
            std::string field = " " + name;
            // Names are padded to a column of 18 characters, counting the leading space, and the
            // value follows at once.
            field.resize(18, ' ');
            EXPECT_NE(saved.find(field + value + "\n"), std::string::npos) << line << "\n" << saved;
        }
        // The mix is an angle up to pi / 2: 0.346317 / 1.570796 * 127 = 28.0.
        EXPECT_EQ(rig.get(MIX), 28);
    }
}
