// A hosted plug-in's own editor opens inside our editor: the patch's panel
// in a window as a host shows it, with the plug-in's editor window in the
// "VST Plugin" module's place on it. Once through `tonelathe editor`, once
// in this process through our editor window (X11 here, Win32 in the Windows
// build under Wine). Needs an X server: without DISPLAY the suite starts
// its own Xvfb.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "editor/backends/editor_window.h"
#include "editor/canvas/canvas.h"
#include "editor/canvas/png_image.h"
#include "editor/view/panel_session.h"
#include "tests/plugins/vst_host/vst_host_rig.h"
#include "tests/support/x_display.h"
#include "tools/host/host_window.h"

namespace tl::test {
namespace {

constexpr uint32_t kEditorBars[8] = {0xE04040, 0xE0A040, 0xE0E040, 0x40E040, 0x40E0E0, 0x4040E0, 0xA040E0, 0xF0F0F0};

// Where the test plug-in's eight bars (25 by 120 pixels each) start in a
// picture, or {-1, -1}; every bar is checked at its middle.
editor::Point FindEditorBars(const uint32_t* pixels, int32_t width, int32_t height, int32_t stride) {
    auto at = [&](int32_t x, int32_t y) { return pixels[size_t(y) * size_t(stride) + size_t(x)] & 0xFFFFFF; };
    for (int32_t y = 0; y + 120 <= height; ++y)
        for (int32_t x = 0; x + 200 <= width; ++x) {
            if (at(x, y) != kEditorBars[0] || at(x + 199, y) != kEditorBars[7]) continue;
            bool all = true;
            for (int32_t i = 0; i < 8; ++i) all = all && at(x + 25 * i + 12, y + 60) == kEditorBars[i];
            if (all) return {x, y};
        }
    return {-1, -1};
}

class SessionPanelHost final : public editor::PanelHost {
public:
    explicit SessionPanelHost(editor::PanelSession& session) : session_(session) {}
    editor::Point PanelSize() override { return session_.size(); }
    bool PaintPanel(const editor::SurfaceView& surface) override { return session_.paint(surface); }
    bool PanelNeedsPaint() override { return session_.needs_paint(); }
    void PanelInput(const editor::PanelEvent& event) override { session_.input(event); }
    std::string PanelToolTip(editor::Point p) override { return session_.tooltip(p); }

private:
    editor::PanelSession& session_;
};

TEST(VstHostEditor, OurEditorWindowGivesTheHostedEditorAChildWindowAndClosesItFirst) {
    EnsureXDisplay();
    HostedPatch h(TestPlugin("Editor"));
    ASSERT_TRUE(h.loaded) << h.error;
    int32_t width = 0, height = 0;
    h.vst->hosted->EditorSize(&width, &height);
    ASSERT_EQ(width, 200);
    h.p.document().header.panel_size = {width + 40, height + 60};
    editor::PanelSession session(h.p.document());
    ASSERT_TRUE(session.valid());
    SessionPanelHost panel(session);
    std::string error;
    auto host = host::HostWindow::Create(session.size().x, session.size().y, &error);
    ASSERT_NE(host, nullptr) << error;
    auto window = editor::EditorWindow::Open(host->handle(), panel, &error);
    ASSERT_NE(window, nullptr) << error;
    std::vector<uint32_t> pixels;
    editor::Point found{-1, -1};
    // The host's loop, until the plug-in's picture is on the screen.
    for (int round = 0; round < 100 && found.x < 0; ++round) {
        host->Pump();
        window->Idle();
        h.vst->hosted->Idle();
        host->Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(host->Capture(&pixels));
        found = FindEditorBars(pixels.data(), session.size().x, session.size().y, session.size().x);
    }
    EXPECT_GE(found.x, 0) << "the plug-in's editor is not on the panel";
    EXPECT_GT(found.y, 5);  // below the module's title
    // The editor is open: a second open is refused.
    EXPECT_FALSE(h.vst->hosted->OpenEditor(host->handle()));
    // Our window goes first: the plug-in closes its editor while the child
    // still exists, and can open it again afterwards.
    window.reset();
    host->Pump();
    ASSERT_TRUE(host->Capture(&pixels));
    EXPECT_LT(FindEditorBars(pixels.data(), session.size().x, session.size().y, session.size().x).x, 0);
    ASSERT_TRUE(h.vst->hosted->OpenEditor(host->handle()));
    h.vst->hosted->CloseEditor();
}

#if defined(TL_TOOL) && defined(__linux__)

TEST(VstHostEditor, AHostedPlugInsOwnEditorOpensInsideOurPanel) {
    EnsureXDisplay();
    HostedPatch h(TestPlugin("Editor"));
    ASSERT_TRUE(h.loaded) << h.error;
    ASSERT_TRUE(h.vst->hosted->HasEditor());
    int32_t width = 0, height = 0;
    h.vst->hosted->EditorSize(&width, &height);
    ASSERT_GT(width, 20);
    h.p.document().header.panel_size = {width + 40, height + 60};
    h.WireHost(1);
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::filesystem::path patch = dir / "tl-vsthost-editor.tldoc", shot = dir / "tl-vsthost-editor.png";
    h.p.Save(patch);
    const std::string command = std::string("'") + TL_TOOL + "' editor '" + patch.string() + "' --idle-ms 800 --shot '" +
                                shot.string() + "' >'" + (dir / "tl-vsthost-editor.log").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << std::ifstream(dir / "tl-vsthost-editor.log").rdbuf();

    std::ifstream in(shot, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    editor::PixelSurface picture(1, 1);
    std::string error;
    ASSERT_TRUE(editor::DecodePng(bytes, &picture, &error)) << error;
    // The plug-in's eight bars somewhere on the panel, under the module's title.
    const editor::SurfaceView view = picture.view();
    const editor::Point found = FindEditorBars(view.pixels, view.width, view.height, view.stride);
    ASSERT_GE(found.x, 0) << "the plug-in's editor is not on the panel (" << shot << ")";
    EXPECT_GT(found.y, 5);
}

#endif

}  // namespace
}  // namespace tl::test
