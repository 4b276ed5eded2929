/*
 * Tests a controller that stands between code working in plain units, such as 1000 Hz, and a store
 * shared with the host that holds values normalised to 0 to 1. The tests act through a controller,
 * or write to the store directly in the host's place, and then look at the store, the host's
 * reports or the listener's calls. Values and records are shared through the store, but each
 * controller caches what it last saw, so the results depend on who has noticed a change. Reads and
 * syncs take pending changes as a side effect, which makes the order of the steps matter.
 */
#include "parameters/AutomationSuppressor.h"
#include "parameters/QelMultiParameterController.h"
#include "tests/parameters/RecordingHostLink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <math.h>
#include <thread>
#include <utility>
#include <vector>

namespace
{
// Keeps the calls in arrival order, so a test can check which parameters were announced, in what
// order and with which plain value.
struct RecordingListener : QelParameterListener
{
    std::vector<std::pair<int, float>> calls;
    void parameterChanged(int index, float plainValue) override
    {
        calls.emplace_back(index, plainValue);
    }
};

// The middle of 1000 is far from the arithmetic centre, 10010, so the record needs a curve:
// normalised 0 gives 20, 0.5 gives 1000 and 1 gives 20000. Tests copy this request and alter
// fields of the copy, so a change here shifts expected values in many of them.
ParameterInfoRequest hertzRequest()
{
    ParameterInfoRequest info;
    info.name = "Cutoff";
    info.minimum = 20.0f;
    info.maximum = 20000.0f;
    info.middle = 1000.0f;
    info.canAutomate = true;
    info.hasFormatter = true;
    info.formatter = "hertz";
    return info;
}

class ControllerTest : public ::testing::Test
{
protected:
    // Three parameters make 0 to 2 the valid indices; -1 and 3 serve below as the nearest invalid
    // ones.
    ControllerTest() { store.setParameterCount(3); }

    std::vector<RecordingHostLink::Kind> reportKinds() const
    {
        std::vector<RecordingHostLink::Kind> kinds;
        for (const auto &r : host.reports)
            kinds.push_back(r.kind);
        return kinds;
    }

    // The store is given a pointer to the host, so the host has to be declared first: members are
    // built in this order and destroyed in reverse.
    RecordingHostLink host;
    MultiParameterStorageVST store{&host};
    RecordingListener listener;
};
} // namespace

// A new record alone counts as a change of the parameter. The normalised value stays 0, but its
// plain value goes from 0 to 20, and the next read takes that and calls the listener once.
TEST_F(ControllerTest, ParameterInfoMakesCurvedRecordAndNextReadRefreshes)
{
    QelMultiParameterController controller(&store, true);
    controller.setListener(&listener);
    EXPECT_EQ(controller.GetParameter(0), 0.0f);
    EXPECT_TRUE(listener.calls.empty()) << "nothing changed since construction";

    controller.SetParameterInfo(0, hertzRequest());
    {
        const ParameterInfoReader r = store.record(0);
        EXPECT_EQ(r->curved, 1.0f);
        EXPECT_EQ(r->version, 1u);
        EXPECT_EQ(r->name, "Cutoff");
        EXPECT_TRUE(r->canAutomate);
        EXPECT_EQ(r->displayMiddle, 1000.0f);
    }
    EXPECT_TRUE(host.reports.empty()) << "the host is told only on NotifyParameterInfoChanged";
    EXPECT_NEAR(controller.GetParameter(0), 20.0f, 1e-4f);
    ASSERT_EQ(listener.calls.size(), 1u);
    EXPECT_EQ(listener.calls[0].first, 0);

    store.setNormalizedValue(0, 0.5f); // the host moves it
    EXPECT_NEAR(controller.GetParameter(0), 1000.0f, 0.01f);
    char text[9];
    store.parameterDisplay(0, text);
    EXPECT_STREQ(text, "1000Hz");

    // Only the formatter, its factor or the choice names differ: nothing changes.
    ParameterInfoRequest same = hertzRequest();
    same.displayScale = 2.0;
    same.formatter = "seconds";
    same.choiceNames = {"a"};
    // The request is ignored as a whole, so the displayScale of 2 does not reach the record
    // either.
    controller.SetParameterInfo(0, same);
    EXPECT_EQ(store.record(0)->version, 1u);
    EXPECT_EQ(store.record(0)->displayScale, 1.0);

    controller.NotifyParameterInfoChanged();
    EXPECT_EQ(reportKinds(),
              std::vector<RecordingHostLink::Kind>{RecordingHostLink::UPDATE_DISPLAY});
}

