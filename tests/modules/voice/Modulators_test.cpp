// The modulators and the destination binding: weights, voice order and notifications, missing
// parameters with their error lines, the snap of a sleeping voice, and payload ownership.
#include "modular/module_parameters.h"
#include "modular/setup_messages.h"
#include "modular/time_saver.h"
#include "modules/voice/ModulationDestinations.h"
#include "modules/voice/MultiMixedModulator.h"
#include "modules/voice/MultiModulator.h"
#include "modules/voice/PolyModulator.h"
#include "modules/voice/SingleModulator.h"
#include "parameters/DirectParameter.h"
#include "parameters/DirectSmoothParameter.h"
#include "tests/modular/probe_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
const int id = 7;

// Voices that log their parameter_changed calls; voice k is named "v<k>" and holds parameter 7
// (a 100-step smoothed one) unless it is left out.
struct Voices
{
    // The modules hold a raw pointer to this log. It is a member, so it outlives the destructor's
    // body, where they are freed.
    ProbeLog log;
    std::vector<t_module *> modules;
    // Modules are handed the raw address of their parameter. Holding each one by unique_ptr keeps
    // that address fixed while the vector grows.
    std::vector<std::unique_ptr<DirectSmoothParameter>> parameters;

    // The numbers in `without` count from 1, like the names. A voice left out still gets a
    // parameter object, only not attached, so target(k) keeps its index and reads 0 if nothing
    // wrote to it.
    explicit Voices(int count, std::vector<int> without = {})
    {
        for (int k = 1; k <= count; ++k)
        {
            t_module *m = probe_new(("v" + std::to_string(k)).c_str(), &log);
            modules.push_back(m);
            auto p = std::make_unique<DirectSmoothParameter>();
            p->init(id, "level", 0.0f, 100);
            if (std::find(without.begin(), without.end(), k) == without.end())
                module_add_parameter(m, p.get(), 0);
            parameters.push_back(std::move(p));
        }
        // Drops whatever the set-up logged, so that a test sees only the calls its modulators
        // cause.
        log.clear();
    }
    ~Voices()
    {
        for (t_module *m : modules)
            module_free(m);
    }
    // Reads where the ramp is heading, not where it is: a smoothed parameter on an awake voice has
    // not moved yet right after setValue.
    float target(int k) const { return parameters[(size_t)k - 1]->ramp.target; }
};

std::string stderr_of(const std::function<void()> &f)
{
    // Only what f prints between these two calls is returned. gtest allows one stderr capture at a
    // time, so f must not start another.
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}
} // namespace

TEST(Modulators, MultiWeightsScaleTheValue)
{
    Voices v(2);
    // Modules, ids and weights are matched by position: 0.8 becomes 0.8 x 1 for v1 and 0.8 x -0.5
    // = -0.4 for v2.
    t_multi_modulator list{{v.modules[0], v.modules[1]}, {id, id}, {1.0f, -0.5f}};
    qel::MultiModulator m(list);
    m.setValue(0.8f);
    EXPECT_FLOAT_EQ(v.target(1), 0.8f);
    EXPECT_FLOAT_EQ(v.target(2), -0.4f);
    EXPECT_EQ(v.log, (ProbeLog{"changed 7/0 v1", "changed 7/0 v2"}));
}

