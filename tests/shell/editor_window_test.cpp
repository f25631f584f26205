// The editor as a host opens it: a window of the host's, effEditOpen, the
// host's idle loop, input as real window events (X11 here, Win32 messages in
// the Windows build), and the pixels read back from the screen. The panel
// the plug-in draws headless is the reference: every pixel must match.
#include <cstdlib>
#include <optional>

#include "tests/shell/shell_fixture.h"
#include "tests/support/x_display.h"
#include "tools/host/host_window.h"
#include "vst/audio_effect.h"

#if !defined(_WIN32)
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

// Last: Xlib's macros reach nothing of ours.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#endif


namespace tl::test {
namespace {

// The saw voice's panel: 220 x 170, its "Cutoff" knob (host parameter 0).
constexpr int32_t kSawPanelWidth = 220, kSawPanelHeight = 170;
constexpr int32_t kSawKnobX = 68, kSawKnobY = 110;
constexpr int32_t kCutoffParameter = 0;

std::vector<uint32_t> HeadlessPanel(vsthost::HostedPlugin& plugin) {
    vst2::TonelathePanelSnapshot snapshot{};
    snapshot.size = int32_t(sizeof snapshot);
    std::vector<uint32_t> pixels(size_t(kSawPanelWidth) * size_t(kSawPanelHeight));
    snapshot.width = kSawPanelWidth;
    snapshot.height = kSawPanelHeight;
    snapshot.stride = kSawPanelWidth;
    snapshot.pixels = pixels.data();
    EXPECT_EQ(plugin.Dispatch(vst2::effVendorSpecific, vst2::kTonelathePanelCall, 0, &snapshot), 1);
    return pixels;
}

class EditorWindowTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        EnsureXDisplay();
    }

    std::unique_ptr<host::HostWindow> Window() {
        std::string error;
        auto window = host::HostWindow::Create(kSawPanelWidth, kSawPanelHeight, &error);
        EXPECT_NE(window, nullptr) << error;
        return window;
    }
    // A few rounds of the host's loop.
    static void Idle(vsthost::HostedPlugin& plugin, host::HostWindow& window) {
        for (int i = 0; i < 3; ++i) {
            window.Pump();
            plugin.Dispatch(vst2::effEditIdle);
        }
        window.Pump();
    }
    static std::vector<uint32_t> Screen(host::HostWindow& window) {
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(window.Capture(&pixels));
        return pixels;
    }
    static void Drag(vsthost::HostedPlugin& plugin, host::HostWindow& window, int32_t dy) {
        ASSERT_TRUE(window.Send(vst2::kPanelPress, kSawKnobX, kSawKnobY, 0, 0));
        Idle(plugin, window);
        for (int i = 1; i <= 10; ++i) {
            ASSERT_TRUE(window.Send(vst2::kPanelMove, kSawKnobX, kSawKnobY + dy * i / 10, 0, 0));
            Idle(plugin, window);
        }
        ASSERT_TRUE(window.Send(vst2::kPanelRelease, kSawKnobX, kSawKnobY + dy, 0, 0));
        Idle(plugin, window);
    }
};

