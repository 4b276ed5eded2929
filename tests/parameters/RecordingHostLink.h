// A test host behind the store: answers the vendor request as told and records every report.
#pragma once

#include "parameters/HostParameterLink.h"

#include <string.h>
#include <string>
#include <utility>
#include <vector>

// All kinds of report go into one list, so a test can check the order across kinds as well as the
// values.
class RecordingHostLink : public HostParameterLink
{
public:
    enum Kind
    {
        AUTOMATE,
        BEGIN_EDIT,
        END_EDIT,
        UPDATE_DISPLAY
    };
    struct Report
    {
        Kind kind;
        int index;
        float value;
        // The value is compared exactly, so an expected report needs the very float that was sent.
        bool operator==(const Report &o) const
        {
            return kind == o.kind && index == o.index && value == o.value;
        }
    };

    bool answersVendor = true;
    std::string vendor = "Test Host Vendor";
    bool fillsVendorBuffer = false; // writes every byte, no terminator
    // Returned by both edit calls, which record their report even when it is false.
    bool editAnswer = true;
    std::vector<Report> reports;

    // When vendor has size - 1 characters or more, strncpy adds no terminator, so the caller must
    // have cleared the buffer's last byte. The size must be at least 1.
    bool hostVendorString(char *text, size_t size) override
    {
        if (!answersVendor)
            return false;
        if (fillsVendorBuffer)
            memset(text, 'M', size);
        else
            strncpy(text, vendor.c_str(), size - 1);
        return true;
    }
    void hostAutomate(int index, float value) override
    {
        reports.push_back({AUTOMATE, index, value});
    }
    bool hostBeginEdit(int index) override
    {
        reports.push_back({BEGIN_EDIT, index, 0.0f});
        return editAnswer;
    }
    bool hostEndEdit(int index) override
    {
        reports.push_back({END_EDIT, index, 0.0f});
        return editAnswer;
    }
    void hostUpdateDisplay() override { reports.push_back({UPDATE_DISPLAY, -1, 0.0f}); }
};
