// The panel of a patch: the background, group boxes and module titles drawn
// from the document and its skin, headless, as the editor window shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "document/model/patch_text.h"
#include "editor/skin/skin.h"
#include "editor/skin/skin_files.h"
#include "editor/text/text_renderer.h"
#include "editor/controls/bitmap_control.h"
#include "editor/view/about_box.h"
#include "editor/view/module_frame.h"
#include "editor/view/panel_session.h"
#include "editor/view/panel_view.h"
#include "editor/view/text_label.h"
#include "platform/messages.h"
#include "registry/module_registry.h"
#include "shell/module_library.h"
#include "tests/editor/editor_test_support.h"
#include "tests/editor/view/stub_parameter.h"

namespace tl::editor {
namespace {

// Turns short patch texts into documents and checks what the editor makes of them: pixels, frame
// rectangles, messages, and answers to mouse and menu. The text helpers return fragments that nest
// by plain concatenation, and Build parses the whole, reading skin folders from the source tree. A
// test then either renders in one call onto a PixelSurface or opens a view or session and drives
// it. The document has to outlive the view opened on it, and a message sink or handler has to be
// in place before the step it watches.
class PanelTest : public ::testing::Test {
protected:
    PanelTest() {
        // GoogleTest builds a new fixture for each test, so this acquire and the release in the
        // destructor pair up once per test, even when an ASSERT ends the test early.
        AcquireRegistry("", "test", &CreateModuleRegistry);
        test::ForwardEditorMessages();
    }
    ~PanelTest() override { ReleaseRegistry(); }

