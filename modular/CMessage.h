// One run-time parameter of a module type: the id that parameter messages carry, its name and
// its help text.
#pragma once

#include "modular/type_repository_interfaces.h"

class CMessage : public QELMessage
{
public:
    CMessage(int32_t newId, const char *newName, const char *helpText);
    ~CMessage() override;
    CMessage(const CMessage &) = delete;
    CMessage &operator=(const CMessage &) = delete;

    int32_t id() override { return messageId; }
    const char *name() override { return messageName; }
    const char *text() override { return messageText; }
    void setId(int32_t newId) override { messageId = newId; }
    void setName(const char *newName) override;
    void setText(const char *newText) override;

private:
    char *messageName = nullptr;
    char *messageText = nullptr;
    int32_t messageId = 0;
};
