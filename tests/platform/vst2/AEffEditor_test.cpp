// The editor requests of the VST 2 base: rectangle, open and close with the host's window, keys
// with their character, virtual-key code and modifiers, and the editor's ownership.
#include "platform/vst2/AEffEditor.h"
#include "platform/vst2/AudioEffectX.h"

#include <gtest/gtest.h>

namespace
{
// Kept outside the editor so that the count of destroyed editors can be read after they are gone.
// Each log is declared before its effect and has to outlive the editor that refers to it.
struct EditorLog
{
    int destroyed = 0;
    int idles = 0;
    vst2::KeyCode lastKey;
    bool keyWasUp = false;
};

class RecordingEditor : public AEffEditor
{
public:
    RecordingEditor(AudioEffect *effect, EditorLog &newLog) : AEffEditor(effect), log(newLog) {}
    ~RecordingEditor() override { ++log.destroyed; }

    bool getRect(ERect **rectangle) override
    {
        *rectangle = &rect;
        return true;
    }
    bool open(void *window) override
    {
        // The base call stores the window, since nothing here does; isOpen and window are checked
        // against it later.
        AEffEditor::open(window);
        return true;
    }
    void idle() override { ++log.idles; }
    bool onKeyDown(vst2::KeyCode &key) override
    {
        log.lastKey = key;
        log.keyWasUp = false;
        // Refusing a key without a character lets the test see that the editor's answer gets back
        // to the host.
        return key.character != 0;
    }
    bool onKeyUp(vst2::KeyCode &key) override
    {
        log.lastKey = key;
        log.keyWasUp = true;
        return true;
    }
    void *window() const { return getParentWindow(); }

    // The host receives the address of this member, not a copy, so it is valid only while the
    // editor lives.
    ERect rect{0, 0, 300, 400};

private:
    EditorLog &log;
};

class SilentEffect : public AudioEffectX
{
public:
    SilentEffect() : AudioEffectX(nullptr, 1, 0) {}
    void processReplacing(float **, float **, VstInt32) override {}
};

// Goes through the function pointer in AEffect, the way a host makes its requests.
VstIntPtr dispatch(AEffect *e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                   void *ptr = nullptr, float opt = 0.0f)
{
    return e->dispatcher(e, opcode, index, value, ptr, opt);
}
} // namespace

TEST(AEffEditor, HostRequestsReachTheEditor)
{
    EditorLog log;
    // On the heap because effClose deletes it. After that request effect, editor and e all dangle,
    // so only the log may be read.
    auto *effect = new SilentEffect;
    auto *editor = new RecordingEditor(effect, log);
    effect->setEditor(editor);
    AEffect *e = effect->getAeffect();
    EXPECT_NE(e->flags & effFlagsHasEditor, 0);
    EXPECT_EQ(editor->getEffect(), effect);

    ERect *rect = nullptr;
    EXPECT_EQ(dispatch(e, effEditGetRect, 0, 0, &rect), 1);
    ASSERT_EQ(rect, &editor->rect);
    EXPECT_EQ(dispatch(e, effEditGetRect), 0); // no place to store the address

    int window = 0;
    EXPECT_EQ(dispatch(e, effEditOpen, 0, 0, &window), 1);
    EXPECT_TRUE(editor->isOpen());
    EXPECT_EQ(editor->window(), &window);
    dispatch(e, effEditIdle);
    EXPECT_EQ(log.idles, 1);

    // The character travels in index, the virtual key in value and the modifiers in the float opt,
    // so 2.0 has to arrive as the integer 2.
    EXPECT_EQ(dispatch(e, vst2::effEditKeyDown, 'a', 3, nullptr, 2.0f), 1);
    EXPECT_EQ(log.lastKey.character, 'a');
    EXPECT_EQ(log.lastKey.virt, 3);
    EXPECT_EQ(log.lastKey.modifier, 2);
    EXPECT_FALSE(log.keyWasUp);
    EXPECT_EQ(dispatch(e, vst2::effEditKeyDown, 0, 0), 0); // the editor did not use it
    EXPECT_EQ(dispatch(e, vst2::effEditKeyUp, ',', 0), 1);
    EXPECT_TRUE(log.keyWasUp);
    EXPECT_EQ(log.lastKey.character, ',');
    EXPECT_EQ(dispatch(e, vst2::effSetEditKnobMode, 0, 2), 0); // base: not supported

    EXPECT_EQ(dispatch(e, effEditClose), 0);
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(editor->window(), nullptr);

    EXPECT_EQ(dispatch(e, effClose), 1); // deletes the effect, and the editor with it
    EXPECT_EQ(log.destroyed, 1);
}

TEST(AEffEditor, ReplacingTheEditorDeletesTheOldOne)
{
    EditorLog first, second;
    // On the stack here, so effClose must not be sent to it.
    SilentEffect effect;
    effect.setEditor(new RecordingEditor(&effect, first));
    effect.setEditor(new RecordingEditor(&effect, second));
    EXPECT_EQ(first.destroyed, 1);
    EXPECT_EQ(second.destroyed, 0);
    // Removing the editor also clears the flag that announces it, and a request to open one then
    // answers 0.
    effect.setEditor(nullptr);
    EXPECT_EQ(second.destroyed, 1);
    EXPECT_EQ(effect.getAeffect()->flags & effFlagsHasEditor, 0);
    EXPECT_EQ(dispatch(effect.getAeffect(), effEditOpen), 0);
}