TEST_F(EditorWindowTest, TheWindowShowsThePanelPixelForPixelAndReopensWithTheValuesOfTheMoment) {
    std::string error;
    auto plugin = vsthost::HostedPlugin::Load(SawVoiceLibrary(), &error);
    ASSERT_NE(plugin, nullptr) << error;
    ASSERT_TRUE(plugin->effect()->flags & vst2::effFlagsHasEditor);
    // Hosts ask for the size first.
    vstkit::ERect* rect = nullptr;
    ASSERT_EQ(plugin->Dispatch(vst2::effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, kSawPanelHeight);
    EXPECT_EQ(rect->right, kSawPanelWidth);

    auto window = Window();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(plugin->Dispatch(vst2::effEditOpen, 0, 0, window->handle()), 1);
    Idle(*plugin, *window);
    const std::vector<uint32_t> first = Screen(*window);
    EXPECT_TRUE(first == HeadlessPanel(*plugin)) << "the window differs from the headless panel";

    // Closed, the host changes a parameter; the reopened window shows it.
    plugin->Dispatch(vst2::effEditClose);
    Idle(*plugin, *window);
    EXPECT_FALSE(window->HasChild());
    plugin->effect()->setParameter(plugin->effect(), kCutoffParameter, 0.1f);
    ASSERT_EQ(plugin->Dispatch(vst2::effEditOpen, 0, 0, window->handle()), 1);
    Idle(*plugin, *window);
    const std::vector<uint32_t> second = Screen(*window);
    EXPECT_TRUE(second == HeadlessPanel(*plugin)) << "the reopened window differs from the headless panel";
    EXPECT_FALSE(second == first) << "the reopened window does not show the new value";

    // A host write while the window is open redraws it at the next idle.
    plugin->effect()->setParameter(plugin->effect(), kCutoffParameter, 0.9f);
    Idle(*plugin, *window);
    EXPECT_TRUE(Screen(*window) == HeadlessPanel(*plugin)) << "a host write did not redraw the window";
    plugin->Dispatch(vst2::effEditClose);
}

TEST_F(EditorWindowTest, AHundredPixelDragAutomatesHalfTheRangeAndStrayInputChangesNothing) {
    std::string error;
    auto plugin = vsthost::HostedPlugin::Load(SawVoiceLibrary(), &error);
    ASSERT_NE(plugin, nullptr) << error;
    plugin->effect()->setParameter(plugin->effect(), kCutoffParameter, 0.25f);
    std::vector<std::pair<int32_t, float>> automation;
    plugin->on_automate = [&](int32_t index, float value) { automation.emplace_back(index, value); };
    auto window = Window();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(plugin->Dispatch(vst2::effEditOpen, 0, 0, window->handle()), 1);
    Idle(*plugin, *window);

    Drag(*plugin, *window, -100);
    ASSERT_FALSE(automation.empty());
    EXPECT_EQ(automation.back().first, kCutoffParameter);
    EXPECT_NEAR(automation.back().second, 0.75f, 1e-5);

    // A move after the button went up, and a right click: no change, no automation.
    const size_t before = automation.size();
    ASSERT_TRUE(window->Send(vst2::kPanelMove, kSawKnobX, kSawKnobY - 80, 0, 0));
    ASSERT_TRUE(window->SendRightClick(kSawKnobX, kSawKnobY));
    Idle(*plugin, *window);
    EXPECT_EQ(automation.size(), before);
    EXPECT_NEAR(plugin->effect()->getParameter(plugin->effect(), kCutoffParameter), 0.75f, 1e-5);

    // A right click in the middle of a drag neither ends it nor opens anything.
    ASSERT_TRUE(window->Send(vst2::kPanelPress, kSawKnobX, kSawKnobY, 0, 0));
    ASSERT_TRUE(window->SendRightClick(kSawKnobX, kSawKnobY));
    ASSERT_TRUE(window->Send(vst2::kPanelMove, kSawKnobX, kSawKnobY + 100, 0, 0));
    ASSERT_TRUE(window->Send(vst2::kPanelRelease, kSawKnobX, kSawKnobY + 100, 0, 0));
    Idle(*plugin, *window);
    EXPECT_NEAR(plugin->effect()->getParameter(plugin->effect(), kCutoffParameter), 0.25f, 1e-5);
    plugin->Dispatch(vst2::effEditClose);
}

// Each editor keeps its own focused control: a click in another instance's
// editor does not take it, so keys sent to the first still reach its knob.
TEST_F(EditorWindowTest, TwoInstancesInOneProcessKeepTheirOwnFocus) {
    std::string error;
    auto a = vsthost::HostedPlugin::Load(SawVoiceLibrary(), &error);
    auto b = vsthost::HostedPlugin::Load(SawVoiceLibrary(), &error);
    ASSERT_TRUE(a && b) << error;
    a->effect()->setParameter(a->effect(), kCutoffParameter, 0.25f);
    b->effect()->setParameter(b->effect(), kCutoffParameter, 0.25f);
    auto window_a = Window();
    auto window_b = Window();
    ASSERT_TRUE(window_a && window_b);
    ASSERT_EQ(a->Dispatch(vst2::effEditOpen, 0, 0, window_a->handle()), 1);
    ASSERT_EQ(b->Dispatch(vst2::effEditOpen, 0, 0, window_b->handle()), 1);

    for (auto [plugin, window] : {std::pair{a.get(), window_a.get()}, std::pair{b.get(), window_b.get()}}) {
        ASSERT_TRUE(window->Send(vst2::kPanelPress, kSawKnobX, kSawKnobY, 0, 0));
        ASSERT_TRUE(window->Send(vst2::kPanelRelease, kSawKnobX, kSawKnobY, 0, 0));
        Idle(*plugin, *window);
    }
    constexpr int32_t kUp = 38;
    ASSERT_TRUE(window_a->Send(vst2::kPanelKeyDown, 0, 0, kUp, 0));
    ASSERT_TRUE(window_a->Send(vst2::kPanelKeyUp, 0, 0, kUp, 0));
    Idle(*a, *window_a);
    EXPECT_GT(a->effect()->getParameter(a->effect(), kCutoffParameter), 0.25f);
    EXPECT_NEAR(b->effect()->getParameter(b->effect(), kCutoffParameter), 0.25f, 1e-6);
    a->Dispatch(vst2::effEditClose);
    b->Dispatch(vst2::effEditClose);
}

// Under AddressSanitizer a leak fails the suite at exit; each close must
// also take the plug-in's window away.
TEST_F(EditorWindowTest, OpeningAndClosingTwoHundredTimesLeavesNoWindowBehind) {
    std::string error;
    auto plugin = vsthost::HostedPlugin::Load(SawVoiceLibrary(), &error);
    ASSERT_NE(plugin, nullptr) << error;
    auto window = Window();
    ASSERT_NE(window, nullptr);
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(plugin->Dispatch(vst2::effEditOpen, 0, 0, window->handle()), 1) << "open " << i;
        plugin->Dispatch(vst2::effEditIdle);
        plugin->Dispatch(vst2::effEditClose);
        window->Pump();
        ASSERT_FALSE(window->HasChild()) << "close " << i;
    }
}


