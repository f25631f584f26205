// A hosted plug-in's own editor opens inside our editor: `tonelathe editor`
// shows the patch's panel in a window as a host does, and the plug-in's
// editor window sits in the "VST Plugin" module's place on it. Needs an X
// server: without DISPLAY the suite starts its own Xvfb.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "editor/canvas/canvas.h"
#include "editor/canvas/png_image.h"
#include "tests/plugins/vst_host/vst_host_rig.h"
#include "tests/support/x_display.h"

namespace tl::test {
namespace {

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
    // The plug-in's eight bars, 25 pixels each, in a row somewhere on the
    // panel (under the module's title): find the first, then all of them.
    const editor::SurfaceView view = picture.view();
    auto at = [&](int32_t x, int32_t y) { return view.pixels[size_t(y) * size_t(view.stride) + size_t(x)] & 0xFFFFFF; };
    static const uint32_t kBars[8] = {0xE04040, 0xE0A040, 0xE0E040, 0x40E040, 0x40E0E0, 0x4040E0, 0xA040E0, 0xF0F0F0};
    int32_t found_x = -1, found_y = -1;
    for (int32_t y = 0; y < view.height && found_x < 0; ++y)
        for (int32_t x = 0; x + 200 <= view.width; ++x)
            if (at(x, y) == kBars[0] && at(x + 199, y) == kBars[7]) {
                found_x = x;
                found_y = y;
                break;
            }
    ASSERT_GE(found_x, 0) << "the plug-in's editor is not on the panel (" << shot << ")";
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(at(found_x + 25 * i + 12, found_y + 60), kBars[i]) << i;
    EXPECT_GT(found_y, 5);  // below the title
}

#endif

}  // namespace
}  // namespace tl::test
