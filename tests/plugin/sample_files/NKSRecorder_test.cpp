/*
 * Sends path and "stop" texts to the recorder, feeds it known audio and reads the AIFF back
 * through AudioSampleFile. The first test goes through LuaSynthInterface and a Lua graph; the
 * others hold the module in a ModuleBench and call it directly. A path starts a take, process
 * calls add frames, and "stop" ends the take and writes the file, so files are examined after the
 * stop. Each test has its own temporary folder, whose listing also reveals dropped takes and
 * leftover files.
 */
#include "modular/MidiEventList.h"
#include "modular/TempoInfo.h"
#include "modules/adapters/standard_module_adapter.h"
#include "plugin/graph/LuaSynthInterface.h"
#include "plugin/sample_files/AudioSampleFile.h"
#include "plugin/sample_files/NKSRecorder.h"
#include "tests/modules/control/control_bench.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <chrono>
#include <filesystem>
#include <string.h>
#include <string>
#include <thread>
#include <vector>

namespace
{

// The recorder gets no creation arguments here, so the 48000 Hz expected in the file has to come
// from setSampleRate. The name "rec" is what the first line of a text request addresses.
const char *const recorderGraph = R"(
return function(lib)
    lib.add("in", "stereo_audio_in")
    lib.add("rec", "nks_recorder")
    lib.connect("in", 1, "rec", 1)
    lib.connect("in", 2, "rec", 2)
end)";

// The size is passed explicitly, so a text with a zero byte inside arrives whole. The result is 1
// for a text the module takes and 0 for one it refuses.
int send_text(t_module *m, const std::string &text)
{
    return setup_send_data_buffer(m, text.data(), (uint32_t)text.size());
}

NKSRecorder *recorder_of(t_module *m)
{
    return standard_module_adapter::object<NKSRecorder>(m);
}