#if !defined(_WIN32)
// X11 has no menus or message boxes of its own: the editor draws them in
// pop-up windows with their own event loop. A right click on the bare panel
// of a patch with an information text opens the menu; its "About..." opens
// the About box, shown from the idle call; a click and a key close them.
TEST_F(EditorWindowTest, OnX11TheMenuAndTheAboutBoxArePopUpsThatTakeAClickAndAKey) {
    const std::filesystem::path examples = std::filesystem::path(TL_TEST_SOURCE_DIR).parent_path() / "examples";
    std::ifstream in(examples / "saw_voice.tlpatch");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto replace = [&](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    replace("  panel-size 220 170\n", "  panel-size 220 170\n  information \"A saw through a filter.\"\n");
    replace("\"skins/default\"", "\"" + (examples / "skins" / "default").generic_string() + "\"");
    const std::filesystem::path patch = folder_ / "about.tlpatch";
    std::ofstream(patch) << text;
    std::string error;
    const std::filesystem::path library = cli::BundlePatch(patch, Library(), folder_ / "About", &error);
    ASSERT_FALSE(library.empty()) << error;
    auto plugin = vsthost::HostedPlugin::Load(library, &error);
    ASSERT_NE(plugin, nullptr) << error;
    auto window = Window();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(plugin->Dispatch(vst2::effEditOpen, 0, 0, window->handle()), 1);
    Idle(*plugin, *window);

    // Another connection plays the user: it waits for each pop-up and
    // answers it, the menu with a click on its first entry, the box with a key.
    std::vector<std::pair<int, int>> sizes;
    std::thread user([&] {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) return;
        const ::Window root = DefaultRootWindow(display);
        for (int answered = 0; answered < 2;) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            ::Window popup = 0;
            while (popup == 0 && std::chrono::steady_clock::now() < deadline) {
                ::Window r = 0, p = 0, *children = nullptr;
                unsigned count = 0;
                XQueryTree(display, root, &r, &p, &children, &count);
                for (unsigned i = 0; i < count; ++i) {
                    XWindowAttributes a;
                    if (XGetWindowAttributes(display, children[i], &a) && a.override_redirect &&
                        a.map_state == IsViewable) {
                        popup = children[i];
                        sizes.emplace_back(a.width, a.height);
                    }
                }
                if (children != nullptr) XFree(children);
                if (popup == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (popup == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            XEvent event{};
            if (answered == 0) {
                event.xbutton.type = ButtonPress;
                event.xbutton.button = Button1;
                event.xbutton.x = 10;
                event.xbutton.y = 5;
            } else {
                event.xkey.type = KeyPress;
                event.xkey.keycode = XKeysymToKeycode(display, XK_Escape);
            }
            event.xany.window = popup;
            event.xany.display = display;
            XSendEvent(display, popup, False, 0, &event);
            XSync(display, False);
            ++answered;
            // Gone before the next one is looked for.
            for (int i = 0; i < 250; ++i) {
                XWindowAttributes a;
                XSync(display, False);
                int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
                const bool gone = !XGetWindowAttributes(display, popup, &a) || a.map_state != IsViewable;
                XSync(display, False);
                XSetErrorHandler(previous);
                if (gone) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        XCloseDisplay(display);
    });
    ASSERT_TRUE(window->SendRightClick(5, 5));
    Idle(*plugin, *window);  // the menu, then the About box, each until answered
    user.join();
    ASSERT_EQ(sizes.size(), 2u) << "the menu and the About box did not both appear";
    EXPECT_GT(sizes[1].second, sizes[0].second) << "the About box shows title and text, the menu one entry";
    // The editor goes on as before.
    EXPECT_TRUE(Screen(*window) == HeadlessPanel(*plugin));
    plugin->Dispatch(vst2::effEditClose);
}
#endif

}  // namespace
}  // namespace tl::test
