#include "parameters/MultiParameterStorageVST.h"
#include "parameters/QelMultiParameterController.h"
#include "plugin/controller/DSPSharedSlots.h"
#include "tests/plugin/ControllerRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

namespace
{
const int frames = 512;

int counted(ControllerRig &rig, const char *name)
{
    return std::stoi(rig.eval(std::string("counts.") + name));
}

// The times the thread has been switched out so far, by its own waits and by preemption; -1 when
// it is not there.
long contextSwitches(int threadId)
{
    std::ifstream status("/proc/self/task/" + std::to_string(threadId) + "/status");
    long total = 0;
    int found = 0;
    for (std::string line; std::getline(status, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
            line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        {
            total += std::stol(line.substr(line.find(':') + 1));
            ++found;
        }
    return found == 2 ? total : -1;
}
} // namespace

TEST(SynthController, InitializeReadsTheEngineAndRunsTheScript)
{
    ControllerRig rig;
    rig.start();
    EXPECT_EQ(counted(rig, "initialize"), 1);
    EXPECT_EQ(rig.eval("synth.parameterCount"), "4");
    // Exported parameters go to the host controller without reports, the rest stay cached.
    EXPECT_FLOAT_EQ(rig.parameters.values[0], 0.1f);
    EXPECT_FLOAT_EQ(rig.parameters.values[1], 0.2f);
    EXPECT_EQ(rig.parameters.sets, (std::vector<std::pair<int, bool>>{{0, true}, {1, true}}));
    EXPECT_EQ(rig.eval("synth.getParameter(3), synth.getParameter(4)"),
              "0.30000001192093,0.40000000596046");
    ASSERT_FALSE(rig.engine.rates.empty());
    EXPECT_EQ(rig.engine.rates.front(), 44100.0f);
    EXPECT_EQ(rig.engine.resumes, std::vector<float>{48000.0f});
    EXPECT_EQ(rig.eval("synth.getSamplingRate(), synth.isInSafeContext()"), "48000,false");
    // The worker runs the idle callback by itself.
    EXPECT_TRUE(waitFor([&] { return counted(rig, "idle") > 2; }));
}

TEST(SynthController, HandOffFadesOutKeepsHostMidiAndFadesInWithIt)
{
    ControllerRig rig;
    rig.start();
    rig.render(frames); // the first chunk fades in
    for (int j : {0, 1, 256, 511})
        EXPECT_FLOAT_EQ(rig.left[(size_t)j], 0.5f * (float)j / frames) << j;

    ASSERT_EQ(rig.run("gateSafe = true; synth.setDSPAtomicSlot(134, 1)"), "");
    EXPECT_EQ(rig.render(frames), 7);
    for (int j : {0, 1, 256, 511})
        EXPECT_FLOAT_EQ(rig.left[(size_t)j], 0.5f * (float)(frames - j) / frames) << j;
    // The worker clears the request as it enters callbacks.safe(), which waits on slot 135.
    ASSERT_TRUE(waitFor([&] { return rig.slot(DSPSharedSlots::HandOffRequest) == 0.0f; }));
    EXPECT_EQ(rig.controller.dspState(), QelSynthController::DSPHandedOver);

    const size_t chunksBefore = rig.engine.chunks.size();
    rig.hostMidi.add(10, 0x90, 60, 100);
    EXPECT_EQ(rig.render(frames), 1);
    EXPECT_EQ(rig.render(frames), 1);
    EXPECT_EQ(rig.engine.chunks.size(), chunksBefore); // the engine is not touched
    EXPECT_EQ(rig.left, std::vector<float>(frames, 0.0f));
    EXPECT_EQ(rig.right, std::vector<float>(frames, 0.0f));

    rig.controller.sharedSlots().set(135, 1.0f);
    ASSERT_TRUE(waitFor([&] { return rig.controller.dspState() == QelSynthController::DSPFree; }));
    EXPECT_EQ(rig.eval("counts.safe, safeSawSafeContext"), "1,true");
    rig.render(frames);
    for (int j : {0, 1, 256, 511})
        EXPECT_FLOAT_EQ(rig.right[(size_t)j], 0.5f * (float)j / frames) << j;
    ASSERT_EQ(rig.engine.chunks.size(), chunksBefore + 1);
    ASSERT_EQ(rig.engine.chunks.back().size(), 1u);
    const t_midi_event kept = rig.engine.chunks.back()[0];
    EXPECT_EQ(kept.time, 0u);
    EXPECT_EQ(kept.status, 0x90);
    EXPECT_EQ(kept.data1, 60);
    EXPECT_EQ(kept.data2, 100);
    rig.render(frames); // and nothing is played twice
    EXPECT_TRUE(rig.engine.chunks.back().empty());
}

TEST(SynthController, BothRampsApplyWhenAHandOffMeetsAPendingFadeIn)
{
    ControllerRig rig;
    rig.start();
    rig.controller.sharedSlots().set(DSPSharedSlots::HandOffRequest, 1.0f);
    rig.render(frames);
    for (int j : {1, 100, 400})
        EXPECT_FLOAT_EQ(rig.left[(size_t)j],
                        0.5f * ((float)(frames - j) / frames) * ((float)j / frames))
            << j;
}

TEST(SynthController, WatchdogServesARequestWhileTheHostIsNotRendering)
{
    ControllerRig rig;
    rig.start();
    rig.render(frames);
    rig.controller.sharedSlots().set(DSPSharedSlots::HandOffRequest, 1.0f);
    testClock().store(1.0); // more than 0.5 s after the last chunk
    ASSERT_TRUE(waitFor([&] { return counted(rig, "safe") == 1; }));
    ASSERT_TRUE(waitFor([&] { return rig.controller.dspState() == QelSynthController::DSPFree; }));
    EXPECT_EQ(rig.slot(DSPSharedSlots::HandOffRequest), 0.0f);
}

TEST(SynthController, ResetRequestResumesTheEngineAtTheEndOfTheNextHandOff)
{
    ControllerRig rig;
    rig.start();
    ASSERT_EQ(rig.run("synth.reset()"), "");
    EXPECT_EQ(rig.engine.resumes.size(), 1u);
    rig.controller.sharedSlots().set(DSPSharedSlots::HandOffRequest, 1.0f);
    rig.render(frames);
    ASSERT_TRUE(waitFor([&] { return rig.controller.dspState() == QelSynthController::DSPFree; }));
    EXPECT_EQ(rig.engine.resumes, (std::vector<float>{48000.0f, 48000.0f}));
}

TEST(SynthController, ScriptsWithoutCallbacksOrWithFailingOnesAreServedAllTheSame)
{
    for (const char *mode : {"missing", "erroring"})
    {
        ControllerRig rig(mode);
        rig.start();
        rig.render(frames);
        rig.controller.sharedSlots().set(DSPSharedSlots::HandOffRequest, 1.0f);
        rig.render(frames);
        EXPECT_TRUE(waitFor([&] { return rig.controller.dspState() == 0; })) << mode;
        EXPECT_EQ(rig.slot(DSPSharedSlots::HandOffRequest), 0.0f) << mode;
        EXPECT_EQ(rig.controller.saveState(nullptr, 0), 0u) << mode;
        rig.controller.restoreState("x", 1);
        EXPECT_EQ(rig.controller.getAutomationParameterDisplay(0, 0.5, 0),
                  std::string(mode) == "missing" ? "" : "err")
            << mode;
        // A failing idle does not stop the worker.
        const int idles = counted(rig, "idle");
        if (std::string(mode) == "erroring")
        {
            EXPECT_TRUE(waitFor([&] { return counted(rig, "idle") > idles + 2; }));
        }
        EXPECT_EQ(rig.eval("counts.safe"), std::string(mode) == "missing" ? "0" : "1") << mode;
        EXPECT_EQ(rig.eval("select('#', synth.getDSPAtomicSlot(0))"), "1") << mode;
    }
}

TEST(SynthController, OfflineChunksRunTheIdleStepOnTheRenderingThread)
{
    ControllerRig rig;
    rig.start();
    // Holding the lock keeps the worker out, so every idle counted here is the chunk's own.
    CriticalSectionLock guard(rig.controller.getLock());
    const int before = counted(rig, "idle");
    rig.render(frames, nullptr, false);
    rig.render(frames, nullptr, false);
    EXPECT_EQ(counted(rig, "idle"), before + 2);
    rig.render(frames, nullptr, true);
    EXPECT_EQ(counted(rig, "idle"), before + 2);
}

TEST(SynthController, TheWorkerSleepsWhileAScriptCallElsewhereHoldsTheLockAndGoesOnAfter)
{
    ControllerRig rig;
    rig.start();
    // The worker's next idle call reads its own thread's id.
    ASSERT_EQ(rig.run("onIdle = function() local stat = io.open('/proc/thread-self/stat') "
                      "workerId = stat:read('*n') stat:close() onIdle = nil end"),
              "");
    ASSERT_TRUE(waitFor([&] { return rig.eval("workerId") != "nil"; }));
    const int worker = std::stoi(rig.eval("workerId"));
    // A script call on this thread holds the lock for a second, as a modal dialog or a long
    // paint does: the worker waits for it without waking.
    const long switchesBefore = contextSwitches(worker);
    ASSERT_GE(switchesBefore, 0);
    ASSERT_EQ(rig.run("msleep(1000)"), "");
    EXPECT_LT(contextSwitches(worker) - switchesBefore, 20);
    // The lock's leave wakes the worker, which serves the script again.
    const int idles = counted(rig, "idle");
    EXPECT_TRUE(waitFor([&] { return counted(rig, "idle") > idles + 2; }));
}

TEST(SynthController, StateGoesThroughTheScript)
{
    ControllerRig rig;
    rig.start();
    ASSERT_EQ(rig.run("state = 'ab\\0cd'"), "");
    EXPECT_EQ(rig.controller.saveState(nullptr, 0), 5u);
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(rig.controller.saveState(buffer, 4), 0u); // one byte too small
    EXPECT_EQ(std::string(buffer), "xxxxxxx");
    EXPECT_EQ(rig.controller.saveState(buffer, 5), 5u);
    EXPECT_EQ(std::string(buffer, 5), std::string("ab\0cd", 5));

    ASSERT_EQ(rig.run("state = 12.5"), "");
    EXPECT_EQ(rig.controller.saveState(buffer, 8), 4u);
    EXPECT_EQ(std::string(buffer, 4), "12.5");
    ASSERT_EQ(rig.run("state = {}"), "");
    EXPECT_EQ(rig.controller.saveState(nullptr, 0), 0u);

    const std::string before = rig.eval("counts.restoreState");
    rig.controller.restoreState("\x01\x00\x02", 3);
    EXPECT_EQ(rig.eval("#restored, restored:byte(3)"), "3,2");
    rig.controller.restoreState("ignored", 0);
    rig.controller.restoreState(nullptr, 4);
    EXPECT_EQ(rig.eval("counts.restoreState"), std::to_string(std::stoi(before) + 1));
}

TEST(SynthController, ResumeAtANewRateCarriesTheScriptStateAcross)
{
    ControllerRig rig;
    rig.start(48000.0f);
    // From 44,100 to 48,000: the state was saved (size, then bytes) and restored.
    EXPECT_EQ(rig.eval("counts.saveState, counts.restoreState, restored"), "2,1,fixture state");
    rig.controller.suspend();
    EXPECT_EQ(rig.eval("synth.isInSafeContext()"), "true");
    rig.controller.resume(48000.0f); // same rate: no snapshot
    EXPECT_EQ(rig.eval("counts.saveState, counts.restoreState"), "2,1");
    rig.controller.suspend();
    ASSERT_EQ(rig.run("state = 'before the change'"), "");
    rig.controller.resume(96000.0f);
    EXPECT_EQ(rig.eval("counts.restoreState, restored, synth.getSamplingRate()"),
              "2,before the change,96000");
    EXPECT_EQ(rig.engine.resumes.back(), 96000.0f);
}

TEST(SynthController, GuiMessagesReachTheScriptThroughTheWorker)
{
    ControllerRig rig;
    rig.start();
    rig.guiEnd.send("one", 3);
    rig.guiEnd.send("two", 3);
    ASSERT_TRUE(waitFor([&] { return counted(rig, "dispatchGUIMessage") == 2; }));
    EXPECT_EQ(rig.eval("messages[1], messages[2]"), "one,two");
}

namespace
{
class GuiInbox final : public QelGUIMessageListener
{
public:
    void onMessage(const char *data, size_t length) override
    {
        received.emplace_back(data, length);
    }
    std::vector<std::string> received;
};
} // namespace

TEST(SynthController, CloseUnderLoadNeitherDeadlocksNorCrashes)
{
    auto rig = std::make_unique<ControllerRig>(nullptr, false);
    GuiInbox inbox;
    rig->guiEnd.setMessageListener(&inbox);
    rig->start();
    // The worker spends most of its time inside a long idle call that injects MIDI, while an
    // audio thread renders and the GUI sends messages; then the instance closes.
    ASSERT_EQ(rig->run("idleSleep = 40\n"
                       "onIdle = function() synth.injectMIDI(0x90, 60, 100, 0, 0x80, 60, 0, 0) "
                       "synth.setDSPAtomicSlot(134, 1) end"),
              "");
    std::atomic<bool> rendering{true};
    std::atomic<int> chunks{0};
    std::thread audio(
        [&]
        {
            std::vector<float> l(256), r(256);
            float *outputs[2] = {l.data(), r.data()};
            MidiEventList midi;
            while (rendering.load())
            {
                midi.add(0, 0xB0, 1, 64);
                rig->controller.process(&midi, nullptr, nullptr, outputs, 256, true, 0, 2, nullptr);
                midi.advance(256);
                chunks.fetch_add(1);
            }
        });
    for (int i = 0; i < 20; ++i)
        rig->guiEnd.send("tick", 4);
    ASSERT_TRUE(waitFor([&] { return chunks.load() > 50; }));
    rig->controller.close();
    EXPECT_EQ(rig->engine.releases, 1);
    const int afterClose = chunks.load();
    ASSERT_TRUE(waitFor([&] { return chunks.load() > afterClose + 10; }));
    rendering.store(false);
    audio.join();
    rig->guiEnd.receive();
    ASSERT_FALSE(inbox.received.empty());
    EXPECT_EQ(inbox.received.back(), "closing");
    // Once closed, chunks are silent.
    std::vector<float> l(64, 1.0f), r(64, 1.0f);
    float *outputs[2] = {l.data(), r.data()};
    EXPECT_EQ(rig->controller.process(nullptr, nullptr, nullptr, outputs, 64, true, 0, 2, nullptr),
              1);
    EXPECT_EQ(l, std::vector<float>(64, 0.0f));
}

TEST(SynthController, AutomationDisplayComesFromTheScriptElseFromTheStore)
{
    ControllerRig rig;
    rig.start();
    EXPECT_EQ(rig.controller.getAutomationParameterDisplay(2, 0.5, 7), "3:0.5:7");
    ASSERT_EQ(rig.run("displayText = 42"), "");
    EXPECT_EQ(rig.controller.getAutomationParameterDisplay(0, 0.5, 0), "42");

    // Without the script's function: the store's text of that normalised value.
    MultiParameterStorageVST store(nullptr);
    store.setParameterCount(2);
    QelMultiParameterController host(&store, false);
    ParameterInfoRequest wave;
    wave.name = "Wave";
    wave.maximum = 2.0f;
    wave.middle = 1.0f;
    wave.stepped = true;
    wave.choiceNames = {"Saw", "Square", "Noise"};
    host.SetParameterInfo(0, wave);
    QelSynthController bare(nullptr, fixturePrologue("missing").c_str());
    bare.setClock(readTestClock);
    bare.initialize(&rig.engine, &host, nullptr);
    EXPECT_EQ(bare.getAutomationParameterDisplay(0, 0.5, 0), "Square");
    EXPECT_EQ(bare.getAutomationParameterDisplay(5, 0.5, 0), "N/A");
    bare.close();
}
