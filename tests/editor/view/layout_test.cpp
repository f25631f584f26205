// Tab boxes and sub-panels: which visuals show, which press switches tabs,
// and portals that would show themselves without end.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "document/model/control.h"
#include "document/model/patch_text.h"
#include "editor/controls/bitmap_control.h"
#include "editor/controls/bitmap_control2.h"
#include "editor/view/control_frame.h"
#include "editor/view/push_button.h"
#include "editor/view/panel_session.h"
#include "editor/view/panel_view.h"
#include "editor/view/portal.h"
#include "editor/view/tab_box.h"
#include "editor/view/text_label.h"
#include "platform/messages.h"
#include "registry/module_registry.h"
#include "shell/module_library.h"
#include "tests/editor/editor_test_support.h"
#include "tests/editor/view/stub_parameter.h"

namespace tl::editor {
namespace {

constexpr Colour kBack = Rgb(5, 5, 5);
constexpr Colour kKnob = Rgb(0, 200, 0);

std::string RectText(Rect r) {
    char t[64];
    std::snprintf(t, sizeof t, "%d %d %d %d", r.left, r.top, r.right, r.bottom);
    return t;
}

// A slider shown as a 4 by 4 knob without title or read-out.
std::string Knob(const std::string& title, Point at) {
    return "    Ctl_Slider \"" + title + "\"\n      type \"BI5\"\n      panel-rect " +
           RectText({at.x, at.y, at.x + 4, at.y + 4}) +
           "\n      plug plain 0 value \"0\"\n      plug plain 1 value \"0\"\n      plug plain 2 value \"\"\n"
           "      plug plain 3 value \"-1\"\n      plug plain 4 value \"0\"\n      plug plain 5 value \"0\"\n"
           "      plug plain 6 value \"\"\n      plug plain 7 value \"0\"\n      plug plain 8 value \"10\"\n"
           "      plug plain 9 value \"3\"\n      plug plain 10 value \"1\"\n      plug plain 11 value \"0\"\n    end\n";
}

std::string Skin() {
    std::string knob;
    for (int i = 0; i < 16; ++i) knob += "00c80000";
    // Free controls draw from "global": a two-frame knob, red at 0 and green at 1.
    std::string two;
    for (int i = 0; i < 16; ++i) two += "0000c800";
    for (int i = 0; i < 16; ++i) two += "00c80000";
    return "skin \"default\"\n  image \"background\" 1 1 0 05050500\n  anim-image \"knob_med\" 4 4 0 " + knob +
           " 0 0 0 0 0 0 1 1 4 4 0 1\nend\nskin \"global\"\n  anim-image \"knob_sm\" 4 8 0 " + two +
           " 0 0 0 0 0 0 1 1 4 4 1 1\nend\n";
}

class LayoutTest : public ::testing::Test {
protected:
    LayoutTest() {
        AcquireRegistry("", "test", &CreateModuleRegistry);
        test::ForwardEditorMessages();
    }
    ~LayoutTest() override {
        session_.reset();
        doc_.reset();
        ReleaseRegistry();
    }
    void Open(const std::string& children) {
        const std::string text = "version 94720\nheader\n  panel-size 120 80\nend\n" + Skin() +
                                 "top CContainer \"Main\"\n  CContainer \"Patch\"\n    type \"BI3\"\n" + children +
                                 "  end\nend\n";
        std::string error;
        doc_ = doc::BuildPatchText(text, &error);
        ASSERT_NE(doc_, nullptr) << error;
        session_ = std::make_unique<PanelSession>(*doc_);
        ASSERT_TRUE(session_->valid());
    }
    // The window point of the first knob shown, one pixel in.
    Point KnobPoint() {
        CMyBmpCtrl* knob = testing::Held<CMyBmpCtrl>(session_->view());
        EXPECT_NE(knob, nullptr);
        if (knob == nullptr) return {};
        const Point o = knob->to_window_coords({1, 1});
        return o;
    }
    Colour Pixel(Point p) {
        PixelSurface surface(120, 80);
        EXPECT_TRUE(session_->paint(surface.view()));
        return surface.at(p.x, p.y);
    }

