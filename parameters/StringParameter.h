// A byte string parameter (text or raw bytes, zero bytes included). It travels in text messages
// and is saved in module state text as upper-case hexadecimal, two digits per byte.
#pragma once

#include "parameters/NumberlessParameter.h"

#include <stddef.h>
#include <string>

class StringParameter : public NumberlessParameter
{
public:
    void init(int newIndex, unsigned reserve, const char *initialValue, const char *newName);

    int getIndex() const override { return index; }
    const char *getName() const override { return name.c_str(); }
    std::string getValueString() const override;
    void setValueString(const char *text) override;
    std::string getDisplayText() const override { return value; }
    std::unique_ptr<Parameter> clone() const override;
    std::unique_ptr<Parameter> cloneAs(int newIndex, const char *newName) const override;
    bool isString() const override { return true; }
    const std::string *getStringValue() const override { return &value; }
    void setString(const std::string &bytes) override { value = bytes; }
    void setCString(const char *text) override;
    virtual void setStringData(const void *data, size_t length);

private:
    int index = 0;
    std::string name;
    std::string value;
};