TEST(Modulators, PolyWritesEveryVoiceInOrderAndSkipsOnesWithoutTheParameter)
{
    {
        Voices v(4);
        qel::PolyModulator m(t_poly_modulator{v.modules, id});
        m.setValue(0.5f);
        for (int k = 1; k <= 4; ++k)
            EXPECT_EQ(v.target(k), 0.5f) << k;
        EXPECT_EQ(v.log, (ProbeLog{"changed 7/0 v1", "changed 7/0 v2", "changed 7/0 v3",
                                   "changed 7/0 v4"}));
    }
    Voices v(4, {2});
    std::unique_ptr<qel::PolyModulator> m;
    EXPECT_EQ(stderr_of(
                  [&] {
                      m = std::make_unique<qel::PolyModulator>(t_poly_modulator{v.modules, id});
                  }),
              "ERROR : Can't find all params.\n");
    // The voice without the parameter is dropped when the modulator is built, so three of the four
    // remain and later writes pass over v2 without another message.
    EXPECT_EQ(m->targetCount(), 3u);
    m->setValue(0.25f);
    EXPECT_EQ(v.log, (ProbeLog{"changed 7/0 v1", "changed 7/0 v3", "changed 7/0 v4"}));
    EXPECT_EQ(v.target(1), 0.25f);
    EXPECT_EQ(v.target(2), 0.0f);
    EXPECT_EQ(v.target(4), 0.25f);
}

TEST(Modulators, MissingParametersAreReportedAndNeverWritten)
{
    Voices v(3, {2});
    std::unique_ptr<qel::MultiModulator> multi;
    EXPECT_EQ(stderr_of(
                  [&]
                  {
                      multi = std::make_unique<qel::MultiModulator>(
                          t_multi_modulator{v.modules, {id, id, id}, {1.0f, 2.0f, 3.0f}});
                  }),
              "ERROR [MultiModulator]: Can't find all params.\n");
    multi->setValue(0.1f);
    EXPECT_EQ(v.log, (ProbeLog{"changed 7/0 v1", "changed 7/0 v3"}));
    // 0.1 x 3 = 0.3. Had the weights closed up over the missing v2, the third voice would have
    // taken weight 2 and shown 0.2.
    EXPECT_FLOAT_EQ(v.target(3), 0.3f) << "each weight stays with its own module";

    // Two groups, one short of a voice: one line, and both groups stay.
    v.log.clear();
    Voices whole(2);
    std::unique_ptr<qel::MultiMixedModulator> mixed;
    // The first group loses v2, which has no parameter 7, but keeps v1 at weight 2; the second
    // group is complete at weight -1. A value of 0.5 therefore gives 1 and -0.5.
    t_mixed_modulator_list groups{{{v.modules[0], v.modules[1]}, id, 2.0f},
                                  {{whole.modules[0], whole.modules[1]}, id, -1.0f}};
    EXPECT_EQ(stderr_of([&] { mixed = std::make_unique<qel::MultiMixedModulator>(groups); }),
              "ERROR : Can't find all params.\n");
    EXPECT_EQ(mixed->groupCount(), 2u);
    mixed->setValue(0.5f);
    EXPECT_EQ(v.target(1), 1.0f);
    EXPECT_EQ(whole.target(1), -0.5f);
    EXPECT_EQ(whole.target(2), -0.5f);
    // The `whole` voices write to a log of their own, so only v1 appears here.
    EXPECT_EQ(v.log, (ProbeLog{"changed 7/0 v1"}));

    // A single target says nothing and writes nothing.
    Voices lone(1, {1});
    std::unique_ptr<qel::SingleModulator> single;
    EXPECT_EQ(
        stderr_of([&] { single = std::make_unique<qel::SingleModulator>(lone.modules[0], id); }),
        "");
    single->setValue(1.0f);
    // Unlike the list modulators, a single one gives no error line. hasParameter is how a caller
    // learns that the target is missing.
    EXPECT_FALSE(single->hasParameter());
    EXPECT_TRUE(lone.log.empty());
}

TEST(Modulators, ASleepingVoiceTakesTheValueAtOnceAnAwakeOneRamps)
{
    Voices v(2);
    // Both records start zeroed, which means asleep; only the second voice is then marked awake.
    t_time_saver asleep{}, awake{};
    awake.awake = 1;
    v.modules[0]->time_saver = &asleep;
    v.modules[1]->time_saver = &awake;
    qel::PolyModulator poly(t_poly_modulator{v.modules, id});
    poly.setValue(0.5f);
    // The sleeping voice stands at 0.5 with no steps left, while the awake one is still at 0 with
    // its 100 steps ahead.
    EXPECT_EQ(v.parameters[0]->ramp.current, 0.5f);
    EXPECT_EQ(v.parameters[0]->ramp.remaining, 0);
    EXPECT_EQ(v.parameters[1]->ramp.current, 0.0f);
    EXPECT_EQ(v.parameters[1]->ramp.remaining, 100);
    // A single target never snaps.
    qel::SingleModulator single(v.modules[0], id);
    // v1 is still asleep here, yet the single modulator leaves the full 100-step ramp in place.
    single.setValue(1.0f);
    EXPECT_EQ(v.parameters[0]->ramp.remaining, 100);
}

