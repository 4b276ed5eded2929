/*
 * Keeps a byte string, zero bytes included, and converts it to hexadecimal state text and back.
 * getValueString writes two digits per byte and setValueString replaces the whole value from such
 * text, while setCString and setStringData take the content itself. Null input gives an empty
 * value.
 */
#include "parameters/StringParameter.h"

#include <string.h>

void StringParameter::init(int newIndex, unsigned reserve, const char *initialValue,
                           const char *newName)
{
    index = newIndex;
    // Only sets capacity aside; a longer value still grows the string.
    value.reserve(reserve);
    value = initialValue != nullptr ? initialValue : "";
    name = newName != nullptr ? newName : "";
}

std::string StringParameter::getValueString() const
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(value.size() * 2);
    // The bytes are read unsigned so that 0xE9 indexes digits 14 and 9; a negative char would
    // index before the table.
    for (unsigned char byte : value)
    {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

namespace
{
// Anything but a hexadecimal digit counts as 0.
unsigned hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return (unsigned)(c - '0');
    if (c >= 'A' && c <= 'F')
        return (unsigned)(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return (unsigned)(c - 'a' + 10);
    return 0;
}
} // namespace

void StringParameter::setValueString(const char *text)
{
    value.clear();
    if (text == nullptr)
        return;
    const size_t n = strlen(text) / 2; // a last odd digit is ignored
    value.resize(n);
    // "4A7" gives n = 1 and the single byte 4 * 16 + 10 = 74.
    for (size_t i = 0; i < n; ++i)
        value[i] = (char)(hexDigit(text[2 * i]) * 16 + hexDigit(text[2 * i + 1]));
}

std::unique_ptr<Parameter> StringParameter::clone() const
{
    return std::make_unique<StringParameter>(*this);
}

std::unique_ptr<Parameter> StringParameter::cloneAs(int newIndex, const char *newName) const
{
    auto copy = std::make_unique<StringParameter>(*this);
    copy->index = newIndex;
    copy->name = newName != nullptr ? newName : "";
    return copy;
}

void StringParameter::setCString(const char *text)
{
    value = text != nullptr ? text : "";
}

void StringParameter::setStringData(const void *data, size_t length)
{
    // Copies exactly length bytes, so embedded zeros survive, whereas setCString stops at the
    // first one.
    if (data == nullptr)
        value.clear();
    else
        value.assign((const char *)data, length);
}