    // A document from patch text; "skin-folder" lines name folders of the
    // source tree.
    std::unique_ptr<doc::CTonelatheDocBase> Build(const std::string& text) {
        doc::PatchTextOptions options;
        // The callback gets the skin's name first and the folder second, while ReadSkinFolder
        // takes the resolved path first. Swapping them would still compile, since both are text.
        options.read_skin_folder = [](const std::string& name, const std::string& folder, std::string* error) {
            return ReadSkinFolder(test::SourcePath(folder), name, error);
        };
        std::string error;
        auto doc = doc::BuildPatchText(text, &error, options);
        // ASSERT_NE cannot be used here because it returns without a value. A failed parse is
        // recorded with its error text and null is returned, so callers check the document
        // themselves before using it.
        EXPECT_NE(doc, nullptr) << error;
        return doc;
    }
};

// The fragment is indented for a place inside Patch and closes with a line of four spaces and
// "end", which WithHint searches for. Plug 11 carries show_title: "1" shows the title, "0" hides
// it.
std::string Slider(const std::string& title, Rect r, const std::string& show_title) {
    // Four 32-bit numbers of at most 11 characters, three spaces and the terminator need 48 bytes,
    // so 64 hold any rectangle.
    char rect[64];
    std::snprintf(rect, sizeof rect, "%d %d %d %d", r.left, r.top, r.right, r.bottom);
    return "    Ctl_Slider \"" + title + "\"\n      type \"BI5\"\n      panel-rect " + rect +
           "\n      plug plain 0 value \"0\"\n      plug plain 1 value \"0\"\n      plug plain 2 value \"\"\n"
           "      plug plain 3 value \"-1\"\n      plug plain 4 value \"0\"\n      plug plain 5 value \"0\"\n"
           "      plug plain 6 value \"\"\n      plug plain 7 value \"0\"\n      plug plain 8 value \"10\"\n"
           "      plug plain 9 value \"3\"\n      plug plain 10 value \"1\"\n      plug plain 11 value \"" +
           show_title + "\"\n    end\n";
}

std::string WithHint(const std::string& control, const std::string& hint) {
    // Cuts the fragment at its last closing line, inserts the hint and closes it again. The hint
    // has to land before that line to belong to the control.
    return control.substr(0, control.rfind("    end\n")) + "      hint \"" + hint + "\"\n    end\n";
}

std::string Box(const std::string& caption, Rect r) {
    char rect[64];
    std::snprintf(rect, sizeof rect, "%d %d %d %d", r.left, r.top, r.right, r.bottom);
    return "    CPanelBox2 \"" + caption + "\"\n      type \"BI35\"\n      panel-rect " + rect + "\n    end\n";
}

// The skin lines stand between the header and the object tree and must end in a newline, because
// "top" follows directly. An empty string gives a patch without a skin.
std::string Patch(const std::string& skin_lines, const std::string& children, int w, int h) {
    return "version 94720\nheader\n  panel-size " + std::to_string(w) + " " + std::to_string(h) + "\nend\n" + skin_lines +
           "top CContainer \"Main\"\n  CContainer \"Patch\"\n    type \"BI3\"\n" + children + "  end\nend\n";
}

TEST_F(PanelTest, GoldenGroupsAndTitlesOnTheDefaultSkin) {
    if (!std::filesystem::is_directory(test::SourcePath("examples/skins/default"))) GTEST_SKIP();
    // The box with the empty caption and the slider with "0" put the untitled forms into the same
    // picture as the titled ones.
    auto doc = Build(Patch("skin-folder \"default\" \"examples/skins/default\"\n",
                           Box("OSCILLATOR", {6, 4, 150, 116}) + Box("", {160, 20, 234, 116}) +
                               Slider("Pitch", {24, 40, 74, 90}, "1") + Slider("Fine Tune", {84, 40, 134, 90}, "1") +
                               Slider("Hidden", {176, 40, 220, 90}, "0"),
                           240, 124));
    ASSERT_TRUE(doc);
    PixelSurface surface(240, 124);
    ASSERT_TRUE(RenderPanel(*doc, surface.view()));
    test::ExpectMatchesGolden(surface, test::GoldenFolder("view"), "groups_and_titles");
}

// A skin in patch text: an image of plain colours, pixels as BBGGRRTT.
std::string Image(const std::string& name, int w, int h, const std::vector<Colour>& pixels) {
    std::string hex;
    char part[16];
    for (Colour c : pixels) {
        // The shift moves the three colour bytes up and leaves the last byte zero: Rgb(10, 0, 0)
        // is written as 00000a00.
        std::snprintf(part, sizeof part, "%08x", unsigned(c << 8));
        hex += part;
    }
    return "  image \"" + name + "\" " + std::to_string(w) + " " + std::to_string(h) + " 0 " + hex + "\n";
}

TEST_F(PanelTest, BackgroundIsTiledUnlessItsDescriptorSaysOnce) {
    // Four different colours make a shifted, mirrored or transposed tile visible. The panel is 5
    // by 5, no multiple of the 2 by 2 tile, so the last row and column also test a tile that is
    // cut off.
    const Colour a = Rgb(10, 0, 0), b = Rgb(0, 20, 0), c = Rgb(0, 0, 30), d = Rgb(40, 40, 40);
    const std::string tile = Image("background", 2, 2, {a, b, c, d});
    auto tiled = Build(Patch("skin \"default\"\n" + tile + "end\n", "", 5, 5));
    ASSERT_TRUE(tiled);
    PixelSurface surface(5, 5, Rgb(1, 1, 1));
    ASSERT_TRUE(RenderPanel(*tiled, surface.view()));
    // The parity of x and y picks the tile pixel: (3, 2) has odd x and even y and so shows b, and
    // (4, 4) starts a new tile with a.
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(surface.at(x, y), (y % 2 ? (x % 2 ? d : c) : (x % 2 ? b : a))) << x << "," << y;
}

TEST_F(PanelTest, BackgroundDrawnOnceWithTiledFalse) {
    // An animated image whose mode letter is 1 ("tiled false"), frame 1 by 1.
    auto once = Build(Patch("skin \"default\"\n  anim-image \"background\" 2 1 0 00000a0000140000 5 1 50 0 0 0 10 10 "
                            "1 1 0 1\nend\n",
                            "", 3, 2));
    ASSERT_TRUE(once);
    // The fill differs from both the image and white, so the white pixels below prove that the
    // panel painted there and did not just leave the surface alone.
    PixelSurface surface(3, 2, Rgb(1, 1, 1));
    ASSERT_TRUE(RenderPanel(*once, surface.view()));
    // Only the first frame, 00000a00, appears. Were the whole 2 by 1 image drawn, the pixel to its
    // right would be Rgb(0, 20, 0).
    EXPECT_EQ(surface.at(0, 0), Rgb(10, 0, 0));
    EXPECT_EQ(surface.at(1, 0), Rgb(255, 255, 255));  // the window's own background
    EXPECT_EQ(surface.at(0, 1), Rgb(255, 255, 255));
}

TEST_F(PanelTest, AGroupBoxWithoutLinesStaysClosedAndThePanelStillDraws) {
    auto doc = Build(Patch("skin \"default\"\n" + Image("background", 1, 1, {Rgb(5, 5, 5)}) + "end\n",
                           Box("NO LINES", {0, 0, 20, 20}) + Slider("Level", {2, 2, 40, 40}, "1"), 60, 40));
    ASSERT_TRUE(doc);
    // The sink has to exist before rendering, since the missing images are reported while the
    // panel is drawn.
    platform::CapturingMessageSink messages;
    PixelSurface surface(60, 40);
    ASSERT_TRUE(RenderPanel(*doc, surface.view()));
    const auto shown = messages.Taken();
    ASSERT_EQ(shown.size(), 2u);  // the box's "lines" and the slider's knob
    for (const auto& message : shown) EXPECT_NE(message.text.find("Error Loading Standard Skin"), std::string::npos);
    int ink = 0;  // the title's pixels; everything else is background
    // pixels() yields stored surface values, so the background colour is converted with
    // SurfacePixel before the comparison.
    for (uint32_t p : surface.pixels()) ink += p != SurfacePixel(Rgb(5, 5, 5));
    EXPECT_GT(ink, 10);
}

TEST_F(PanelTest, FramesTakeTheStoredPlaceAndTheirTitlesSize) {
    // The stored right and bottom, 99 and 99, match neither expected frame: only the left and top
    // of a panel rectangle are kept, and the size comes from the contents.
    auto doc = Build(Patch("", Slider("Cutoff", {30, 40, 99, 99}, "1") + Slider("Quiet", {70, 40, 99, 99}, "0"), 200, 100));
    ASSERT_TRUE(doc);
    CTonelatheViewBase view(doc->patch_container());
    view.set_rect({0, 0, 200, 100});
    view.open();
    ASSERT_NE(view.child(), nullptr);
    std::vector<Rect> frames;
    auto it = view.child()->create_child_iterator();
    for (it->first(); !it->done(); it->next()) frames.push_back(it->current()->get_rect());
    ASSERT_EQ(frames.size(), 2u);
    // Without a skin the built-in category: "System", 12 pixels.
    const TextRenderer& text = DefaultTextRenderer();
    const Point title = text.Measure({"System", 12}, "Cutoff");
    // A hidden title is measured as three spaces, so its row keeps the height of a line of text.
    const Point blank = text.Measure({"System", 12}, "   ");
    // Under the title row a knob whose image is missing (20 by 20), then a
    // read-out of five characters.
    const Point c = get_char_size(get_font_info(nullptr, "control_edit"));
    const int32_t readout = 5 * c.x + 2;
    // The widest of the three rows sets the width and their heights add up, each with one more
    // pixel. With characters 6 pixels wide the read-out takes 5 * 6 + 2 = 32 and so outdoes the
    // 20-pixel knob.
    EXPECT_EQ(frames[0], (Rect{30, 40, 30 + std::max({title.x, 20, readout}) + 1, 40 + title.y + 20 + c.y + 1}));
    EXPECT_EQ(frames[1], (Rect{70, 40, 70 + std::max({blank.x, 20, readout}) + 1, 40 + blank.y + 20 + c.y + 1}));
    // An empty label still takes a line.
    EXPECT_EQ(CMyTextLabel("").get_min_size(), text.Measure({"System", 12}, " "));
    view.close();
    EXPECT_EQ(view.child(), nullptr);
}

TEST_F(PanelTest, ThePanelRootFollowsItsContainer) {
    if (!std::filesystem::is_directory(test::SourcePath("examples/skins/default"))) GTEST_SKIP();
    auto doc = Build(Patch("skin-folder \"default\" \"examples/skins/default\"\n",
                           Box("A", {0, 0, 50, 40}) + Slider("Level", {60, 10, 90, 30}, "1"), 100, 50));
    ASSERT_TRUE(doc);
    doc::CContainer& patch = *doc->patch_container();
    // The box comes first in the patch text, hence index 0. Its address travels as the
    // notification's parameter and tells the view which child is meant.
    doc::CDocOb* box = patch.children()[0].get();
    // Declared after the document, the view is destroyed before it, while the container it refers
    // to still exists.
    CTonelatheViewBase view(&patch);
    view.set_rect({0, 0, 100, 50});
    view.open();
    // Takes a new iterator on each call, because the notifications change the child list between
    // counts.
    auto count = [&] {
        int n = 0;
        auto it = view.child()->create_child_iterator();
        for (it->first(); !it->done(); it->next()) n += it->current()->is_open();
        return n;
    };
    ASSERT_EQ(count(), 2);
    patch.notifier().notify(doc::kNotifyRemoveVisual, reinterpret_cast<intptr_t>(box));
    EXPECT_EQ(count(), 1);
    patch.notifier().notify(doc::kNotifyCreateVisual, reinterpret_cast<intptr_t>(box));
    patch.notifier().notify(doc::kNotifyCreateVisual, reinterpret_cast<intptr_t>(box));  // already shown
    EXPECT_EQ(count(), 2);
    // A rebuild of one visual and a change of skin must each leave one open frame per object, with
    // none lost or doubled.
    patch.notifier().notify(doc::kNotifyRebuildVisual, reinterpret_cast<intptr_t>(box));
    patch.notifier().notify(doc::kNotifySkinChanged);
    EXPECT_EQ(count(), 2);
    // The box is back behind the slider's frame: z-order, not arrival, decides.
    auto it = view.child()->create_child_iterator();
    // The child list runs from front to back, so the last entry is the one painted first.
    it->last();
    EXPECT_EQ(it->current()->get_document_object(), box);
    // Throws away the dirty area gathered by the earlier steps, so the next reading comes from the
    // repaint alone.
    view.take_dirty();
    patch.notifier().notify(doc::kNotifyRepaint);
    EXPECT_EQ(view.take_dirty(), (Rect{0, 0, 100, 50}));
}

// A second press on the bare panel within 200 ms, or "About..." from its
// menu, shows the patch's information under "VENDOR V0.947"; without an
// information text neither does anything. No menu opens during a drag.
TEST_F(PanelTest, TheAboutBoxComesFromADoubleClickOrTheMenuOnlyWithAnInformationText) {
    std::vector<AboutBox> shown;
    std::vector<std::vector<MenuEntry>> menus;
    SetAboutBoxHandler([&](const AboutBox& box) { shown.push_back(box); });
    SetPopupMenuHandler([&](Point, const std::vector<MenuEntry>& entries) {
        menus.push_back(entries);
        // Returning the command plays the part of a user who picks the entry, so each menu that
        // opens leads on to the about box.
        return kCommandAbout;
    });
    for (const bool with_text : {true, false}) {
        SCOPED_TRACE(with_text ? "with an information text" : "without");
        const std::string about = with_text ? "  information \"Two saws.\"\n  vendor \"Ours\"\n" : "";
        // Written out by hand because Patch has no place for extra header lines.
        auto doc = Build("version 94720\nheader\n  panel-size 100 50\n" + about +
                         "end\nskin-folder \"default\" \"examples/skins/default\"\ntop CContainer \"Main\"\n  CContainer \"Patch\"\n    type \"BI3\"\n" +
                         WithHint(Slider("Level", {60, 10, 90, 30}, "1"), "Loudness") + "  end\nend\n");
        ASSERT_TRUE(doc);
        PanelSession session(*doc);
        ASSERT_TRUE(session.valid());
        shown.clear();
        menus.clear();
        session.press({5, 5}, 0);
        session.release({5, 5}, 0);
        EXPECT_TRUE(shown.empty()) << "one press is no double click, even just after opening";
        session.press({5, 5}, 0);
        session.release({5, 5}, 0);
        // Held by a drag on the slider, the mouse opens no menu.
        const CVisualOb* slider = testing::Held<CMyBmpCtrl>(session.view());
        // The search gives null when the view holds no such control, and the pointer is used right
        // below, so the test stops here.
        ASSERT_NE(slider, nullptr);
        const Point on_slider = slider->to_window_coords({2, 2});
        session.press(on_slider, 0);
        // Without this check the empty menu list below could mean that the drag had never started.
        ASSERT_NE(session.view()->capturing(), nullptr);
        session.context_menu(on_slider);
        session.release(on_slider, 0);
        EXPECT_TRUE(menus.empty());
        session.context_menu({5, 5});
        if (with_text) {
            // One box comes from the double click and one from the menu. The refused menu during
            // the drag adds neither a box nor a menu.
            ASSERT_EQ(shown.size(), 2u);
            EXPECT_EQ(shown[0].title, "Ours V0.947");
            EXPECT_EQ(shown[0].text, "Two saws.");
            ASSERT_EQ(menus.size(), 1u);
            ASSERT_EQ(menus[0].size(), 1u);
            EXPECT_EQ(menus[0][0].text, "About...");
        } else {
            // Without the text the menu handler is not called at all, so the menu is left out, not
            // shown empty.
            EXPECT_TRUE(shown.empty());
            EXPECT_TRUE(menus.empty());
        }
        // Tool tips: the control's hint; the bare panel has none.
        EXPECT_EQ(session.tooltip(on_slider), "Loudness");
        EXPECT_EQ(session.tooltip({5, 5}), "");
    }
    // Both handlers refer to the local vectors, which end with this function.
    SetAboutBoxHandler(nullptr);
    SetPopupMenuHandler(nullptr);
}

TEST_F(PanelTest, TheSawVoicePanelShowsItsSkinGroupsAndTitles) {
    const std::filesystem::path patch = test::SourcePath("examples/saw_voice.tlpatch");
    std::ifstream in(patch, std::ios::binary);
    if (!in) GTEST_SKIP() << "no patch at " << patch;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The patch names its skin folder relative to itself.
    const std::string from = "\"skins/default\"";
    // Build resolves folders against the source tree, so the path is rewritten. The patch must
    // contain the quoted text, or find yields npos and replace throws std::out_of_range.
    text.replace(text.find(from), from.size(), "\"examples/skins/default\"");
    auto doc = Build(text);
    ASSERT_TRUE(doc);
    ASSERT_GT(doc->header.panel_size.x, 0);
    PixelSurface surface(doc->header.panel_size.x, doc->header.panel_size.y);
    platform::CapturingMessageSink messages;
    ASSERT_TRUE(RenderPanel(*doc, surface.view()));
    EXPECT_TRUE(messages.Taken().empty());  // the document carries every file it needs
    // Amber group captions, light titles, and the tiled background between.
    int amber = 0, light = 0;
    for (int32_t y = 0; y < surface.height(); ++y)
        for (int32_t x = 0; x < surface.width(); ++x) {
            const Colour c = surface.at(x, y);
            // Each test adds 0 or 1. No pixel counts twice, since amber needs blue below 80 and
            // light needs it above 180.
            amber += RedOf(c) > 200 && GreenOf(c) > 120 && BlueOf(c) < 80;
            light += RedOf(c) > 180 && GreenOf(c) > 180 && BlueOf(c) > 180;
        }
    EXPECT_GT(amber, 100);
    EXPECT_GT(light, 40);
    // Compares (2, 2) with (130, 2), which match when the tile's width divides 128 and nothing is
    // drawn over either pixel.
    EXPECT_EQ(surface.at(2, 2), surface.at(2 + 128, 2));
}

}  // namespace
}  // namespace tl::editor
