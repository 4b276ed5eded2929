// What the test plug-in answers, shared by the plug-in and the tests that load it: its fixed
// texts and numbers, and the vendor-specific requests through which tests read what it saw.
#pragma once

#include <stdint.h>

namespace fixture
{
constexpr int32_t uniqueId = ('F' << 24) | ('x' << 16) | ('S' << 8) | 'n';
constexpr int32_t vendorVersion = 0x10203;
constexpr int numParams = 2;
constexpr int gainParam = 0;
constexpr int detuneParam = 1;

// Texts longer than their requests allow, so the tests see them cut.
constexpr const char *effectName = "Fixture Sine Instrument For Testing Hosts";
constexpr const char *vendor =
    "Fixture Vendor Whose Name Is Much Longer Than Sixty-Four Bytes Of Vendor Text";
constexpr const char *product =
    "Fixture Product Whose Name Is Much Longer Than Sixty-Four Bytes Of Product Text";
constexpr const char *programName = "Fixture Program With A Long Name";
constexpr const char *gainName = "Gain";
constexpr const char *detuneName =
    "Detune Amount, A Parameter Name Deliberately Longer Than Sixty-Four Bytes";
constexpr const char *detuneLabel = "cents of a semitone";

// Vendor-specific request indices.
constexpr int32_t requestEvents = 0x46580001;   // ptr: ReceivedEvent[value]; answers the count
constexpr int32_t requestHostInfo = 0x46580002; // ptr: HostInfo
constexpr int32_t requestEdit = 0x46580003;     // begin edit, automate (value / 1000), end edit,
                                                // update display for parameter opt
constexpr int32_t requestHostVendorCall = 0x46580004; // sends value bytes from ptr to the host

struct ReceivedEvent
{
    int64_t frame; // frames rendered before the block plus the event's delta
    int32_t delta;
    unsigned char status, data1, data2;
};

struct HostInfo
{
    char hostProduct[64];
    char hostVendor[64];
    int32_t hostVersion;
    int32_t processLevel; // as asked in the last block
    double tempo;         // time info of the last block, 0 without one
    double ppqPosition;
    double samplePosition;
    int32_t timeFlags;
    int32_t canHostSendTime; // the host's can-do answer for "sendVstTimeInfo", asked at open
};
} // namespace fixture