// Each of the five requests differs from the base in one field that counts. Going back to the base
// in between makes every step a change from a known record, and each change adds 1 to the version:
// it starts at 1, passes 2 and 3 in the first round and ends at 11.
TEST_F(ControllerTest, ParameterInfoChangesOnNameRangeStepsOrAutomation)
{
    QelMultiParameterController controller(&store, false);
    controller.SetParameterInfo(1, hertzRequest());
    std::vector<ParameterInfoRequest> changes(5, hertzRequest());
    changes[0].name = "Cutoff 2";
    changes[1].minimum = 30.0f;
    changes[2].middle = 2000.0f;
    changes[3].stepped = true;
    changes[4].canAutomate = false;
    uint64_t version = store.record(1)->version;
    for (size_t i = 0; i < changes.size(); ++i)
    {
        controller.SetParameterInfo(1, changes[i]);
        EXPECT_EQ(store.record(1)->version, ++version) << "change " << i;
        controller.SetParameterInfo(1, hertzRequest());
        ++version;
    }
    ParameterInfoRequest unknown = changes[0];
    // The new name is needed: a request that differs from the record only in its formatter would
    // change nothing.
    unknown.name = "Other";
    unknown.formatter = "no such unit";
    testing::internal::CaptureStdout();
    controller.SetParameterInfo(1, unknown);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "No formatter named 'no such unit' was defined.\n");
    // Normalised 0 is the minimum, 20, which the fallback for an unknown formatter name prints
    // with two decimals and no unit.
    store.setNormalizedValue(1, 0.0f);
    char text[9];
    store.parameterDisplay(1, text);
    EXPECT_STREQ(text, "20.00");

    for (int index : {-1, 3, 100})
        controller.SetParameterInfo(index, hertzRequest()); // nothing happens
    EXPECT_EQ(store.record(2)->version, 0u);
}

// With a range of 0 to 10 and its middle at 5 the mapping is straight, so 2.5 is stored as exactly
// 0.25. Turning canAutomate off holds back only the begin and end reports, which is why the three
// calls leave a single AUTOMATE.
TEST_F(ControllerTest, SetParameterReportsChangedValuesOnly)
{
    QelMultiParameterController controller(&store, true);
    ParameterInfoRequest plain = hertzRequest();
    plain.minimum = 0.0f;
    plain.maximum = 10.0f;
    plain.middle = 5.0f;
    plain.canAutomate = false; // edits are not reported, values still are
    controller.SetParameterInfo(0, plain);

    controller.BeginParameterChange(0);
    controller.SetParameter(0, 2.5f);
    controller.EndParameterChange(0);
    EXPECT_EQ(store.getNormalizedValue(0), 0.25f);
    EXPECT_EQ(host.reports,
              (std::vector<RecordingHostLink::Report>{{RecordingHostLink::AUTOMATE, 0, 0.25f}}));

    // The same normalised value: only the cached plain value changes.
    host.reports.clear();
    store.setNormalizedValue(0, 0.25f);
    controller.SetParameter(0, 2.5000001f);
    EXPECT_TRUE(host.reports.empty());
    EXPECT_EQ(controller.GetParameter(0), 2.5000001f) << "the value set is read back exactly";

    // A value that is not finite must reach neither the store nor the cache. A NaN let in would
    // compare unequal even to itself and so look like a change in every later comparison.
    for (float noValue : {NAN, INFINITY, -INFINITY})
    {
        controller.SetParameter(0, noValue);
        EXPECT_EQ(store.getNormalizedValue(0), 0.25f) << noValue << " is no change";
        EXPECT_EQ(controller.GetParameter(0), 2.5000001f) << "nor a cached value";
    }
    // Indices outside 0 to 2 are ignored when setting and read as 0.
    for (int index : {-1, 3})
    {
        controller.SetParameter(index, 1.0f);
        controller.BeginParameterChange(index);
        EXPECT_EQ(controller.GetParameter(index), 0.0f);
    }
    EXPECT_TRUE(host.reports.empty());
}

TEST_F(ControllerTest, SetParameterRestoresAValueTheHostChangedBehindTheCache)
{
    // A state restore sets the value the controller last saw, after the host wrote another into
    // the store: the store must take it again.
    QelMultiParameterController controller(&store, false);
    controller.SetParameterInfo(0, hertzRequest());
    controller.SetParameter(0, 1000.0f);
    const float saved = store.getNormalizedValue(0);
    store.setNormalizedValue(0, 0.9f); // the host, without the controller seeing it
    // Comparing with the cached plain value alone would find 1000 unchanged and leave the host's
    // 0.9 in place, so the store's own value has to be part of the decision.
    controller.SetParameter(0, 1000.0f);
    EXPECT_EQ(store.getNormalizedValue(0), saved);
    EXPECT_NEAR(controller.GetParameter(0), 1000.0f, 0.01f);
}

