// The editor window against a recording stand-in of the scripted GUI, and the editor size rule.
#include "plugin/vst2/GenericVSTPlugin.h"
#include "plugin/vst2/GenericVSTPluginEditor.h"
#include "tests/plugin/InstalledPlugin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// What the editor asked of the GUI, in order.
std::vector<std::string> guiCalls;
int fakeGuiObject = 0;
bool commaHeld = false;
bool keyUsed = true;
VstInt32 lastCharacter = -1;

QelGUIImp *fakeCreate(const char *, const char *, lua_State *, t_critical_section *, int width,
                      int height, int embedded, void *)
{
    guiCalls.push_back("create " + std::to_string(width) + "x" + std::to_string(height) + " " +
                       std::to_string(embedded));
    return reinterpret_cast<QelGUIImp *>(&fakeGuiObject);
}
void fakeAttach(QelGUIImp *, void *)
{
    guiCalls.push_back("attach");
}
void fakeHide(QelGUIImp *)
{
    guiCalls.push_back("hide");
}
bool fakeForward(QelGUIImp *, const vst2::KeyCode &key)
{
    lastCharacter = key.character;
    return keyUsed;
}
void fakeRelease(QelGUIImp *)
{
    guiCalls.push_back("free");
}
lua_State *fakeGuiState = nullptr; // the state the fake GUI runs its script in
lua_State *fakeLuaState(QelGUIImp *)
{
    return fakeGuiState;
}
bool fakeKeyIsDown(t_keyboard_key key)
{
    return commaHeld && key == KEYBOARD_COMMA;
}
int notAWindow = 0; // the one parent the display does not know
bool fakeIsWindow(void *window)
{
    return window != &notAWindow;
}

EditorServices fakeServices()
{
    EditorServices services;
    services.create = fakeCreate;
    services.attach = fakeAttach;
    services.hide = fakeHide;
    services.forwardKey = fakeForward;
    services.release = fakeRelease;
    services.luaState = fakeLuaState;
    services.keyIsDown = fakeKeyIsDown;
    services.isWindow = fakeIsWindow;
    return services;
}

class Editor : public InstalledPlugin
{
protected:
    void SetUp() override
    {
        guiCalls.clear();
        commaHeld = false;
        keyUsed = true;
        lastCharacter = -1;
        fakeGuiState = nullptr;
    }

    GenericVSTPlugin plugin{nullptr};
    int parentA = 0, parentB = 0;
};
} // namespace

TEST_F(Editor, RectangleIsTheSizeItWasMadeWith)
{
    GenericVSTPluginEditor editor(&plugin, 640, 480, fakeServices());
    ERect *rect = nullptr;
    ASSERT_TRUE(editor.getRect(&rect));
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 480);
    EXPECT_EQ(rect->right, 640);
    EXPECT_FALSE(editor.getRect(nullptr));
}

TEST_F(Editor, FirstOpenCreatesLaterOpensReparentAndCloseOnlyHides)
{
    {
        GenericVSTPluginEditor editor(&plugin, 640, 480, fakeServices());
        editor.close(); // before any open: nothing to hide
        EXPECT_TRUE(guiCalls.empty());
        ASSERT_TRUE(editor.open(&parentA));
        EXPECT_EQ(editor.parent(), &parentA);
        editor.close();
        EXPECT_EQ(editor.parent(), nullptr);
        ASSERT_TRUE(editor.open(&parentB));
        EXPECT_EQ(editor.parent(), &parentB);
        EXPECT_EQ(guiCalls, (std::vector<std::string>{"create 640x480 1", "hide", "attach"}));
        guiCalls.clear();
    }
    // Destroyed while open: hidden and detached before the GUI object goes.
    EXPECT_EQ(guiCalls, (std::vector<std::string>{"hide", "free"}));
}

TEST_F(Editor, AParentThatIsNoWindowIsRefusedWhetherTheGuiExistsOrNot)
{
    GenericVSTPluginEditor editor(&plugin, 640, 480, fakeServices());
    EXPECT_FALSE(editor.open(&notAWindow));
    EXPECT_FALSE(editor.hasGui());
    EXPECT_EQ(editor.parent(), nullptr);
    ASSERT_TRUE(editor.open(&parentA));
    editor.close();
    EXPECT_FALSE(editor.open(&notAWindow));
    EXPECT_EQ(editor.parent(), nullptr);
    EXPECT_EQ(guiCalls, (std::vector<std::string>{"create 640x480 1", "hide"}));
}