// Lists files and subfolders, but not what the subfolders hold. The order is unspecified, so sort
// the names before comparing a list of more than one.
std::vector<std::string> folder_entries(const std::string &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// Waits (up to ten seconds) until the running take has room for that many frames.
void wait_for_room(const NKSRecorder *x, int64_t frames)
{
    // Gives up silently when the time is over; the caller's check for dropped frames then shows
    // that the room was missing.
    for (int waited = 0; waited < 10000 && x->getReadyFrames() < frames; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

TEST(NKSRecorder, OneSecondAt48kIsAStereo24BitAiff)
{
    TempFolder folder;
    const std::string path = folder.file("take.aiff");
    LuaSynthInterface engine;
    lua_State *L = luaL_newstate();
    luaL_openlibs(L);
    ASSERT_EQ(luaL_loadstring(L, recorderGraph), 0);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
    // The call above left the graph function on top of the Lua stack, where the engine finds it,
    // so it is popped after the dispatch and not before.
    ASSERT_EQ(engine.dispatch(DSP_BIND_CREATION_FUNCTION, L, nullptr), 0);
    lua_pop(L, 1);
    ASSERT_EQ(engine.setSampleRate(48000.0f), 1);

    auto request = [&](const std::string &text)
    {
        uint64_t length = text.size();
        return engine.dispatch(DSP_SEND_TEXT, (void *)text.data(), &length);
    };
    // The first line names the module and the rest is the text it receives, the same text that
    // send_text passes directly in the other tests.
    EXPECT_EQ(request("rec\n" + path), 1);
    std::vector<float> left(512), right(512), outL(512), outR(512);
    float *inputs[] = {left.data(), right.data()};
    float *outputs[] = {outL.data(), outR.data()};
    MidiEventList midi;
    HostTimeInfo time;
    // 48000 is no multiple of 512: after 93 full blocks (47616 frames) a last block of 384
    // follows, so a short block is recorded too.
    for (int done = 0; done < 48000;)
    {
        const int n = 48000 - done < 512 ? 48000 - done : 512;
        for (int i = 0; i < n; ++i)
        {
            // The ramp runs on across blocks, from -0.5 at frame 0 to 0.499 at frame 999, so a
            // lost or repeated block shifts the values. The right channel is the negative, which
            // exposes swapped channels.
            left[(size_t)i] = (float)((done + i) % 1000) / 1000.0f - 0.5f;
            right[(size_t)i] = -left[(size_t)i];
        }
        engine.process(&midi, nullptr, inputs, outputs, n, 2, 2, &time);
        done += n;
    }
    EXPECT_EQ(request("rec\nstop"), 1);
    engine.release();
    lua_close(L);

    AudioSampleFile<float> take;
    ASSERT_TRUE(take.load(path));
    EXPECT_EQ(take.getFileType(), SampleFileType::Aiff);
    EXPECT_EQ(take.getNumChannels(), 2);
    EXPECT_EQ(take.getNumSamplesPerChannel(), 48000);
    EXPECT_EQ(take.getBitDepth(), 24);
    EXPECT_EQ(take.getSampleRate(), 48000u);
    // The first and last frames, both sides of the first block boundary (511 and 512) and one
    // frame well inside.
    for (int i : {0, 511, 512, 30001, 47999})
    {
        const float expected = (float)(i % 1000) / 1000.0f - 0.5f;
        // 8388608 is 2^23, full scale at 24 bits, so the tolerance is two steps of the file's
        // resolution.
        EXPECT_NEAR(take.samples[0][(size_t)i], expected, 2.0f / 8388608.0f) << i;
        EXPECT_NEAR(take.samples[1][(size_t)i], -expected, 2.0f / 8388608.0f) << i;
    }
    // An exact listing also proves that no temporary file stays beside the take.
    EXPECT_EQ(folder_entries(folder.path()), (std::vector<std::string>{"take.aiff"}));
}

TEST(NKSRecorder, MessagesStartRestartAndStopTakes)
{
    TempFolder folder;
    ModuleBench rec(create_standard_module<NKSRecorder>("44100 1024 rec"));
    ASSERT_NE(rec.m, nullptr);
    ASSERT_EQ(rec.m->num_inputs, 2);
    ASSERT_EQ(rec.m->num_outputs, 0);
    NKSRecorder *x = recorder_of(rec.m);
    EXPECT_EQ(setup_accepts(rec.m, SETUP_DATA_BUFFER), 1);
    EXPECT_EQ(setup_accepts(rec.m, SETUP_POINTER), 0);

    EXPECT_EQ(send_text(rec.m, "stop"), 1); // idle: nothing written
    EXPECT_TRUE(folder_entries(folder.path()).empty());
    EXPECT_EQ(setup_send_data_buffer(rec.m, "x", 0), 0);
    EXPECT_EQ(setup_send_data_buffer(rec.m, nullptr, 4), 0);

    rec.input(1, std::vector<float>(512, 0.25f));
    rec.input(2, std::vector<float>(512, -0.25f));
    EXPECT_EQ(send_text(rec.m, folder.file("first.aiff")), 1);
    rec.process(512);
    EXPECT_EQ(send_text(rec.m, folder.file("second.aiff")), 1); // drops the first take
    // The new path starts counting from zero, so the 512 frames of the first take must not show up
    // in the 400 checked below.
    EXPECT_EQ(x->getFrameCount(), 0);
    rec.process(300);
    rec.process(100);
    EXPECT_EQ(send_text(rec.m, "stop"), 1);
    EXPECT_FALSE(x->isRecording());
    // first.aiff is absent: a take dropped by a new path leaves no file.
    EXPECT_EQ(folder_entries(folder.path()), (std::vector<std::string>{"second.aiff"}));
    AudioSampleFile<float> take;
    ASSERT_TRUE(take.load(folder.file("second.aiff")));
    EXPECT_EQ(take.getNumSamplesPerChannel(), 400);
    EXPECT_EQ(take.getSampleRate(), 44100u);
    EXPECT_NEAR(take.samples[1][399], -0.25f, 1e-6f);

    rec.process(512); // idle again: nothing is kept
    // The count of the finished take stays readable after the stop, and idle processing doesn't
    // add to it.
    EXPECT_EQ(x->getFrameCount(), 400);
    EXPECT_EQ(send_text(rec.m, "stop"), 1);
}

TEST(NKSRecorder, RefusesWhatItCannotWrite)
{
    TempFolder folder;
    folder.makeFolder("sub");
    ModuleBench rec(create_standard_module<NKSRecorder>("44100 1024 rec"));
    NKSRecorder *x = recorder_of(rec.m);
    testing::internal::CaptureStdout();
    // A missing parent folder, an existing folder, a path ending in a slash, and a name with a
    // zero byte. The explicit length 10 keeps that byte; without it the string would end at
    // "take".
    for (const std::string &path : {folder.file("missing/take.aiff"), folder.file("sub"),
                                    folder.file("sub/"), std::string("take\0.aiff", 10)})
    {
        EXPECT_EQ(send_text(rec.m, path), 0) << path;
        EXPECT_FALSE(x->isRecording()) << path;
    }
    ModuleBench odd(create_standard_module<NKSRecorder>("24000 1024 rec")); // no AIFF rate
    EXPECT_EQ(send_text(odd.m, folder.file("take.aiff")), 0);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("ERROR: couldn't record to " + folder.file("missing/take.aiff")),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("24000 Hz"), std::string::npos) << printed;
}

TEST(NKSRecorder, RefusedSecondPathDropsTheTakeAndWritesNothing)
{
    TempFolder folder;
    ModuleBench rec(create_standard_module<NKSRecorder>("44100 1024 rec"));
    NKSRecorder *x = recorder_of(rec.m);
    EXPECT_EQ(send_text(rec.m, folder.file("good.aiff")), 1);
    rec.process(64);
    testing::internal::CaptureStdout();
    EXPECT_EQ(send_text(rec.m, folder.file("missing/take.aiff")), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(x->isRecording());
    rec.process(64);
    // Stopping while idle is still accepted. The 64 frames of good.aiff went when the second path
    // was refused, so there is nothing left to write.
    EXPECT_EQ(send_text(rec.m, "stop"), 1);
    EXPECT_TRUE(folder_entries(folder.path()).empty());
}

TEST(NKSRecorder, AFailedWriteLeavesTheOldFileAndNoPartOfTheNew)
{
    TempFolder folder;
    const std::string path = folder.file("take.aiff");
    ModuleBench rec(create_standard_module<NKSRecorder>("48000 1024 rec"));
    rec.input(1, std::vector<float>(512, 0.5f));

    EXPECT_EQ(send_text(rec.m, path), 1);
    rec.process(512);
    EXPECT_EQ(send_text(rec.m, "stop"), 1);
    const std::string good = folder.read("take.aiff");
    // 54 bytes are the AIFF headers alone: 12 for FORM, 26 for COMM and 16 before the samples in
    // SSND. A larger file holds audio.
    ASSERT_GT(good.size(), 54u);

    EXPECT_EQ(send_text(rec.m, path), 1); // a later take replaces it whole
    rec.process(100);
    EXPECT_EQ(send_text(rec.m, "stop"), 1);
    AudioSampleFile<float> take;
    ASSERT_TRUE(take.load(path));
    EXPECT_EQ(take.getNumSamplesPerChannel(), 100);

    // The target turns into a folder while recording: the write fails and cleans up after itself.
    EXPECT_EQ(send_text(rec.m, folder.file("gone.aiff")), 1);
    rec.process(100);
    // The inner folder keeps gone.aiff from being empty, so a finished file can't be renamed over
    // it.
    folder.makeFolder("gone.aiff/inside");
    testing::internal::CaptureStdout();
    // The stop is answered with 1 even though the write fails; the failure shows in the printed
    // error.
    EXPECT_EQ(send_text(rec.m, "stop"), 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("ERROR: couldn't save file to"),
              std::string::npos);
    EXPECT_EQ(folder_entries(folder.path()).size(), 2u); // take.aiff and the folder only
    EXPECT_TRUE(folder.exists("gone.aiff/inside"));
}

TEST(NKSRecorder, TakeLongerThanAMinuteReadsBackWhole)
{
    const int rate = 8000;
    const int seconds = 75;
    ModuleBench rec(create_standard_module<NKSRecorder>("8000 1024 rec"));
    NKSRecorder *x = recorder_of(rec.m);
    TempFolder folder;
    EXPECT_EQ(send_text(rec.m, folder.file("long.aiff")), 1);
    EXPECT_GE(x->getReadyFrames(), (int64_t)rate * NKSRecorder::reserveSeconds);
    std::vector<float> left(500), right(500);
    // 600000 frames in 1200 blocks of 500. Every 16th block completes a second, and the loop then
    // waits for the worker.
    for (int64_t done = 0; done < (int64_t)rate * seconds; done += 500)
    {
        for (int i = 0; i < 500; ++i)
        {
            // The two channels together encode the frame number: left counts 0 to 4095 and right
            // counts the wraps. Frame 32767 gives 4095/8192 and -7/8192, frame 32768 gives 0 and
            // -8/8192, so a misplaced stretch can't pass for the right one. Multiples of 1/8192
            // are exact at 24 bits.
            left[(size_t)i] = (float)((done + i) % 4096) / 8192.0f;
            right[(size_t)i] = (float)((done + i) / 4096) / -8192.0f;
        }
        rec.input(1, left);
        rec.input(2, right);
        rec.process(500);
        // Faster than real time: give the worker the time a second of audio would.
        if ((done + 500) % rate == 0)
            wait_for_room(x, (int64_t)rate * (NKSRecorder::reserveSeconds - 1));
    }
    EXPECT_EQ(send_text(rec.m, "stop"), 1);
    EXPECT_EQ(x->getFrameCount(), (int64_t)rate * seconds);
    EXPECT_EQ(x->getDroppedFrames(), 0);

    AudioSampleFile<float> take;
    ASSERT_TRUE(take.load(folder.file("long.aiff")));
    ASSERT_EQ(take.getNumSamplesPerChannel(), rate * seconds);
    for (int i : {0, 32767, 32768, rate * 60, rate * 60 + 1, rate * seconds - 1})
    {
        EXPECT_NEAR(take.samples[0][(size_t)i], (float)(i % 4096) / 8192.0f, 1e-6f) << i;
        EXPECT_NEAR(take.samples[1][(size_t)i], (float)(i / 4096) / -8192.0f, 1e-6f) << i;
    }
}
