// The editor view of a VST 3 instance around the fake effect: made only for "editor", sized by
// the effect's rectangle, opening and closing the effect's editor in the host's window, keys
// forwarded, and freed at its last release, even after the instance has terminated.
#include "platform/vst2/vst2_interface.h"
#include "tests/wrappers/Vst3Host.h"

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

using namespace Steinberg;
using namespace Steinberg::Vst;

using Vst3View = Vst3Library;

// Follows a view from createView to its last release and checks both its answers to the host and
// the calls that reach the fake effect. The first two tests hold the view in an IPtr and drop it
// before the component terminates; the last uses a bare pointer, so that it can read the reference
// counts and keep the view beyond the component.
TEST_F(Vst3View, OnlyTheEditorNameMakesAView)
{
    auto component = initialisedComponent();
    ASSERT_TRUE(component);
    FUnknownPtr<IEditController> controller(component);
    ASSERT_TRUE(controller);
    // The name has to match exactly: other capitals, a trailing space, an empty name and null all
    // give no view.
    for (const char *name : {"Editor", "EDITOR", "editor ", "", static_cast<const char *>(nullptr)})
        EXPECT_EQ(controller->createView(name), nullptr) << (name != nullptr ? name : "null");
    // createView hands over a reference, and owned takes it without adding another.
    IPtr<IPlugView> view = owned(controller->createView("editor"));
    ASSERT_TRUE(view);
    void *same = nullptr;
    EXPECT_EQ(view->queryInterface(IPlugView::iid, &same), kResultOk);
    EXPECT_EQ(same, view.get());
    // Gives back the reference that the successful query added.
    view->release();
    // Starts as a non-null pointer, so the null below shows that a failed query clears it.
    void *other = &other;
    EXPECT_EQ(view->queryInterface(FUnknown::iid, &other), kNoInterface);
    EXPECT_EQ(other, nullptr);
    view = nullptr;
    component->terminate();
}

TEST_F(Vst3View, TheViewOpensSizesAndClosesTheEffectsEditor)
{
    auto component = initialisedComponent();
    ASSERT_TRUE(component);
    FUnknownPtr<IEditController> controller(component);
    fake_effect::Record *record = fakeRecord();
    ASSERT_NE(record, nullptr);
    IPtr<IPlugView> view = owned(controller->createView("editor"));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
    ViewRect rect;
    ASSERT_EQ(view->getSize(&rect), kResultOk);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 400);
    EXPECT_EQ(rect.bottom, 300);
    EXPECT_EQ(view->getSize(nullptr), kInvalidArgument);

    // Only the address matters: it stands for the host's window and must reach the effect
    // unchanged.
    int window = 0;
    EXPECT_EQ(view->attached(&window, kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_EQ(record->editorParent, &window);
    EXPECT_EQ(record->editorsOpen, 1);
    // Makes the first key press entry 0 of the recorded calls.
    record->callCount = 0;
    // The key becomes the index, the key code the value and the modifiers the float option. Both
    // presses reach the effect, and its answer decides the result.
    EXPECT_EQ(view->onKeyDown('a', 17, 3), kResultTrue);
    EXPECT_EQ(view->onKeyDown('b', 0, 0), kResultFalse); // the host may use it
    ASSERT_EQ(record->callCount, 2);
    EXPECT_EQ(record->calls[0].opcode, vst2::effEditKeyDown);
    EXPECT_EQ(record->calls[0].index, 'a');
    EXPECT_EQ(record->calls[0].value, 17);
    EXPECT_EQ(record->calls[0].opt, 3.0f);
    EXPECT_EQ(view->onKeyUp('a', 0, 0), kResultFalse);
    EXPECT_EQ(view->onWheel(1.0f), kResultFalse);
    EXPECT_EQ(view->onSize(&rect), kResultFalse);
    EXPECT_EQ(view->canResize(), kResultFalse);
    EXPECT_EQ(view->checkSizeConstraint(&rect), kResultFalse);
    EXPECT_EQ(view->setFrame(nullptr), kResultFalse);
    EXPECT_EQ(view->onFocus(true), kResultOk);
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(record->editorsOpen, 0);
    view = nullptr;
    component->terminate();
}

TEST_F(Vst3View, AViewThatOutlivesItsInstanceDoesNothingAndIsFreedAtItsLastRelease)
{
    auto component = initialisedComponent();
    ASSERT_TRUE(component);
    FUnknownPtr<IEditController> controller(component);
    // Held without an IPtr, so the test itself must balance every reference; the view starts with
    // one.
    IPlugView *view = controller->createView("editor");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->addRef(), 2u);
    EXPECT_EQ(view->release(), 1u);
    controller = nullptr;
    component->terminate();
    component = nullptr; // the view still holds the instance
    ViewRect rect;
    EXPECT_EQ(view->getSize(&rect), kResultFalse);
    int window = 0;
    // Attaching and removing still succeed after the instance has terminated, while the size and
    // the keys are refused.
    EXPECT_EQ(view->attached(&window, kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_EQ(view->onKeyDown('a', 0, 0), kResultFalse);
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(view->release(), 0u); // frees the view and the instance; the library then unloads
}
