/*
 * Holds one parameter's id and its two texts, which are separate heap strings set through
 * owned_text_set and freed in the destructor.
 */
#include "modular/CMessage.h"

#include "modular/owned_text.h"

CMessage::CMessage(int32_t newId, const char *newName, const char *helpText) : messageId(newId)
{
    owned_text_set(messageName, newName);
    owned_text_set(messageText, helpText);
}

CMessage::~CMessage()
{
    free(messageName);
    free(messageText);
}

void CMessage::setName(const char *newName)
{
    owned_text_set(messageName, newName);
}

void CMessage::setText(const char *newText)
{
    owned_text_set(messageText, newText);
}
