/*
 * Tests the parameter store that sits between a plugin and its host, with a recording host link
 * standing in for the host. The store keeps normalised values and info records up to a count set
 * first, and passes edits and automation on to the link. Texts it writes are cut to lengths that
 * partly depend on the vendor the host names. Records are replaced rather than altered, so a
 * reader obtained earlier keeps its contents. The store also has to work with no host link at all.
 */
#include "parameters/MultiParameterStorageVST.h"
#include "tests/parameters/RecordingHostLink.h"

#include <gtest/gtest.h>

#include <string.h>
#include <string>

using Report = RecordingHostLink::Report;

// The vendor must match in full and in case, and the host must also report success in answering; a
// prefix, a longer name or a failed answer gives 64.
TEST(MultiParameterStorageVST, NameLimitIsEightOnlyForExactShortVendor)
{
    const struct
    {
        const char *vendor;
        bool answers;
        int limit;
    } cases[] = {{"MAGIX", true, 8},
                 {"MAGIX AG", true, 64},
                 {"MAGI", true, 64},
                 {"magix", true, 64},
                 {"", true, 64},
                 {"MAGIX", false, 64},
                 {"Test Host Vendor", true, 64}};
    for (const auto &c : cases)
    {
        RecordingHostLink host;
        host.vendor = c.vendor;
        host.answersVendor = c.answers;
        const MultiParameterStorageVST store(&host);
        EXPECT_EQ(store.getMaxNameLength(), c.limit) << '"' << c.vendor << '"' << c.answers;
        // The value length stays 8 whichever vendor answers.
        EXPECT_EQ(store.getMaxValueLength(), 8);
    }
    // A vendor text that fills the buffer, like a null link, falls back to the long limit.
    RecordingHostLink filling;
    filling.fillsVendorBuffer = true;
    EXPECT_EQ(MultiParameterStorageVST(&filling).getMaxNameLength(), 64);
    EXPECT_EQ(MultiParameterStorageVST(nullptr).getMaxNameLength(), 64);
}

TEST(MultiParameterStorageVST, ValuesAreStoredWithinTheCountOnly)
{
    RecordingHostLink host;
    MultiParameterStorageVST store(&host);
    // The count comes first: it sets which indices exist. With 3, indices 0 to 2 are valid, while
    // 3 and -1 are ignored on writing and read as 0.
    store.setParameterCount(3);
    EXPECT_EQ(store.recordCount(), 3);
    store.setNormalizedValue(1, 0.25f);
    store.setNormalizedValue(2, 1.5f); // no clamping
    store.setNormalizedValue(3, 0.5f);
    store.setNormalizedValue(-1, 0.5f);
    EXPECT_EQ(store.getNormalizedValue(0), 0.0f);
    EXPECT_EQ(store.getNormalizedValue(1), 0.25f);
    EXPECT_EQ(store.getNormalizedValue(2), 1.5f);
    EXPECT_EQ(store.getNormalizedValue(3), 0.0f);
    EXPECT_EQ(store.getNormalizedValue(-1), 0.0f);
    EXPECT_TRUE(host.reports.empty()) << "plain stores tell the host nothing";

    // Growing keeps the values and records there were; shrinking drops the rest.
    store.setParameterCount(5);
    EXPECT_EQ(store.getNormalizedValue(1), 0.25f);
    EXPECT_EQ(store.getNormalizedValue(4), 0.0f);
    // Index 2 held 1.5 until now; after the cut it reads as 0 and has no record.
    store.setParameterCount(2);
    EXPECT_EQ(store.getNormalizedValue(1), 0.25f);
    EXPECT_EQ(store.getNormalizedValue(2), 0.0f);
    EXPECT_FALSE(store.record(2));
}