TEST_F(Editor, FirstOpenBindsTheGuiScriptToTheSynth)
{
    lua_State *L = plugin.controllerLuaState();
    ASSERT_NE(L, nullptr);
    fakeGuiState = L; // the GUI script shares the controller's state
    // The worker runs the same state: every call into it holds the controller's lock.
    auto run = [&](const char *chunk)
    {
        LuaCallResult result = runLuaChunk(L, plugin.controllerLock(), chunk);
        std::string joined;
        for (const LuaValue &value : result.values)
            joined +=
                (value.kind == LuaValue::String ? value.text : std::to_string((int)value.number)) +
                ",";
        return result.failed ? std::string("failed") : joined;
    };
    ASSERT_EQ(run("initialised = 0\n"
                  "function callbacks.initParameters() initialised = initialised + 1 end"),
              "");
    {
        GenericVSTPluginEditor editor(&plugin, 200, 200, fakeServices());
        ASSERT_TRUE(editor.open(&parentA));
        editor.close();
        ASSERT_TRUE(editor.open(&parentB));
        EXPECT_EQ(run("return initialised, type(controller), type(host), "
                      "type(QelMultiParameterController)"),
                  "1,table,table,table,");
    }
    // With the editor gone the GUI's controller is no longer reachable from the script.
    EXPECT_EQ(run("return controller.getParameter(1)"), "0,");
}

TEST_F(Editor, KeysWithoutCharacterOrCodeAreCompletedFromTheKeyboard)
{
    GenericVSTPluginEditor editor(&plugin, 200, 200, fakeServices());
    vst2::KeyCode key;
    key.character = 'a';
    EXPECT_FALSE(editor.onKeyDown(key)); // no GUI yet
    ASSERT_TRUE(editor.open(&parentA));

    const struct
    {
        VstInt32 character;
        unsigned char virt;
        bool comma;
        bool used;
        VstInt32 forwarded; // -1: not passed on
    } cases[] = {
        {'a', 0, false, true, 'a'}, {0, 0, true, true, 44},    {0, 0, false, false, -1},
        {-5, 0, false, false, -1},  {-5, 11, false, true, -5}, {0, 19, false, true, 0},
    };
    for (const auto &c : cases)
    {
        commaHeld = c.comma;
        lastCharacter = -1;
        vst2::KeyCode k;
        k.character = c.character;
        k.virt = c.virt;
        EXPECT_EQ(editor.onKeyDown(k), c.used) << c.character << "/" << (int)c.virt;
        EXPECT_EQ(lastCharacter, c.forwarded) << c.character << "/" << (int)c.virt;
    }
    keyUsed = false;
    vst2::KeyCode k;
    k.character = 'b';
    EXPECT_FALSE(editor.onKeyDown(k)); // the GUI's answer
}

TEST(EditorSize, ScriptSizeDefaultsAndDoubling)
{
    auto answer = [](std::vector<LuaValue> values, bool failed = false)
    {
        LuaCallResult result;
        result.values = std::move(values);
        result.failed = failed;
        return result;
    };
    const LuaValue w = LuaValue::fromNumber(640.7), h = LuaValue::fromNumber(480.2);
    const struct
    {
        LuaCallResult result;
        bool standalone;
        int dpi;
        int width, height;
    } cases[] = {
        {answer({w, h}), false, 96, 640, 480},
        {answer({w, h}), false, 192, 1280, 960},
        {answer({w, h}), true, 192, 640, 480},
        {answer({w, h}), false, 168, 640, 480}, // an average of exactly 168 stays
        {answer({LuaValue::fromNumber(0.5), h}), false, 96, 200, 480},
        {answer({w}), false, 96, 640, 200},
        {answer({LuaValue::fromString("640"), LuaValue()}), false, 96, 200, 200},
        {answer({}, true), false, 192, 400, 400},
        {answer({LuaValue::fromNumber(-20), LuaValue::fromNumber(1e12)}), false, 96, 200, 32767},
    };
    for (const auto &c : cases)
    {
        const EditorSize size = editorSizeFor(c.result, c.standalone, c.dpi, c.dpi);
        EXPECT_EQ(size.width, c.width) << c.dpi << " " << c.standalone;
        EXPECT_EQ(size.height, c.height) << c.dpi << " " << c.standalone;
    }
    // The average decides: 168 and 169 is above 168.
    EXPECT_EQ(editorSizeFor(answer({w, h}), false, 168, 169).width, 1280);
}