// Storing and reporting are separate: a suppressed or non-reporting controller still writes to the
// store, and only the host's reports stay empty.
TEST_F(ControllerTest, EditsAreReportedOnlyByReportingUnsuppressedController)
{
    QelMultiParameterController editor(&store, true);
    editor.SetParameterInfo(0, hertzRequest());
    editor.BeginParameterChange(0);
    editor.SetParameter(0, 1000.0f);
    editor.EndParameterChange(0);
    EXPECT_EQ(reportKinds(), (std::vector<RecordingHostLink::Kind>{RecordingHostLink::BEGIN_EDIT,
                                                                   RecordingHostLink::AUTOMATE,
                                                                   RecordingHostLink::END_EDIT}));
    // The report carries the normalised value, and 1000 is the middle of the range, hence 0.5.
    EXPECT_NEAR(host.reports[1].value, 0.5f, 1e-6f);

    host.reports.clear();
    QelMultiParameterController copy(editor);
    {
        AutomationSuppressor outer(&editor);
        {
            // This one ends before the edit while the outer one still holds, so suppression has to
            // be counted. A plain flag would be cleared here and the edit reported.
            AutomationSuppressor inner(&editor);
        }
        editor.BeginParameterChange(0);
        editor.SetParameter(0, 20.0f);
        editor.EndParameterChange(0);
        EXPECT_EQ(store.getNormalizedValue(0), 0.0f) << "stored without a report";
        EXPECT_TRUE(host.reports.empty());

        copy.SetParameter(0, 20000.0f); // a copy has its own suppress count
        EXPECT_EQ(reportKinds(), std::vector<RecordingHostLink::Kind>{RecordingHostLink::AUTOMATE});
    }
    // A null controller is accepted. This object lives to the end of the test and silences none of
    // the reports expected below.
    AutomationSuppressor none(nullptr);
    host.reports.clear();
    editor.SetParameter(0, 1000.0f);
    EXPECT_EQ(reportKinds(), std::vector<RecordingHostLink::Kind>{RecordingHostLink::AUTOMATE});

    host.reports.clear();
    QelMultiParameterController synthSide(&store, false);
    synthSide.BeginParameterChange(0);
    synthSide.SetParameter(0, 20.0f);
    synthSide.EndParameterChange(0);
    EXPECT_EQ(store.getNormalizedValue(0), 0.0f);
    EXPECT_TRUE(host.reports.empty());
}

// A sync without a listener must not take changes into the caches. The 0.75 written to parameter 2
// is still pending afterwards and is delivered by the first sync that has a listener.
TEST_F(ControllerTest, SyncTellsListenerAboutChangedParametersInOrder)
{
    store.setNormalizedValue(1, 0.5f);
    QelMultiParameterController controller(&store, false);
    controller.SyncParameters(); // no listener: nothing at all
    store.setNormalizedValue(2, 0.75f);
    controller.SyncParameters();
    controller.setListener(&listener);
    EXPECT_EQ(controller.GetParameter(1), 0.5f) << "taken at construction";
    EXPECT_TRUE(listener.calls.empty());

    store.setNormalizedValue(0, 0.25f);
    // Parameter 1 keeps its normalised 0.5, but the new record turns that into 1000, which is
    // enough for a call. The changes were made in the order 2, 0, 1 and are announced by index.
    controller.SetParameterInfo(1, hertzRequest());
    controller.SyncParameters();
    ASSERT_EQ(listener.calls.size(), 3u);
    EXPECT_EQ(listener.calls[0], std::make_pair(0, 0.25f));
    EXPECT_EQ(listener.calls[1].first, 1);
    EXPECT_NEAR(listener.calls[1].second, 1000.0f, 0.01f);
    EXPECT_EQ(listener.calls[2], std::make_pair(2, 0.75f));
    controller.SyncParameters();
    EXPECT_EQ(listener.calls.size(), 3u);

    // A copy has its own caches: it still sees the change the original already took.
    QelMultiParameterController copy(controller);
    store.setNormalizedValue(0, 1.0f);
    // The original takes the change first. The copy still makes its own call, through the listener
    // it took over, and stays silent about parameters 1 and 2 because it copied caches that were
    // already up to date.
    controller.SyncParameters();
    listener.calls.clear();
    copy.SyncParameters();
    EXPECT_EQ(listener.calls, (std::vector<std::pair<int, float>>{{0, 1.0f}}));
}

