/*
 * Holds one atomic float per host parameter beside the base class's records and answers the host's
 * name and value-text requests from the two. setNormalizedValueAndAutomate() stores first and then
 * reports through the link, while setNormalizedValue() only stores. Without a link the values
 * still work, reports are skipped and beginEdit() and endEdit() answer false.
 */
#include "parameters/MultiParameterStorageVST.h"

#include "platform/text_scan.h"

#include <string.h>

namespace
{
constexpr size_t vendorStringSize = 128;
constexpr int shortNameLimit = 8; // the one host known to cut names at 8 characters
} // namespace

MultiParameterStorageVST::MultiParameterStorageVST(HostParameterLink *newPlugin) : plugin(newPlugin)
{
    char vendor[vendorStringSize] = {};
    if (newPlugin != nullptr && newPlugin->hostVendorString(vendor, sizeof vendor))
    {
        vendor[vendorStringSize - 1] = '\0'; // a host that fills the buffer gets no overrun
        if (strcmp(vendor, "MAGIX") == 0)
            maxNameLength = shortNameLimit;
    }
}

void MultiParameterStorageVST::setParameterCount(int newCount)
{
    // The base class goes first because it turns a negative count into 0; recordCount(), not
    // newCount, then sizes the value array.
    MultiParameterStorage::setParameterCount(newCount);
    const int total = recordCount();
    std::unique_ptr<std::atomic<float>[]> resized(new std::atomic<float>[(size_t)total]);
    // Values below the old count survive a resize; added ones start at 0.
    for (int i = 0; i < total; ++i)
        resized[i].store(i < valueCount ? values[i].load() : 0.0f);
    values = std::move(resized);
    valueCount = total;
}

float MultiParameterStorageVST::getNormalizedValue(int index) const
{
    if (index < 0 || index >= valueCount)
        return 0.0f;
    return values[index].load(std::memory_order_relaxed);
}

void MultiParameterStorageVST::setNormalizedValue(int index, float value)
{
    if (index < 0 || index >= valueCount)
        return;
    values[index].store(value, std::memory_order_relaxed);
}

void MultiParameterStorageVST::setNormalizedValueAndAutomate(int index, float value)
{
    if (index < 0 || index >= valueCount)
        return;
    setNormalizedValue(index, value);
    if (HostParameterLink *link = plugin.load())
        link->hostAutomate(index, value);
}

bool MultiParameterStorageVST::beginEdit(int index)
{
    HostParameterLink *link = plugin.load();
    return link != nullptr && link->hostBeginEdit(index);
}

bool MultiParameterStorageVST::endEdit(int index)
{
    HostParameterLink *link = plugin.load();
    return link != nullptr && link->hostEndEdit(index);
}

void MultiParameterStorageVST::updateDisplay()
{
    if (HostParameterLink *link = plugin.load())
        link->hostUpdateDisplay();
}

void MultiParameterStorageVST::parameterName(int index, char *text) const
{
    if (text == nullptr)
        return;
    text[0] = '\0';
    // The reader stays in scope until the name is copied, which keeps a concurrent changeRecord()
    // from freeing the record meanwhile.
    const ParameterInfoReader info = record(index);
    // maxNameLength leaves out the terminator, so one is added: text needs room for 65 bytes by
    // default and 9 under the short limit.
    if (info)
        text_printf(text, (size_t)maxNameLength + 1, "%s", info->name.c_str());
}

void MultiParameterStorageVST::parameterDisplay(int index, char *text) const
{
    if (text == nullptr)
        return;
    const ParameterInfoReader info = record(index);
    if (!info)
    {
        text_printf(text, (size_t)maxValueLength, "%s", "N/A");
        return;
    }
    // Unlike the name limit, maxValueLength already counts the terminator: 8 leaves 7 bytes of
    // text.
    info->valueText(getNormalizedValue(index), text, (size_t)maxValueLength);
}
