// The binding layer's exception: the text of a Lua error carried through native code.
#pragma once

#include <exception>
#include <string>

namespace LuaIntf
{
class LuaException : public std::exception
{
public:
    explicit LuaException(std::string text) : message(std::move(text)) {}
    const char *what() const noexcept override { return message.c_str(); }

private:
    std::string message;
};
} // namespace LuaIntf