TEST(MultiParameterStorageVST, HostReportsGoThroughThePlugin)
{
    RecordingHostLink host;
    MultiParameterStorageVST store(&host);
    store.setParameterCount(2);
    store.setNormalizedValueAndAutomate(1, 0.75f);
    store.setNormalizedValueAndAutomate(2, 0.5f); // neither stored nor reported
    EXPECT_TRUE(store.beginEdit(0));
    EXPECT_TRUE(store.endEdit(0));
    store.updateDisplay();
    // The host's refusal is returned to the caller, but the call still reaches the host and is the
    // last report expected below. The stored value is untouched.
    host.editAnswer = false;
    EXPECT_FALSE(store.beginEdit(1));
    EXPECT_EQ(store.getNormalizedValue(1), 0.75f);
    const std::vector<Report> expected = {{RecordingHostLink::AUTOMATE, 1, 0.75f},
                                          {RecordingHostLink::BEGIN_EDIT, 0, 0.0f},
                                          {RecordingHostLink::END_EDIT, 0, 0.0f},
                                          {RecordingHostLink::UPDATE_DISPLAY, -1, 0.0f},
                                          {RecordingHostLink::BEGIN_EDIT, 1, 0.0f}};
    EXPECT_EQ(host.reports, expected);

    // Without a host the value is still stored, and the edit calls answer false.
    MultiParameterStorageVST alone(nullptr);
    alone.setParameterCount(1);
    alone.setNormalizedValueAndAutomate(0, 0.5f);
    EXPECT_EQ(alone.getNormalizedValue(0), 0.5f);
    EXPECT_FALSE(alone.beginEdit(0));
    EXPECT_FALSE(alone.endEdit(0));
}

TEST(MultiParameterStorageVST, NamesAndValueTextsKeepToTheHostsLengths)
{
    // At 68 characters this is longer than both limits, so both vendors cause a cut.
    const std::string longName =
        "Filter Envelope Amount To Cutoff Frequency Of The Second Filter Pair";
    for (const char *vendor : {"MAGIX", "Other"})
    {
        RecordingHostLink host;
        host.vendor = vendor;
        MultiParameterStorageVST store(&host);
        store.setParameterCount(1);
        store.changeRecord(0,
                           [&](ParameterInfo &r)
                           {
                               r.name = longName;
                               return true;
                           });
        const size_t limit = (size_t)store.getMaxNameLength();
        char name[80];
        // The filler shows where writing stopped. With limit 8 the name takes bytes 0 to 7 and the
        // terminator byte 8, so byte 9 must still hold the filler.
        memset(name, '#', sizeof name);
        store.parameterName(0, name);
        EXPECT_EQ(std::string(name), longName.substr(0, limit)) << vendor;
        EXPECT_EQ(name[limit + 1], '#');
        // An index outside the count writes an empty name, so the caller's buffer never keeps the
        // previous one.
        store.parameterName(1, name);
        EXPECT_STREQ(name, "");
        store.parameterName(-1, name);
        EXPECT_STREQ(name, "");

        char value[16];
        memset(value, '#', sizeof value);
        store.setNormalizedValue(0, 123456.0f);
        store.parameterDisplay(0, value);
        // Unlike the name limit, the value limit of 8 includes the terminator: 7 characters, then
        // the zero in byte 7, and byte 8 untouched.
        EXPECT_EQ(strlen(value), 7u);
        EXPECT_EQ(value[8], '#');
        store.parameterDisplay(1, value);
        EXPECT_STREQ(value, "N/A");
    }
}

TEST(MultiParameterStorageVST, ChangedRecordsAreNewVersions)
{
    MultiParameterStorageVST store(nullptr);
    store.setParameterCount(1);
    EXPECT_EQ(store.record(0)->version, 0u);
    // A callback that returns false leaves the record and its version as they were.
    EXPECT_FALSE(store.changeRecord(0, [](ParameterInfo &) { return false; }));
    EXPECT_EQ(store.record(0)->version, 0u);
    {
        // This reader is taken before the change and lives only to the end of the block, so the
        // lookups after it see the new record alone.
        const ParameterInfoReader before = store.record(0);
        EXPECT_TRUE(store.changeRecord(0,
                                       [](ParameterInfo &r)
                                       {
                                           r.name = "Cutoff";
                                           return true;
                                       }));
        // A reader holding the old record still sees it whole.
        EXPECT_EQ(before->name, "");
        EXPECT_EQ(before->version, 0u);
    }
    EXPECT_EQ(store.record(0)->name, "Cutoff");
    EXPECT_EQ(store.record(0)->version, 1u);
    // With a count of 1 there is no record 1, so the result is false although the callback would
    // return true.
    EXPECT_FALSE(store.changeRecord(1, [](ParameterInfo &) { return true; }));
}
