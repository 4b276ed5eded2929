// The installed plug-in through the AAX library, driven as a host drives it: its description, a
// note rendered at its pitch and ended during a bypass, state carried from one instance to
// another, and its editor in an X11 window on the virtual display.
#include "tests/support/VirtualDisplay.h"
#include "tests/wrappers/AaxHost.h"
#include "tests/wrappers/AudioChecks.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <chrono>
#include <thread>

namespace
{
// Used for the controller, for turning seconds into samples and for measuring pitch, so the three
// cannot disagree.
constexpr double rate = 48000.0;
constexpr int32_t blockSize = 512;
constexpr AAX_CTypeID vstChunk = AAX_FourCC('V', 'S', 'T', ' ');

class AaxInstalledPlugin : public AaxLibrary
{
protected:
    void SetUp() override
    {
        product.reset(); // its environment goes before the next one's is set
        product = std::make_unique<FakeProduct>(FakeProduct::CopyOfInstalled());
        controller.sampleRate = rate;
        // Comes last because it loads the library, which must find the copy of the installed
        // product in place and not the default fake one.
        AaxLibrary::SetUp();
    }

    // Renders the time in buffers while the host plays; the packets go into the first buffer.
    std::vector<std::vector<float>> play(AAX_IEffectParameters &instance, double seconds,
                                         const std::vector<AAX_CMidiPacket> &packets = {})
    {
        transport.playing = true;
        // Two channels are assumed here and in the loop below, which fits the controller's default
        // stereo output. A mono format would make block[1] run past the end.
        std::vector<std::vector<float>> out(2);
        const int total = static_cast<int>(seconds * rate);
        // Rounds up to whole buffers: 0.5 s is 24000 samples, which takes 47 buffers and returns
        // 24064 samples.
        for (int done = 0; done < total; done += blockSize)
        {
            // Later buffers get an empty list, as otherwise the note-on would be struck again
            // every 512 samples.
            const auto block =
                render(instance, blockSize, done == 0 ? packets : std::vector<AAX_CMidiPacket>{});
            for (size_t c = 0; c < 2; ++c)
                out[c].insert(out[c].end(), block[c].begin(), block[c].end());
        }
        return out;
    }

