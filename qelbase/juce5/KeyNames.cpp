// Key names of the scripts' onKeyPressed and the host's VST 2 key codes, by JUCE's key constants.
#include "qelbase/juce5/LuaComponent.h"

#include <utility>
#include <vector>

namespace qel
{
std::optional<std::string> scriptKeyName(int keyCode)
{
    using K = juce::KeyPress;
    // First match wins, in the scripts' order. Made on first use on the message thread, after the
    // process's end was registered, and never destroyed: a static object's destructor registered
    // after the end runs before the end has stopped that thread.
    static const auto &names = *new std::vector<std::pair<const char *, int>>{
        {"backspace", K::backspaceKey},
        {"delete", K::deleteKey},
        {"down", K::downKey},
        {"end", K::endKey},
        {"escape", K::escapeKey},
        {"F10", K::F10Key},
        {"F11", K::F11Key},
        {"F12", K::F12Key},
        {"F13", K::F13Key},
        {"F14", K::F14Key},
        {"F15", K::F15Key},
        {"F16", K::F16Key},
        {"F1", K::F1Key},
        {"F2", K::F2Key},
        {"F3", K::F3Key},
        {"F4", K::F4Key},
        {"F5", K::F5Key},
        {"F6", K::F6Key},
        {"F7", K::F7Key},
        {"F8", K::F8Key},
        {"F9", K::F9Key},
        {"home", K::homeKey},
        {"insert", K::insertKey},
        {"left", K::leftKey},
        {"numberPad0", K::numberPad0},
        {"numberPad1", K::numberPad1},
        {"numberPad2", K::numberPad2},
        {"numberPad3", K::numberPad3},
        {"numberPad4", K::numberPad4},
        {"numberPad5", K::numberPad5},
        {"numberPad6", K::numberPad6},
        {"numberPad7", K::numberPad7},
        {"numberPad8", K::numberPad8},
        {"numberPad9", K::numberPad9},
        {"numberPadAdd", K::numberPadAdd},
        {"numberPadDecimalPoint", K::numberPadDecimalPoint},
        {"numberPadDelete", K::numberPadDelete},
        {"numberPadDivide", K::numberPadDivide},
        {"numberPadEquals", K::numberPadEquals},
        {"numberPadMultiply", K::numberPadMultiply},
        {"numberPadSeparator", K::numberPadSeparator},
        {"numberPadSubtract", K::numberPadSubtract},
        {"pageDown", K::pageDownKey},
        {"pageUp", K::pageUpKey},
        {"return", K::returnKey},
        {"right", K::rightKey},
        {"space", K::spaceKey},
        {"tab", K::tabKey},
        {"up", K::upKey},
    };
    for (const auto &entry : names)
        if (entry.second == keyCode)
            return std::string(entry.first);
    // Letters and digits arrive as their upper-case character.
    if (keyCode < 0 || keyCode >= 256)
        return std::nullopt;
    return std::string(1, (char)keyCode);
}

namespace
{
// VST 2 virtual-key codes to JUCE key codes; other codes pass the character alone.
int hostKeyCode(int virtualKey)
{
    using K = juce::KeyPress;
    // Never destroyed, as the names above.
    static const auto &codes = *new std::vector<std::pair<int, int>>{
        {1, K::backspaceKey},
        {2, K::tabKey},
        {4, K::returnKey},
        {19, K::returnKey},
        {6, K::escapeKey},
        {7, K::spaceKey},
        {9, K::endKey},
        {10, K::homeKey},
        {11, K::leftKey},
        {12, K::upKey},
        {13, K::rightKey},
        {14, K::downKey},
        {15, K::pageUpKey},
        {16, K::pageDownKey},
        {21, K::insertKey},
        {22, K::deleteKey},
        {24, K::numberPad0},
        {25, K::numberPad1},
        {26, K::numberPad2},
        {27, K::numberPad3},
        {28, K::numberPad4},
        {29, K::numberPad5},
        {30, K::numberPad6},
        {31, K::numberPad7},
        {32, K::numberPad8},
        {33, K::numberPad9},
        {34, K::numberPadMultiply},
        {35, K::numberPadAdd},
        {36, K::numberPadSeparator},
        {37, K::numberPadSubtract},
        {38, K::numberPadDecimalPoint},
        {39, K::numberPadDivide},
        {40, K::F1Key},
        {41, K::F2Key},
        {42, K::F3Key},
        {43, K::F4Key},
        {44, K::F5Key},
        {45, K::F6Key},
        {46, K::F7Key},
        {47, K::F8Key},
        {48, K::F9Key},
        {49, K::F10Key},
        {50, K::F11Key},
        {51, K::F12Key},
    };
    for (const auto &entry : codes)
        if (entry.first == virtualKey)
            return entry.second;
    return 0;
}
} // namespace

bool LuaComponent::keyFromHost(int virtualKey, int character)
{
    juce::ComponentPeer *peer = getPeer();
    if (peer == nullptr)
        return false;
    return peer->handleKeyPress(hostKeyCode(virtualKey), (juce::juce_wchar)character);
}
} // namespace qel