    std::unique_ptr<doc::CTonelatheDocBase> doc_;
    std::unique_ptr<PanelSession> session_;
};

TEST_F(LayoutTest, TabsShowTheirOwnObjectsAndTheHeaderRowSwitchesThem) {
    // "Far" is listed on tab 5 of two: it shows on the last tab.
    Open(Knob("Near", {20, 40}) + Knob("Far", {60, 40}) + "    CTabBox \"A,B\"\n      type \"BI97\"\n      panel-rect " +
         RectText({10, 10, 110, 70}) + "\n      page \"Near\" 0\n      page \"Far\" 5\n    end\n");
    CTabBoxWnd* tabs = testing::Held<CTabBoxWnd>(session_->view());
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->tabs().size(), 2u);
    EXPECT_EQ(tabs->selected(), 0);
    const Point near = KnobPoint();
    EXPECT_EQ(Pixel(near), kKnob);
    EXPECT_GT(near.x, 20);  // inside the box, where it was stored
    const std::vector<int32_t> widths = tabs->HeaderWidths();
    // The second header, at y 20 (just below the row) and at y 19.
    const int32_t x = 10 + widths[0] + 2;
    session_->press({x, 30}, 0);
    session_->release({x, 30}, 0);
    EXPECT_EQ(tabs->selected(), 0);
    session_->press({x, 29}, 0);
    session_->release({x, 29}, 0);
    EXPECT_EQ(tabs->selected(), 1);
    const Point far = KnobPoint();
    EXPECT_EQ(Pixel(near), kBack);
    EXPECT_EQ(Pixel(far), kKnob);
    EXPECT_EQ(far.x - near.x, 40);
    // Beyond the headers, or a tab that is not there: nothing changes.
    session_->press({10 + widths[0] + widths[1] + 5, 12}, 0);
    session_->release({10 + widths[0] + widths[1] + 5, 12}, 0);
    tabs->select(7);
    tabs->select(-1);
    EXPECT_EQ(tabs->selected(), 1);
}

// Opening a tab box takes the objects it lists off the panel root while the
// root is opening its children: the ones after the box must still open.
TEST_F(LayoutTest, ObjectsAfterATabBoxStillOpenAndShow) {
    Open(Knob("Near", {20, 40}) + "    CTabBox \"A,B\"\n      type \"BI97\"\n      panel-rect " +
         RectText({10, 10, 50, 70}) + "\n      page \"Near\" 0\n    end\n" + Knob("Beside", {80, 40}));
    std::vector<CMyBmpCtrl*> knobs;
    std::function<void(CVisualOb*)> collect = [&](CVisualOb* v) {
        if (auto* k = dynamic_cast<CMyBmpCtrl*>(v)) knobs.push_back(k);
        auto it = v->create_child_iterator();
        for (it->first(); !it->done(); it->next()) collect(it->current());
    };
    collect(session_->view());
    ASSERT_EQ(knobs.size(), 2u);
    for (CMyBmpCtrl* knob : knobs) {
        EXPECT_TRUE(knob->is_open());
        EXPECT_EQ(Pixel(knob->to_window_coords({1, 1})), kKnob);
    }
}

// Siblings paint from the last to the first: a knob listed after a portal
// is painted before it, and the panel inside the portal must not paint its
// background over it.
TEST_F(LayoutTest, APortalsPanelPaintsOnlyInsideThePortal) {
    Open("    CContainer \"Inner\"\n      type \"BI3\"\n    end\n    CPortal \"Inner\"\n      type \"BI102\"\n"
         "      panel-rect " + RectText({50, 20, 110, 70}) + "\n    end\n" + Knob("After", {10, 40}));
    const Point knob = KnobPoint();
    EXPECT_LT(knob.x, 50);
    EXPECT_EQ(Pixel(knob), kKnob);
}

TEST_F(LayoutTest, APortalShowsItsTargetInsideItAndRefusesToShowItself) {
    platform::CapturingMessageSink messages;
    Open("    CContainer \"Inner\"\n      type \"BI3\"\n" + Knob("Deep", {2, 2}) +
         "      CPortal \"Patch\"\n        type \"BI102\"\n        panel-rect 0 40 20 60\n      end\n    end\n" +
         "    CPortal \"Inner\"\n      type \"BI102\"\n      panel-rect " + RectText({50, 20, 110, 70}) +
         "\n    end\n    CPortal \"Patch\"\n      type \"BI102\"\n      panel-rect 0 60 10 70\n    end\n");
    // The target's panel sits 4 pixels inside the portal.
    const Point knob = KnobPoint();
    EXPECT_EQ(Pixel(knob), kKnob);
    // Its frame stored at 2,2 of the target's panel, the knob centred in it.
    EXPECT_GE(knob.x, 50 + 4 + 2 + 1);
    EXPECT_LT(knob.x, 110);
    EXPECT_EQ(knob.y, 20 + 4 + 2 + 1 + testing::Held<CMyBmpCtrl>(session_->view())->get_rect().top);
    // The portal to the patch itself, and the one inside "Inner" back to
    // the patch that holds it, stay empty with a message each.
    const auto shown = messages.Taken();
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& m : shown) EXPECT_NE(m.text.find("Sub Panel \"Patch\""), std::string::npos) << m.text;
}