// At normalised 1 a record yields its maximum, so a whole record gives 1, 100 or 20000, while a
// mixture of two could give something else. The audio thread uses both the value and the display
// path while the records, which differ in name, range and formatter, are being swapped.
TEST_F(ControllerTest, AudioThreadReadsWholeRecordsWhileScriptsChangeThem)
{
    QelMultiParameterController synthSide(&store, false);
    QelMultiParameterController script(&store, false);
    store.setNormalizedValue(0, 1.0f);
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread audio(
        [&]
        {
            while (!done.load())
            {
                const float plain = synthSide.GetParameter(0);
                if (plain != 1.0f && plain != 100.0f && fabsf(plain - 20000.0f) > 0.1f)
                    ++wrong;
                char text[9];
                store.parameterDisplay(0, text);
            }
        });
    ParameterInfoRequest a = hertzRequest();
    ParameterInfoRequest b = hertzRequest();
    b.name = "Level";
    b.minimum = 0.0f;
    b.maximum = 100.0f;
    b.middle = 50.0f;
    b.hasFormatter = false;
    // Each request differs from the one before it, starting with b against the initial record, so
    // all 20000 calls replace the record and the version ends at exactly 20000.
    for (int i = 0; i < 20000; ++i)
        script.SetParameterInfo(0, (i & 1) ? a : b);
    // The thread uses locals by reference, so it has to be stopped and joined before they go out
    // of scope. Destroying a std::thread that is still joinable would also end the program.
    done.store(true);
    audio.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(store.record(0)->version, 20000u);
}

TEST_F(ControllerTest, PlainValueSetAfterARecordChangeReadsBackExactlyNotThroughItsNormalisedForm)
{
    // Records are described after the controller took its caches, as the plug-in starts.
    QelMultiParameterController controller(&store, false);
    controller.SetParameterInfo(0, hertzRequest());
    const ParameterInfo record = *store.record(0);
    float plain = 2217.28174f;
    // Looks for a float that does not survive the trip to its normalised form and back. With one
    // that does, the exact comparison below would pass even if the controller recomputed the value
    // instead of keeping it.
    while (record.normalisedToPlain(record.plainToNormalised(plain)) == plain)
        plain = nextafterf(plain, INFINITY);
    controller.SetParameter(0, plain);
    EXPECT_EQ(controller.GetParameter(0), plain);
    EXPECT_EQ(store.getNormalizedValue(0), record.plainToNormalised(plain));

    // A record changed after the value was set still makes the next read refresh.
    ParameterInfoRequest wider = hertzRequest();
    wider.maximum = 22000.0f;
    // The normalised value stays while the maximum grows, so the cached plain value no longer fits
    // and has to be computed again from the store.
    controller.SetParameterInfo(0, wider);
    EXPECT_EQ(controller.GetParameter(0),
              store.record(0)->normalisedToPlain(store.getNormalizedValue(0)));
}

// Several normalised values can round to the same plain float. The host's own one is kept when it
// gives exactly the plain value already held, so the host reads back what it sent while the plain
// value stays put.
TEST_F(ControllerTest, HostValueIsTakenOnlyWhereItStandsForThePlainValue)
{
    QelMultiParameterController controller(&store, false);
    controller.SetParameterInfo(0, hertzRequest());
    ParameterInfoRequest stepped;
    stepped.name = "Wave";
    stepped.stepped = true;
    stepped.minimum = 0.0f;
    stepped.maximum = 2.0f;
    stepped.middle = 1.0f;
    controller.SetParameterInfo(1, stepped);
    const ParameterInfo record = *store.record(0);
    // A host value whose plain value maps back to another host value.
    float hostValue = 0.6f;
    // After this search own differs from hostValue, so GetHostValue can show which of the two is
    // held.
    while (record.plainToNormalised(record.normalisedToPlain(hostValue)) == hostValue)
        hostValue = nextafterf(hostValue, 1.0f);
    const float plain = record.normalisedToPlain(hostValue);
    const float own = record.plainToNormalised(plain);

    // For parameter 0 the refused values are 0.5, which stands for 1000 and not for plain, NaN,
    // and one value just past either end. Parameter 1 is stepped and keeps 0.5, the place of step
    // 1 in 0 to 2. Indices -1 and 3 do not exist.
    const struct
    {
        int index;
        float value;
        bool taken;
    } cases[] = {{0, hostValue, true},   {0, 0.5f, false},     {0, NAN, false},
                 {0, -0.0001f, false},   {0, 1.0001f, false},  {1, 0.4f, false},
                 {-1, hostValue, false}, {3, hostValue, false}};
    for (const auto &c : cases)
    {
        // Both values are set anew for each case, so a host value taken in one case cannot
        // influence the next.
        controller.SetParameter(0, plain);
        controller.SetParameter(1, 1.0f);
        EXPECT_EQ(controller.SetHostValue(c.index, c.value), c.taken) << c.index << " " << c.value;
        EXPECT_EQ(controller.GetHostValue(0), c.taken ? hostValue : own) << c.value;
        EXPECT_EQ(controller.GetParameter(0), plain) << "the plain value stays";
        EXPECT_EQ(controller.GetHostValue(1), 0.5f) << "a stepped value stays its step's";
        EXPECT_EQ(controller.GetParameter(1), 1.0f);
        store.setNormalizedValue(0, 0.0f); // the next case starts elsewhere
    }
}