TEST(Modulators, BindingAppendsOneDestinationPerKindAndOwnsThePayload)
{
    Voices v(2);
    ModulationDestinations d;
    for (int kind = 0; kind < SETUP_KIND_COUNT; ++kind)
        EXPECT_EQ(ModulationDestinations::announces(kind), kind >= 20 && kind <= 22) << kind;
    // bind takes a va_list, so this variadic wrapper builds one. Arguments passed through the dots
    // must have the exact type bind reads, which is why scales are written as doubles. The answer
    // is stored first because va_end has to run before the return.
    auto bind = [&d](int kind, ...)
    {
        va_list args;
        va_start(args, kind);
        const int answer = d.bind(kind, args);
        va_end(args);
        return answer;
    };
    // The single kind passes its module, id and scale directly and has no record to hand over.
    EXPECT_EQ(bind(SETUP_PROXY_MODULATOR, v.modules[0], id, 0.5), 1);
    // Each record is deleted once by the destination list: AddressSanitizer sees any other count.
    EXPECT_EQ(bind(SETUP_PROXY_POLY_MODULATOR, new t_poly_modulator{v.modules, id}, 2.0), 1);
    EXPECT_EQ(
        bind(SETUP_PROXY_MULTI_MODULATOR, new t_multi_modulator{v.modules, {id, id}, {1.0f, 1.0f}}),
        1);
    EXPECT_EQ(bind(SETUP_PROXY_MIXED_MODULATOR, new t_mixed_modulator_list{{v.modules, id, 1.0f}}),
              1);
    ASSERT_EQ(d.count(), 4);
    // Destinations are numbered from 1 in the order they were bound. The multi and mixed kinds
    // pass no scale of their own and report 1, as their records carry the weights.
    EXPECT_EQ(d.scale(1), 0.5f);
    EXPECT_EQ(d.scale(2), 2.0f);
    EXPECT_EQ(d.scale(3), 1.0f);
    EXPECT_EQ(d.scale(4), 1.0f);
    // A null record or a kind that is not a modulator answers 0 and adds no destination, so the
    // count stays at 4.
    EXPECT_EQ(bind(SETUP_PROXY_POLY_MODULATOR, (t_poly_modulator *)nullptr, 1.0), 0);
    EXPECT_EQ(bind(SETUP_PROXY_MULTI_MODULATOR, (t_multi_modulator *)nullptr), 0);
    EXPECT_EQ(bind(SETUP_PROXY_MIXED_MODULATOR, (t_mixed_modulator_list *)nullptr), 0);
    EXPECT_EQ(bind(SETUP_POINTER, (void *)v.modules[0]), 0);
    EXPECT_EQ(d.count(), 4);

    // Numbers outside the list are neither read nor written.
    d.clearPending();
    // With four destinations bound, 0 and 5 lie just outside the valid numbers 1 to 4.
    d.add(0, 1.0f);
    d.add(5, 1.0f);
    d.add(2, 0.25f);
    v.log.clear();
    d.push(false);
    // Only destination 2, the poly one, had something added, so each voice is notified once and
    // the other three destinations stay quiet. Its scale of 2 is not applied on this path: 0.25
    // arrives as 0.25.
    EXPECT_EQ(v.log, (ProbeLog{"changed 7/0 v1", "changed 7/0 v2"}));
    EXPECT_EQ(v.target(2), 0.25f);
}