TEST_F(LayoutTest, PortalsThatShowEachOtherStopAtTheFirstRepeat) {
    platform::CapturingMessageSink messages;
    auto portal = [](const std::string& target, Rect r) {
        return "      CPortal \"" + target + "\"\n        type \"BI102\"\n        panel-rect " + RectText(r) +
               "\n      end\n";
    };
    Open("    CContainer \"A\"\n      type \"BI3\"\n" + portal("B", {0, 0, 40, 40}) + "    end\n" +
         "    CContainer \"B\"\n      type \"BI3\"\n" + portal("A", {0, 0, 40, 40}) + "    end\n" +
         "    CPortal \"A\"\n      type \"BI102\"\n      panel-rect 0 0 100 80\n    end\n");
    CPortalWnd* outer = testing::Held<CPortalWnd>(session_->view());
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->target()->title(), "A");
    EXPECT_EQ(messages.Taken().size(), 1u);
}

TEST_F(LayoutTest, AGroupBoxNarrowerThanItsLineSlicesStaysInsideItsRectangle) {
    // "lines": a 4 by 4 first frame, 2-pixel strips, line ends of 1 pixel.
    std::string red;
    for (int i = 0; i < 36; ++i) red += "0000c800";
    const std::string text = "version 94720\nheader\n  panel-size 40 50\nend\nskin \"default\"\n"
                             "  image \"background\" 1 1 0 05050500\n  anim-image \"lines\" 6 6 0 " + red +
                             " 1 0 0 0 0 0 1 1 4 4 0 1\nend\ntop CContainer \"Main\"\n  CContainer \"Patch\"\n"
                             "    type \"BI3\"\n    CPanelBox2 \"TITLE\"\n      type \"BI35\"\n"
                             "      panel-rect 10 10 13 40\n    end\n  end\nend\n";
    std::string error;
    doc_ = doc::BuildPatchText(text, &error);
    ASSERT_NE(doc_, nullptr) << error;
    PixelSurface surface(40, 50);
    ASSERT_TRUE(RenderPanel(*doc_, surface.view()));
    int inside = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool in = x >= 10 && x < 13 && y >= 10 && y < 40;
            if (!in) {
                EXPECT_EQ(surface.at(x, y), kBack) << x << "," << y;
            } else {
                inside += surface.at(x, y) != kBack;
            }
        }
    EXPECT_GT(inside, 0);
}

