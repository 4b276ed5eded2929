#include "plugin/engines/NopSynth.h"

#include <gtest/gtest.h>

#include <vector>

TEST(NopSynth, ProcessWritesZerosIntoEveryOutputChannel)
{
    std::vector<float> left(600, 7.0f), right(600, -3.0f);
    float *outputs[] = {left.data(), right.data()};
    NopSynth engine;
    EXPECT_EQ(engine.setSampleRate(48000.0f), 1);
    EXPECT_EQ(engine.process(nullptr, nullptr, nullptr, outputs, 512, 0, 2, nullptr), 1);
    for (int i = 0; i < 512; ++i)
        ASSERT_TRUE(left[i] == 0.0f && right[i] == 0.0f) << i;
    EXPECT_EQ(left[512], 7.0f) << "only the frames asked for";
    EXPECT_EQ(right[512], -3.0f);
}

TEST(NopSynth, AnswersTheDefaultsAndZeroToEveryRequest)
{
    NopSynth engine;
    EXPECT_EQ(engine.parameterCount(), 0u);
    EXPECT_EQ(engine.exportedParameterCount(), 0u);
    EXPECT_EQ(engine.outputParameterCount(), 0u);
    EXPECT_EQ(engine.getParameter(0), 0.0f);
    EXPECT_EQ(engine.getOutputParameter(99), 0.0f);
    uint64_t value = 12;
    for (int request :
         {(int)DSP_LOAD_STATE, (int)DSP_SAVE_STATE, (int)DSP_RESET, (int)DSP_SEND_TEXT, 77})
        EXPECT_EQ(engine.dispatch(request, nullptr, &value), 0) << request;
    engine.resume(44100.0f);
    engine.release();
}

namespace
{
class SevenParameters : public NopSynth
{
public:
    uint64_t parameterCount() override { return 7; }
};
} // namespace

TEST(QelDSPInterface, ExportedCountFollowsTheEnginesOwnCount)
{
    SevenParameters engine;
    QelDSPInterface &base = engine;
    EXPECT_EQ(base.exportedParameterCount(), 7u);
    EXPECT_EQ(base.getParameter(3), 0.0f);
    EXPECT_EQ(base.getParameter(1000), 0.0f) << "beyond the count";
}

TEST(QelDSPInterface, ScriptsMaySendOnlyTheRequestsThatReadAText)
{
    for (int request : std::vector<int>{DSP_LOAD_STATE, DSP_RESET, DSP_FIND_MODULE, DSP_SEND_TEXT})
        EXPECT_TRUE(QelDSPInterface::acceptsScriptText(request)) << request;
    for (int request : std::vector<int>{DSP_SAVE_STATE, DSP_SET_PARAMETER, DSP_QUERY_PARAMETER,
                                        DSP_FIND_PARAMETER, DSP_VALUE_RECORDS, DSP_BIND_LUA_STATE,
                                        DSP_REGISTER_SUB_SYNTH, DSP_BIND_CREATION_FUNCTION})
        EXPECT_FALSE(QelDSPInterface::acceptsScriptText(request)) << request;
}
