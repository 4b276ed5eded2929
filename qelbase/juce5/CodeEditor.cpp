/*
 * Opens a modal window with a code editor for a Lua script and hands the resulting text back as
 * the call's return value. showModal puts the text into a QELCodeEditorComponent on its own stack,
 * launches a dialog around it and runs a message loop until the dialog ends. The component's
 * buttons end the dialog's modal state with a number, and that number decides between the edited
 * and the original text. The component that opened the editor, if there is one, is told of the
 * window before the loop and that it is over afterwards.
 */
#include "qelbase/juce5/CodeEditor.h"

#include "plugin/lua/binding/LuaBinding.h"
#include "plugin/lua/binding/LuaReference.h"
#include "qelbase/juce5/LuaComponent.h"
#include "qelbase/juce5/MessageLoopPasses.h"

#include <stdexcept>
#include <string>

namespace
{
constexpr int tabSize = 2;
constexpr int scrollBarThickness = 8;
constexpr int margin = 8;
constexpr int buttonWidth = 60, buttonHeight = 20;
constexpr int initialWidth = 600, initialHeight = 400;
constexpr juce::uint32 panelColour = 0xFF303030;
constexpr juce::uint32 editorBackground = 0xFF444444, lineNumberBackground = 0xFF333333;
const juce::Colour buttonFace(245, 245, 245), buttonText(33, 33, 33);

// CodeEditor.ShowModal (text) -> the saved text, or the text as it came.
std::string showModal(LuaReference argument)
{
    const int type = argument.type();
    // Numbers pass as well as strings; a negative type means that no argument was given at all.
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        throw std::invalid_argument(
            std::string("bad argument #1 to 'ShowModal' (string expected, got ") +
            (type < 0 ? "no value" : lua_typename(argument.state(), type)) + ")");
    // Kept as the script's own bytes, so a dismissed editor returns them without a trip through
    // juce::String and the document.
    const std::string original = argument.toString();
    qel::LuaComponent *opener = qel::findLuaComponent(argument.state());
    if (opener != nullptr && opener->scriptsStopped())
        return original; // a release is on its way: no window
    QELCodeEditorComponent content;
    content.loadText(juce::String::fromUTF8(original.data(), (int)original.size()));

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "CodeEditor";
    options.dialogBackgroundColour = juce::Colour(0x00FFFFFFu);
    // The content lives on this stack frame, so the window must not own it; otherwise it would be
    // deleted twice.
    options.content.setNonOwned(&content);
    options.componentToCentreAround = nullptr;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = true;
    options.useBottomRightCornerResizer = false;
    // The window deletes itself when it is dismissed, before its loop returns.
    juce::DialogWindow *window = options.launchAsync();
    if (opener != nullptr)
        opener->setOpenModalDialog(window);
    const int result = qel::runModalLoop(*window);
    if (opener != nullptr)
        opener->setOpenModalDialog(nullptr);
    // The window is gone by now, but the content is not, so its document can still be read.
    std::string text = result != 0 ? content.getText().toStdString() : original;
    if (opener != nullptr)
        opener->modalLoopEnded();
    return text;
}
} // namespace

QELCodeEditorComponent::QELCodeEditorComponent()
{
    // The editor keeps references to the document and the tokeniser. Both are declared before it
    // in the class and are therefore destroyed after it.
    editor = std::make_unique<juce::CodeEditorComponent>(document, &tokeniser);
    addAndMakeVisible(*editor);
    // The true makes the tab key insert spaces instead of tab characters.
    editor->setTabSize(tabSize, true);
    editor->setColourScheme(qel::codeEditorColourScheme());
    editor->setScrollbarThickness(scrollBarThickness);
    editor->setColour(juce::CodeEditorComponent::backgroundColourId,
                      juce::Colour(editorBackground));
    editor->setColour(juce::CodeEditorComponent::lineNumberBackgroundId,
                      juce::Colour(lineNumberBackground));
    for (juce::TextButton *button : {&save, &cancel})
    {
        addAndMakeVisible(*button);
        button->setColour(juce::TextButton::buttonColourId, buttonFace);
        button->setColour(juce::TextButton::buttonOnColourId, buttonFace);
        button->setColour(juce::TextButton::textColourOffId, buttonText);
        button->setColour(juce::TextButton::textColourOnId, buttonText);
        button->addListener(this);
    }
    // Has to come last: setSize calls resized, which uses the editor and places the buttons.
    setSize(initialWidth, initialHeight);
}

QELCodeEditorComponent::~QELCodeEditorComponent()
{
    save.removeListener(this);
    cancel.removeListener(this);
}

void QELCodeEditorComponent::paint(juce::Graphics &g)
{
    g.fillAll(juce::Colour(panelColour));
}

void QELCodeEditorComponent::resized()
{
    // At 600 by 400 the editor covers x 8 to 592 and y 8 to 370. The buttons start at y 375,
    // Cancel at x 464 and Save at 532, which leaves 8 pixels between them and 8 to the right edge.
    const int w = getWidth(), h = getHeight();
    editor->setBounds(margin, margin, w - 2 * margin, h - 38);
    cancel.setBounds(w - 136, h - 25, buttonWidth, buttonHeight);
    save.setBounds(w - 68, h - 25, buttonWidth, buttonHeight);
}

void QELCodeEditorComponent::buttonClicked(juce::Button *button)
{
    // Outside a dialog window a click has no effect.
    if (auto *window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState(button == &save ? 1 : 0);
}

void QELCodeEditorComponent::loadText(const juce::String &text)
{
    editor->loadContent(text);
}

namespace qel
{
juce::CodeEditorComponent::ColourScheme codeEditorColourScheme()
{
    // In the order of the tokeniser's token types, which index the scheme.
    static const struct
    {
        const char *name;
        juce::uint32 colour;
    } types[] = {
        {"Error", 0xFFE60000},
        {"Comment", 0xFF72D20C},
        {"Keyword", 0xFFEE6F6F},
        {"Operator", 0xFFC4EB19},
        {"Identifier", 0xFFCFCFCF},
        {"Integer", 0xFF42C8C4},
        {"Float", 0xFF885500},
        {"String", 0xFFBC45DD},
        {"Bracket", 0xFF058202},
        {"Punctuation", 0xFFCFBEFF},
        {"Preprocessor Text", 0xFFF8F631},
    };
    // set appends a new name but overwrites an existing one, so the names must stay distinct or
    // the later entries would shift. Token type 5, an integer, takes the sixth entry, 0xFF42C8C4.
    juce::CodeEditorComponent::ColourScheme scheme;
    for (const auto &type : types)
        scheme.set(type.name, juce::Colour(type.colour));
    return scheme;
}

void registerCodeEditor(lua_State *L)
{
    LuaIntf::LuaBinding(L)
        .beginModule("CodeEditor")
        .addFunction("ShowModal", showModal)
        .endModule();
}
} // namespace qel