    // Returns header and data without the spare room. GetChunkSize gives an upper limit, so the
    // buffer is cut to the size the fetched chunk states, and two results can then be compared
    // byte for byte.
    std::vector<unsigned char> chunkBytes(AAX_IEffectParameters &instance)
    {
        uint32_t size = 0;
        EXPECT_EQ(instance.GetChunkSize(vstChunk, &size), AAX_SUCCESS);
        std::vector<unsigned char> bytes(AAX_kPlugInChunkHeaderSize + size);
        auto *chunk = reinterpret_cast<AAX_SPlugInChunk *>(bytes.data());
        EXPECT_EQ(instance.GetChunk(vstChunk, chunk), AAX_SUCCESS);
        bytes.resize(AAX_kPlugInChunkHeaderSize + static_cast<size_t>(chunk->fSize));
        return bytes;
    }
};

// The signal must be at least as long as the time asked for. A quarter of a second is the last
// 12000 samples.
std::vector<float> tail(const std::vector<float> &signal, double seconds)
{
    const size_t n = static_cast<size_t>(seconds * rate);
    return std::vector<float>(signal.end() - static_cast<std::ptrdiff_t>(n), signal.end());
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
// A top-level X11 window of the editor's size, handed to the GUI as the host's container.
class X11Container : public AAX_IViewContainer
{
public:
    X11Container(int width, int height) : w(width), h(height)
    {
        // A null name means the display named by the environment, so the virtual display has to be
        // chosen before this object is made. On failure the window stays 0 and GetPtr returns
        // null, which the test checks.
        display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return;
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0,
                                     static_cast<unsigned>(w), static_cast<unsigned>(h), 0, 0, 0);
        XMapWindow(display, window);
        // Waits until the server has handled the requests, so the window exists before its id is
        // used over another connection.
        XSync(display, False);
    }
    ~X11Container()
    {
        if (display == nullptr)
            return;
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
    int32_t GetType() override { return AAX_eViewContainer_Type_X11Window; }
    // The window's id itself is carried in the pointer. It is not an address and must not be
    // dereferenced.
    void *GetPtr() override { return reinterpret_cast<void *>(window); }

    // How many of the window's pixels have the colour (0xRRGGBB), after the events so far.
    size_t pixelsOf(uint32_t colour)
    {
        if (display == nullptr)
            return 0;
        // Takes this connection's waiting events off the queue, so they do not pile up while the
        // test polls.
        while (XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
        }
        XImage *image = XGetImage(display, window, 0, 0, static_cast<unsigned>(w),
                                  static_cast<unsigned>(h), AllPlanes, ZPixmap);
        if (image == nullptr)
            return 0;
        size_t count = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                count += (XGetPixel(image, x, y) & 0xFFFFFFu) == colour;
        XDestroyImage(image);
        return count;
    }

private:
    Display *display = nullptr;
    Window window = 0;
    int w, h;
};
#pragma GCC diagnostic pop
} // namespace

TEST_F(AaxInstalledPlugin, DescribesTheInstrument)
{
    const RecordingDescriptor *effect = registeredEffect();
    ASSERT_NE(effect, nullptr);
    // Index 0 exists because registeredEffect() returns a descriptor only when exactly one effect
    // was added.
    EXPECT_EQ(collection.effects[0].id, "com.tevrin-sound.Oxlin Parvek KP-5 AAX");
    EXPECT_EQ(effect->categories, std::vector<uint32_t>{AAX_ePlugInCategory_SWGenerators});
    EXPECT_EQ(collection.manufacturer, "Tevrin Sound Labs");
    EXPECT_EQ(collection.packageNames,
              (std::vector<std::string>{"Oxlin Parvek KP-5", "Oxlin Parvek 5"}));
    ASSERT_EQ(effect->components.size(), 1u);
    const RecordingComponent &component = *effect->components[0];
    EXPECT_EQ(component.properties.at(AAX_eProperty_OutputStemFormat), AAX_eStemFormat_Stereo);
    EXPECT_EQ(component.properties.at(AAX_eProperty_ProductID), AAX_FourCC('Z', 'U', 'D', 'A'));
    EXPECT_EQ(component.properties.at(AAX_eProperty_UsesHostGeneratedGUI), 0);
    ASSERT_EQ(component.midiNodes.size(), 2u);
    EXPECT_EQ(component.midiNodes[0].name, "Oxlin Parvek KP-5 MIDI In");
    EXPECT_EQ(effect->procs.count(kAAX_ProcPtrID_Create_EffectGUI), 1u);
}

// A note released while the instance is bypassed ends like one released while it plays.
TEST_F(AaxInstalledPlugin, ANotePlaysAtItsPitchAndEndsWhenReleasedDuringABypass)
{
    // Both instances get the same note and the same bypass, and only one gets the note-off. The
    // held one is the control: it shows that the bypass alone does not end the note.
    AaxInstance held = createInstance();
    AaxInstance released = createInstance();
    ASSERT_TRUE(held != nullptr && released != nullptr);
    // Key 69 is the A at 440 Hz.
    const AAX_CMidiPacket noteOn = midiPacket(0, 0x90, 69, 100);
    for (AAX_IEffectParameters *instance : {held.get(), released.get()})
    {
        const auto start = play(*instance, 0.5, {noteOn});
        EXPECT_GT(peakOf(start[0]), 0.01f);
        EXPECT_LE(peakOf(start[0]), 1.0f);
        // Three percent allows 426.8 to 453.2 Hz. A semitone is about 6 percent, so a neighbouring
        // key would fail.
        EXPECT_NEAR(pitchOf(start[0], 4800, rate), 440.0, 440.0 * 0.03);
        instance->UpdateParameterNormalizedValue("MasterBypassID", 1.0);
    }
    // Both instances render for the same time during the bypass, and the note-off arrives in the
    // first of those buffers.
    play(*held, 0.1);
    play(*released, 0.1, {midiPacket(0, 0x80, 69, 0)});
    for (AAX_IEffectParameters *instance : {held.get(), released.get()})
        instance->UpdateParameterNormalizedValue("MasterBypassID", 0.0);
    const auto stillHeld = play(*held, 2.0);
    const auto ended = play(*released, 2.0);
    // Only the last quarter of the two seconds is measured, which leaves the released note time to
    // fade. The limits lie a factor of ten apart, so a faint remainder cannot satisfy both.
    EXPECT_GT(peakOf(tail(stillHeld[0], 0.25)), 0.01f);
    EXPECT_LT(peakOf(tail(ended[0], 0.25)), 0.001f);
}

TEST_F(AaxInstalledPlugin, StateRestoredIntoAnotherInstanceGivesTheSameBytesAndSound)
{
    AaxInstance first = createInstance();
    AaxInstance second = createInstance();
    ASSERT_TRUE(first != nullptr && second != nullptr);
    first->UpdateParameterNormalizedValue("7", 0.3);  // cutoff
    first->UpdateParameterNormalizedValue("11", 0.8); // sustain
    const std::vector<unsigned char> saved = chunkBytes(*first);
    // More than a bare header is required, as otherwise the comparison below could succeed without
    // any state.
    ASSERT_GT(saved.size(), AAX_kPlugInChunkHeaderSize);
    ASSERT_EQ(second->SetChunk(vstChunk, reinterpret_cast<const AAX_SPlugInChunk *>(saved.data())),
              AAX_SUCCESS);
    EXPECT_EQ(chunkBytes(*second), saved);
    const AAX_CMidiPacket noteOn = midiPacket(0, 0x90, 60, 100);
    // Samples are compared for exact equality, so the sound must depend on state and notes alone.
    // The order in which the two play() calls run is not fixed by the language, and the result
    // must not depend on it.
    EXPECT_EQ(play(*first, 0.5, {noteOn}), play(*second, 0.5, {noteOn}));
}

TEST_F(AaxInstalledPlugin, TheEditorOpensInAnX11ContainerAndShowsThePanel)
{
    // Has to come before the container, which opens whatever display the environment names.
    ASSERT_TRUE(useVirtualDisplay());
    AaxInstance instance = createInstance();
    ASSERT_NE(instance, nullptr);
    AaxGui gui = createGui(instance.get());
    ASSERT_NE(gui, nullptr);
    AAX_Point size;
    ASSERT_EQ(gui->GetViewSize(&size), AAX_SUCCESS);
    EXPECT_EQ(size.horz, 640.0f);
    EXPECT_EQ(size.vert, 400.0f);
    X11Container container(static_cast<int>(size.horz), static_cast<int>(size.vert));
    ASSERT_NE(container.GetPtr(), nullptr);
    gui->SetViewContainer(&container);
    // app.lua's panel colour covers most of the window once it has painted; a loaded machine may
    // take long to paint.
    constexpr uint32_t panel = 0x181A1E;
    // Half of the 256000 pixels, so 128000, which leaves the rest for controls and text.
    const size_t half = 640u * 400u / 2;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Looks every 50 ms and stops as soon as enough is painted. Running out of time is no failure
    // in itself: the count taken after the loop decides.
    while (container.pixelsOf(panel) <= half && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_GT(container.pixelsOf(panel), half);
    // The container is declared after the GUI and so is destroyed before it. Taking the GUI out
    // first closes the editor while its parent window still exists.
    gui->SetViewContainer(nullptr);
    gui.reset();
}