TEST_F(LayoutTest, TextButtonsStepProgramsOnReleaseAndLightWhileTheirParameterIsOn) {
    Open("");
    doc::CContainer& patch = *doc_->patch_container();
    CVisualOb* root = session_->view()->child();
    const Colour on = Rgb(250, 250, 250), off = Rgb(90, 90, 90);
    auto* next = new CMyTextButton(
        "NEXT", on, off, false,
        std::make_unique<control_mapper_bmc_menu>(4, &patch.program_parameter(), &patch.program_name_parameter()));
    next->set_flags(kOwnedByParent);
    root->add_child(next, true);
    next->set_rect({0, 0, 30, 12});
    next->open();
    session_->press({2, 2}, 0);
    EXPECT_EQ(patch.current_program(), 0);
    session_->release({2, 2}, 0);
    EXPECT_EQ(patch.current_program(), 1);
    session_->key_down(kKeySpace, 0);
    session_->key_up(kKeySpace, 0);
    EXPECT_EQ(patch.current_program(), 2);

    // A toggle on a boolean-like parameter: on, lit; again, off.
    struct Flag final : doc::generic_parameter {
        doc::CDocOb* owner() const override { return nullptr; }
        int32_t datatype() const override { return 4; }
        std::string name() const override { return "Flag"; }
        std::string ValueText() const override { return value; }
        void SetFromText(const std::string& text) override {
            value = text;
            NotifyWatchers(doc::kNotifyValueChanged, 0);
        }
        std::string EnumList() const override { return "range 0,1"; }
        std::string value = "0";
    } flag;
    CMyTextButton toggle("MUTE", on, off, true);
    toggle.set_parameter(&flag);
    EXPECT_EQ(toggle.text_colour(), off);
    toggle.on_mouse_down(0, {1, 1});
    toggle.on_mouse_up(0, {1, 1});
    EXPECT_EQ(flag.value, "1");
    EXPECT_EQ(toggle.text_colour(), on);
    toggle.on_mouse_down(0, {1, 1});
    toggle.on_mouse_up(0, {1, 1});
    EXPECT_EQ(flag.value, "0");
    EXPECT_EQ(toggle.text_colour(), off);
    toggle.set_parameter(nullptr);
}

TEST_F(LayoutTest, FreeControlsDriveAndFollowTheSliderTheyAreConnectedTo) {
    // A bitmap control and a push button, both tied to the slider's value
    // (feature 0) through their property 0; a third names a feature the
    // slider does not offer and stays unconnected.
    auto free_control = [](int setting, Rect r, const std::string& bind) {
        return "    control_ob \"\"\n      type \"BI119\"\n      panel-rect " + RectText(r) + "\n      setting " +
               std::to_string(setting) + "\n      bind \"Level\" " + bind + "\n    end\n";
    };
    Open(Knob("Level", {2, 2}) + free_control(0, {40, 10, 44, 14}, "0 0 0") +
         free_control(1, {60, 10, 80, 25}, "0 0 0") + free_control(0, {90, 10, 94, 14}, "3 0 0"));
    doc::Ctl_Slider* level = nullptr;
    for (const auto& child : doc_->patch_container()->children())
        if (auto* s = dynamic_cast<doc::Ctl_Slider*>(child.get())) level = s;
    ASSERT_NE(level, nullptr);
    constexpr Colour kRed = Rgb(200, 0, 0);
    EXPECT_EQ(Pixel({41, 11}), kRed);
    EXPECT_EQ(Pixel({91, 11}), kRed);
    session_->press({70, 17}, 0);
    EXPECT_FLOAT_EQ(level->GetNormalised(), 1.f);
    EXPECT_EQ(Pixel({41, 11}), kKnob);
    EXPECT_EQ(Pixel({91, 11}), kRed);
    session_->release({70, 17}, 0);
    EXPECT_FLOAT_EQ(level->GetNormalised(), 0.f);
    EXPECT_EQ(Pixel({41, 11}), kRed);
    // A drag on the free knob reaches the slider: 200 pixels sweep it.
    session_->press({41, 11}, 0);
    session_->move({41, -189}, 0);
    session_->release({41, -189}, 0);
    EXPECT_FLOAT_EQ(level->GetNormalised(), 1.f);
    EXPECT_EQ(Pixel({41, 11}), kKnob);
}

}  // namespace
}  // namespace tl::editor
