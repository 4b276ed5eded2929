// Parameters for engine tests: a plain number (DirectParameter) built in one line, and a minimal
// string parameter holding raw bytes.
#pragma once

#include "parameters/DirectParameter.h"
#include "parameters/DirectSmoothParameter.h"
#include "parameters/NumberlessParameter.h"

#include <memory>
#include <string>

inline std::unique_ptr<DirectParameter> number_parameter(int index, const char *name,
                                                         float value = 0.0f)
{
    auto p = std::make_unique<DirectParameter>();
    p->index = index;
    p->name = name;
    p->minimum = -1000.0f;
    p->maximum = 1000.0f;
    p->value = value;
    return p;
}

inline std::unique_ptr<DirectSmoothParameter> ramp_parameter(int index, const char *name,
                                                             int ramp_length)
{
    auto p = std::make_unique<DirectSmoothParameter>();
    p->index = index;
    p->name = name;
    p->minimum = -1000.0f;
    p->maximum = 1000.0f;
    p->ramp.rampLength = ramp_length;
    return p;
}

class BytesParameter : public NumberlessParameter
{
public:
    BytesParameter(int newIndex, const char *newName) : index(newIndex), name(newName) {}
    int getIndex() const override { return index; }
    const char *getName() const override { return name.c_str(); }
    std::string getValueString() const override { return bytes; }
    void setValueString(const char *text) override { bytes = text; }
    std::string getDisplayText() const override { return "text:" + bytes; }
    std::unique_ptr<Parameter> clone() const override
    {
        return std::make_unique<BytesParameter>(*this);
    }
    std::unique_ptr<Parameter> cloneAs(int newIndex, const char *newName) const override
    {
        auto copy = std::make_unique<BytesParameter>(*this);
        copy->index = newIndex;
        copy->name = newName;
        return copy;
    }
    bool isString() const override { return true; }
    const std::string *getStringValue() const override { return &bytes; }
    void setString(const std::string &newBytes) override
    {
        bytes = newBytes;
        ++sets;
    }

    int index;
    std::string name;
    std::string bytes;
    int sets = 0;
};

// Keeps every message written to it; kind 3 texts are freed as the receiver must.
class RecordingWriter : public QelGuiQueueWriter
{
public:
    ~RecordingWriter() override
    {
        for (const t_message &m : messages)
            if (m.kind == MESSAGE_TEXT)
                free(m.value.p);
    }
    void write(const t_message &message) override
    {
        messages.push_back(message);
        if (message.kind == MESSAGE_TEXT)
            texts.push_back((const char *)message.value.p);
    }
    std::vector<t_message> messages;
    std::vector<std::string> texts;
};
