// The AAX GUI object around the fake effect's editor (400 x 300): its size, and which of the
// host's view containers open the editor.
#include "tests/wrappers/AaxHost.h"

namespace
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class TestViewContainer : public AAX_IViewContainer
{
public:
    TestViewContainer(int32_t newType, void *newPtr) : type(newType), ptr(newPtr) {}
    int32_t GetType() override { return type; }
    void *GetPtr() override { return ptr; }

private:
    int32_t type;
    void *ptr;
};
#pragma GCC diagnostic pop
} // namespace

TEST_F(AaxLibrary, ViewSizeIsTheEditorsRectangle)
{
    AaxInstance instance = createInstance();
    ASSERT_NE(instance, nullptr);
    AaxGui gui = createGui(instance.get());
    ASSERT_NE(gui, nullptr);
    AAX_Point size;
    ASSERT_EQ(gui->GetViewSize(&size), AAX_SUCCESS);
    EXPECT_EQ(size.vert, 300.0f);
    EXPECT_EQ(size.horz, 400.0f);
    EXPECT_EQ(gui->GetViewSize(nullptr), AAX_ERROR_NULL_OBJECT);
    gui->Uninitialize();

    // A GUI given no instance of this library has no effect to ask.
    AaxGui lost = createGui(nullptr);
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->GetViewSize(&size), AAX_ERROR_NULL_OBJECT);
}

// Only an X11 window can hold the editor here; the other kinds of view do not exist on this
// platform and leave it closed.
TEST_F(AaxLibrary, OnlyAnX11ContainerWithAWindowOpensTheEditor)
{
    AaxInstance instance = createInstance();
    ASSERT_NE(instance, nullptr);
    AaxGui gui = createGui(instance.get());
    ASSERT_NE(gui, nullptr);
    fake_effect::Record *record = fakeRecord();
    ASSERT_NE(record, nullptr);
    int window = 0;
    struct Case
    {
        int32_t type;
        void *ptr;
        bool opens;
    } cases[] = {{AAX_eViewContainer_Type_NULL, &window, false},
                 {AAX_eViewContainer_Type_NSView, &window, false},
                 {AAX_eViewContainer_Type_UIView, &window, false},
                 {AAX_eViewContainer_Type_HWND, &window, false},
                 {AAX_eViewContainer_Type_X11Window, nullptr, false},
                 {AAX_eViewContainer_Type_X11Window, &window, true}};
    for (const Case &c : cases)
    {
        TestViewContainer container(c.type, c.ptr);
        record->editorParent = nullptr;
        EXPECT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
        EXPECT_EQ(record->editorsOpen, c.opens ? 1 : 0) << c.type;
        EXPECT_EQ(record->editorParent, c.opens ? &window : nullptr) << c.type;
        EXPECT_EQ(gui->SetViewContainer(nullptr), AAX_SUCCESS);
        EXPECT_EQ(record->editorsOpen, 0) << c.type;
    }
    // Uninitialising takes the GUI out of a container it still has.
    TestViewContainer container(AAX_eViewContainer_Type_X11Window, &window);
    gui->SetViewContainer(&container);
    EXPECT_EQ(record->editorsOpen, 1);
    gui->Uninitialize();
    EXPECT_EQ(record->editorsOpen, 0);
}
