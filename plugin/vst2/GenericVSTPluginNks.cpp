// The plug-in's part of the NKS host extension (key states, key information, the main-thread
// timer) and its answers to the vendor-specific requests.
#include "platform/ui_timer.h"
#include "plugin/vst2/GenericVSTPlugin.h"
#include "plugin/vst2/ProductInfo.h"

#include <algorithm>
#include <string.h>

namespace
{
constexpr int nksTimerPeriod = 500; // milliseconds

// Vendor-specific requests.
constexpr VstInt32 shortProductNameRequest = 0x6000;
constexpr VstInt32 longParameterNameRequest = 0x6010;
constexpr VstInt32 nksQueryNi = 0x4E69; // 'Ni' in the high 16 bits
constexpr VstInt32 nksQueryNI = 0x4E49; // 'NI'
constexpr VstInt32 nksQueryni = 0x6E69; // 'ni'
constexpr size_t shortProductNameSize = 16;

// NKS host requests.
constexpr VstInt32 nksKeyState = 0x4B490013;
constexpr VstInt32 nksKeyColour = 0x4B490014;
constexpr VstInt32 nksKeyName = 0x4B490015;
constexpr VstInt32 nksKeyKind = 0x4B49001B;
constexpr size_t nksKeyNameSize = 128;

void writeQueryAnswer(void *ptr, int64_t number, const unsigned char *flag)
{
    memcpy(ptr, &number, sizeof number);
    if (flag != nullptr)
        memcpy(static_cast<char *>(ptr) + sizeof number, flag, 1);
}

} // namespace

void GenericVSTPlugin::NksClient::callNksMainThreadCallback()
{
    owner->callControllerCallback("nksMainThreadCallback");
}

void GenericVSTPlugin::open()
{
    if (nksTimerId != 0)
        return;
    nksEnabled = canHostDo("NIMKPIVendorSpecificCallbacks") != 0;
    if (!nksEnabled)
        return;
    nksRequests.controller = &nksClient;
    nksTimerId = ui_timer_start(nksTimerPeriod, nksTimerTick);
    if (nksTimerId != 0)
        nksTimerTable()[nksTimerId] = &nksRequests;
    callControllerCallback("enableNKS");
}

void GenericVSTPlugin::stopNksTimer()
{
    if (nksTimerId == 0)
        return;
    nksRequests.controller = nullptr;
    ui_timer_kill(nksTimerId);
    nksTimerTable().erase(nksTimerId);
    nksTimerId = 0;
}

void GenericVSTPlugin::nksTimerTick(uintptr_t timerId)
{
    nksMainThreadTimerProc(timerId);
}

VstIntPtr GenericVSTPlugin::vendorSpecific(VstInt32 index, VstIntPtr, void *ptr, float)
{
    if (index == shortProductNameRequest)
    {
        if (ptr == nullptr)
            return 0;
        vst2::copyText(static_cast<char *>(ptr), product::shortName, shortProductNameSize);
        return 1;
    }
    if (index == longParameterNameRequest)
        return 0; // no long parameter names are kept
    const VstInt32 tag = (VstInt32)((uint32_t)index >> 16);
    const VstInt32 query = index & 0xFFFF;
    const unsigned char one = 1, zero = 0;
    if (tag == nksQueryni && query == 0x20)
        return 1;
    const bool known = (tag == nksQueryNi && (query == 0x20 || query == 0x1C)) ||
                       (tag == nksQueryNI && (query == 0x20 || query == 0x1C));
    if (!known)
        return 0;
    if (ptr == nullptr)
        return 0; // nowhere to answer
    if (tag == nksQueryNi)
        writeQueryAnswer(ptr, query == 0x20 ? 8 : 1, query == 0x20 ? &one : &zero);
    else if (query == 0x20)
        writeQueryAnswer(ptr, 1, nullptr);
    else
        memcpy(ptr, &one, 1);
    return 1;
}

void GenericVSTPlugin::requestNKSMainThreadCallback()
{
    if (nksEnabled)
        nksRequests.requestCount.fetch_add(1);
}

void GenericVSTPlugin::setNKSNotePressed(int note, bool pressed)
{
    if (!nksEnabled)
        return;
    unsigned char state[2] = {(unsigned char)note, (unsigned char)(pressed ? 1 : 0)};
    hostVendorSpecific(nksKeyState, 2, state, 0.0f);
}

void GenericVSTPlugin::setNKSNoteInfo(const NksKeyInfo (&keys)[128])
{
    if (!nksEnabled)
        return;
    for (int note = 0; note < 128; ++note)
    {
        unsigned char colour[2] = {(unsigned char)note, (unsigned char)keys[note].colour};
        hostVendorSpecific(nksKeyColour, 2, colour, 0.0f);
        unsigned char kind[2] = {(unsigned char)note, (unsigned char)keys[note].kind};
        hostVendorSpecific(nksKeyKind, 2, kind, 0.0f);
        unsigned char name[2 + nksKeyNameSize] = {};
        name[0] = (unsigned char)note;
        const size_t length = std::min(keys[note].name.size(), nksKeyNameSize);
        memcpy(name + 1, keys[note].name.data(), length);
        hostVendorSpecific(nksKeyName, sizeof name, name, 0.0f);
    }
}
