// Bitmap controls on a panel, driven as a user drives them: presses, drags
// and keys reach the bound parameter, and every change of the parameter,
// whatever made it, shows as the frame or handle the control draws. The
// skins here are tiny images whose frames have distinct colours, so a pixel
// of the panel tells which frame is shown.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>

#include "document/model/control.h"
#include "document/model/patch_text.h"
#include "document/model/skin_manager.h"
#include "editor/controls/bitmap_control.h"
#include "editor/view/panel_session.h"
#include "registry/module_registry.h"
#include "shell/module_library.h"
#include "tests/editor/editor_test_support.h"

namespace tl::editor {
namespace {

using test::FrameColour;

constexpr Colour kBackground = Rgb(5, 5, 5);
constexpr Colour kTrack = Rgb(0, 0, 200);
constexpr Colour kHandle = Rgb(250, 250, 0);

// Frame k of a knob is filled with this colour.
std::string Hex(const std::vector<Colour>& pixels) {
    std::string hex;
    char part[16];
    for (Colour c : pixels) {
        std::snprintf(part, sizeof part, "%08x", unsigned(c << 8));
        hex += part;
    }
    return hex;
}

// An animated image of plain colours: frames of w by h stacked downwards.
std::string AnimImage(const std::string& name, int w, int image_h, const std::vector<Colour>& pixels, int mode,
                      int range_high, int range_low, Rect handle, int frame_w, int frame_h, int last_frame, int type,
                      int segments = 5) {
    char tail[160];
    std::snprintf(tail, sizeof tail, " %d %d %d %d %d %d %d %d %d %d %d %d\n", segments, mode, range_high, range_low,
                  handle.left, handle.top, handle.right, handle.bottom, frame_w, frame_h, last_frame, type);
    return "  anim-image \"" + name + "\" " + std::to_string(w) + " " + std::to_string(image_h) + " 0 " + Hex(pixels) +
           tail;
}

// A knob image of `frames` frames of 4 by 4, frame k in FrameColour(k).
std::string KnobImage(const std::string& name, int frames, int mode) {
    std::vector<Colour> pixels;
    for (int k = 0; k < frames; ++k) pixels.insert(pixels.end(), 16, FrameColour(k));
    return AnimImage(name, 4, 4 * frames, pixels, mode, 0, 0, {0, 0, 1, 1}, 4, 4, frames - 1, kKnobImage);
}

std::string Skin() {
    std::vector<Colour> h, v;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 24; ++x) h.push_back(x < 20 ? kTrack : kHandle);
    for (int y = 0; y < 24; ++y) v.insert(v.end(), 4, y < 20 ? kTrack : kHandle);
    std::string s = "skin \"default\"\n  image \"background\" 1 1 0 " + Hex({kBackground}) + "\n";
    s += KnobImage("knob_med", 64, kDragVertical);
    s += KnobImage("button", 2, kPressRelease);
    s += KnobImage("button_sm", 3, kStepFrames);
    s += KnobImage("knob_sm", 1, kStepFrames);  // a one-frame stepper
    // The slider images' frame is the track alone: 20 by 4, or 4 by 20.
    s += AnimImage("hslider_med", 24, 4, h, kDragHorizontal, 16, 0, {20, 0, 24, 4}, 20, 4, 0, kSliderImage);
    s += AnimImage("vslider_med", 4, 24, v, kDragVertical, 16, 0, {0, 20, 4, 24}, 4, 20, 0, kSliderImage);
    return s + "end\n";
}

// Program 0 holds value, the others value + 1.
std::string Slider(const std::string& title, int appearance, Point at, double value) {
    std::string others;
    char number[32];
    std::snprintf(number, sizeof number, " %g", value + 1);
    for (int i = 1; i < 128; ++i) others += number;
    char text[4096];
    std::snprintf(text, sizeof text,
                  "    Ctl_Slider \"%s\"\n      type \"BI5\"\n      id %d\n      hint \"%s hint\"\n"
                  "      panel-rect %d %d %d %d\n      doubles %g%s\n"
                  "      plug plain 0 value \"0\"\n      plug plain 1 value \"0\"\n      plug plain 2 value \"\"\n"
                  "      plug plain 3 value \"-1\"\n      plug plain 4 value \"0\"\n      plug plain 5 value \"0\"\n"
                  "      plug plain 6 value \"\"\n      plug plain 7 value \"0\"\n      plug plain 8 value \"10\"\n"
                  "      plug plain 9 value \"%d\"\n      plug plain 10 value \"0\"\n      plug plain 11 value \"0\"\n"
                  "    end\n",
                  title.c_str(), appearance + 1, title.c_str(), at.x, at.y, at.x + 10, at.y + 10, value, others.c_str(),
                  appearance);
    return text;
}

class ControlsTest : public ::testing::Test {
protected:
    ControlsTest() {
        AcquireRegistry("", "test", &CreateModuleRegistry);
        test::ForwardEditorMessages();
    }
    ~ControlsTest() override {
        session_.reset();
        doc_.reset();
        ReleaseRegistry();
    }

    // One slider of that appearance on a 100 by 60 panel, opened.
    doc::Ctl_Slider& Open(int appearance, double value = 0) {
        const std::string text = "version 94720\nheader\n  panel-size 100 60\nend\n" + Skin() +
                                 "top CContainer \"Main\"\n  CContainer \"Patch\"\n    type \"BI3\"\n" +
                                 Slider("Level", appearance, {10, 10}, value) + "  end\nend\n";
        std::string error;
        doc_ = doc::BuildPatchText(text, &error);
        EXPECT_NE(doc_, nullptr) << error;
        session_ = std::make_unique<PanelSession>(*doc_);
        EXPECT_TRUE(session_->valid());
        auto* slider = dynamic_cast<doc::Ctl_Slider*>(doc_->patch_container()->children().front().get());
        control_ = FindControl(session_->view());
        EXPECT_NE(control_, nullptr);
        return *slider;
    }

    static CMyBmpCtrl* FindControl(CVisualOb* visual) {
        if (auto* c = dynamic_cast<CMyBmpCtrl*>(visual)) return c;
        auto it = visual->create_child_iterator();
        for (it->first(); !it->done(); it->next())
            if (CMyBmpCtrl* c = FindControl(it->current())) return c;
        return nullptr;
    }

    // The control's top-left in window coordinates.
    Point Origin() const { return control_->to_window_coords({0, 0}); }
    Point Centre() const {
        const Point o = Origin();
        return {o.x + control_->get_rect().width() / 2, o.y + control_->get_rect().height() / 2};
    }
    // The panel as drawn now.
    PixelSurface Paint() const {
        PixelSurface surface(100, 60);
        EXPECT_TRUE(session_->paint(surface.view()));
        return surface;
    }
    Colour PixelAt(Point control_point) const {
        const Point o = Origin();
        return Paint().at(o.x + control_point.x, o.y + control_point.y);
    }
    void Drag(Point from, int dx, int dy, uint32_t flags = 0) {
        session_->press(from, flags);
        // In ten moves, as a mouse reports them.
        for (int i = 1; i <= 10; ++i) session_->move({from.x + dx * i / 10, from.y + dy * i / 10}, flags);
        session_->release({from.x + dx, from.y + dy}, flags);
    }
    void Click(Point at) {
        session_->press(at, 0);
        session_->release(at, 0);
    }

    std::unique_ptr<doc::CTonelatheDocBase> doc_;
    std::unique_ptr<PanelSession> session_;
    CMyBmpCtrl* control_ = nullptr;
};

TEST_F(ControlsTest, AKnobShowsTheFrameItsValueSelects) {
    // 64 frames (the last is 63): the value in whole percent, rounded to a frame.
    struct Case {
        double value;  // of a slider from 0 to 10
        int frame;
    } cases[] = {{0, 0}, {5, 32}, {10, 63}, {0.1, 1}, {0.04, 0}, {2.5, 16}, {9.96, 63}};
    doc::Ctl_Slider& slider = Open(3);
    ASSERT_EQ(control_->get_min_size(), (Point{4, 4}));
    for (const Case& c : cases) {
        slider.SetDoubleFor(-1, c.value);  // as the host or the engine would
        EXPECT_EQ(control_->frame(), c.frame) << c.value;
        EXPECT_EQ(PixelAt({0, 0}), FrameColour(c.frame)) << c.value;
        EXPECT_EQ(PixelAt({3, 3}), FrameColour(c.frame)) << c.value;
    }
}

TEST_F(ControlsTest, DragsSweepTheRangeInTwoHundredPixelsOrAThousandWithControl) {
    struct Case {
        int appearance;  // 3: vertical knob, 2: horizontal slider
        double start;
        int dx, dy;
        bool fine;
        double end;
    } cases[] = {
        {3, 0, 0, -200, false, 10},  {3, 0, 0, -200, true, 2},   {3, 5, 0, -100, false, 10},
        {3, 5, 0, 50, false, 2.5},   {3, 5, 0, 400, false, 0},   {3, 5, 300, 0, false, 5},
        {3, 5, 0, -50, true, 5.5},     {2, 0, 200, 0, false, 10},  {2, 10, -100, 0, false, 5},
        {2, 0, 200, 0, true, 2},     {2, 5, 0, -200, false, 5},
    };
    for (const Case& c : cases) {
        doc::Ctl_Slider& slider = Open(c.appearance, c.start);
        Drag(Centre(), c.dx, c.dy, c.fine ? uint32_t{kMouseControl} : 0u);
        EXPECT_NEAR(slider.double_value(0), c.end, 1e-4)
            << "appearance " << c.appearance << " from " << c.start << " by " << c.dx << "," << c.dy;
        EXPECT_EQ(session_->view()->capturing(), nullptr);
    }
}

// Panels of several instances share one user-interface thread: a click in
// one takes neither the mouse nor the focus from a drag in another.
TEST_F(ControlsTest, TwoPanelsKeepTheirOwnCaptureAndFocus) {
    doc::Ctl_Slider& slider = Open(3);
    PanelSession other(*doc_);
    ASSERT_TRUE(other.valid());
    session_->press(Centre(), 0);
    session_->move({Centre().x, Centre().y - 50}, 0);
    EXPECT_EQ(session_->view()->capturing(), control_);
    EXPECT_EQ(other.view()->capturing(), nullptr);
    other.press(Centre(), 0);
    other.release(Centre(), 0);
    EXPECT_EQ(session_->view()->capturing(), control_);
    EXPECT_EQ(session_->view()->focused(), control_);
    EXPECT_NE(other.view()->focused(), nullptr);
    EXPECT_NE(other.view()->focused(), control_);
    session_->move({Centre().x, Centre().y - 100}, 0);
    session_->release({Centre().x, Centre().y - 100}, 0);
    EXPECT_EQ(session_->view()->capturing(), nullptr);
    EXPECT_NEAR(slider.double_value(0), 5, 1e-4);  // 100 of the 200 pixels that sweep 0..10
}

TEST_F(ControlsTest, SlidersPlaceTheirHandleByValue) {
    // The handle's near edge runs over 0..16: left to right, or bottom to top.
    for (double value : {0.0, 5.0, 10.0}) {
        Open(2, value);
        const int x = int(16 * value / 10);
        EXPECT_EQ(PixelAt({x, 1}), kHandle) << value;
        EXPECT_EQ(PixelAt({x + 3, 1}), kHandle) << value;
        if (x > 0) {
            EXPECT_EQ(PixelAt({x - 1, 1}), kTrack) << value;
        }
        if (x + 4 < 20) {
            EXPECT_EQ(PixelAt({x + 4, 1}), kTrack) << value;
        }

        Open(1, value);
        const int y = 16 - int(16 * value / 10);
        EXPECT_EQ(PixelAt({1, y}), kHandle) << value;
        if (y > 0) {
            EXPECT_EQ(PixelAt({1, y - 1}), kTrack) << value;
        }
        if (y + 4 < 20) {
            EXPECT_EQ(PixelAt({1, y + 4}), kTrack) << value;
        }
    }
}

TEST_F(ControlsTest, MomentaryButtonsReturnOnReleaseAndTogglesFlipOnPress) {
    doc::Ctl_Slider& momentary = Open(4);
    session_->press(Centre(), 0);
    EXPECT_EQ(momentary.double_value(0), 10);
    EXPECT_EQ(PixelAt({1, 1}), FrameColour(1));
    session_->release(Centre(), 0);
    EXPECT_EQ(momentary.double_value(0), 0);
    EXPECT_EQ(PixelAt({1, 1}), FrameColour(0));

    doc::Ctl_Slider& toggle = Open(5);
    const double expected[] = {10, 0, 10};
    for (double e : expected) {
        session_->press(Centre(), 0);
        EXPECT_EQ(toggle.double_value(0), e);
        session_->release(Centre(), 0);
        EXPECT_EQ(toggle.double_value(0), e);  // a release changes nothing
        EXPECT_EQ(PixelAt({1, 1}), FrameColour(e > 0 ? 1 : 0));
    }
    // Space presses and releases the focused button.
    session_->key_down(kKeySpace, 0);
    EXPECT_EQ(toggle.double_value(0), 0);
}

TEST_F(ControlsTest, StepModeAdvancesAFrameOnEachPressAndWraps) {
    doc::Ctl_Slider& stepper = Open(8);  // three frames
    const int frames[] = {1, 2, 0, 1};
    const double values[] = {5, 10, 0, 5};
    for (int i = 0; i < 4; ++i) {
        Click(Centre());
        EXPECT_EQ(control_->frame(), frames[i]);
        EXPECT_EQ(stepper.double_value(0), values[i]);
        EXPECT_EQ(PixelAt({0, 0}), FrameColour(frames[i]));
    }
    // Keys do not move a stepper.
    session_->key_down(kKeyUp, 0);
    EXPECT_EQ(stepper.double_value(0), 5);

    doc::Ctl_Slider& single = Open(7);  // one frame: the value stays 0
    Click(Centre());
    Click(Centre());
    EXPECT_EQ(single.double_value(0), 0);
}

TEST_F(ControlsTest, KeysMoveTheFocusedKnobByOnePercent) {
    doc::Ctl_Slider& slider = Open(3, 5);
    Click(Centre());  // focuses it, and moves nothing
    EXPECT_EQ(slider.double_value(0), 5);
    session_->key_down(kKeyUp, 0);
    session_->key_down(kKeyRight, 0);
    EXPECT_NEAR(slider.double_value(0), 5.2, 1e-4);
    session_->key_down(kKeyDown, 0);
    EXPECT_NEAR(slider.double_value(0), 5.1, 1e-4);
}

TEST_F(ControlsTest, ProgramChangesRedrawAndAGoneParameterLeavesTheLastValue) {
    doc::Ctl_Slider& slider = Open(3, 2.5);
    slider.set_double_value(1, 3.5);
    EXPECT_EQ(control_->frame(), 16);
    doc_->patch_container()->SetCurrentProgram(1);
    EXPECT_EQ(control_->frame(), 22);  // 35 percent
    EXPECT_EQ(PixelAt({0, 0}), FrameColour(22));
    EXPECT_EQ(control_->get_tooltip_text(), "Level hint");

    // The module goes while its control still shows it.
    auto* root = session_->view()->child();
    doc::CContainer& patch = *doc_->patch_container();
    CVisualOb* frame = nullptr;
    auto it = root->create_child_iterator();
    for (it->first(); !it->done(); it->next()) frame = it->current();
    ASSERT_NE(frame, nullptr);
    // Detach the frame from the panel so it outlives the module, as a
    // control may outlive the parameter it showed.
    std::unique_ptr<CVisualOb> kept;
    {
        auto at = root->create_child_iterator();
        ASSERT_TRUE(at->find(frame));
        kept.reset(at->remove_current());
        kept->set_parent(nullptr);
    }
    patch.RemoveChild(&slider).reset();
    EXPECT_EQ(control_->frame(), 22);
    EXPECT_EQ(control_->get_tooltip_text(), "");
    control_->set_value(100);  // reaches no parameter
    EXPECT_EQ(control_->frame(), 63);
}


// A window with a skin of its own, for controls the slider module does not make.
class SkinWindow final : public CWndOb {
public:
    SkinWindow() { rect_ = {0, 0, 60, 60}; }
    ~SkinWindow() override { DestroyChildren(children_); }
    const doc::SkinInfo* get_skin() const override { return &skin; }
    int32_t get_view_kind() const override { return kViewPanel; }
    std::unique_ptr<GenericIterator> create_child_iterator() override {
        return std::make_unique<it_visual_ob_list>(children_);
    }
    // An image of frames w by h, frame k filled with colours[k].
    void AddImage(const std::string& name, int w, int h, const std::vector<Colour>& colours, int type, int mode,
                  int segments = 0, int low = 0, int high = 0) {
        auto image = std::make_unique<doc::CAnimBitmap>();
        image->name = name;
        image->width = w;
        image->height = h * int(colours.size());
        for (Colour c : colours) image->pixels.insert(image->pixels.end(), size_t(w * h), c << 8);
        image->frame_size = {w, h};
        image->last_frame = int(colours.size()) - 1;
        image->control_type = type;
        image->mode_letter = mode;
        image->segment_count = segments;
        image->range_low = low;
        image->range_high = high;
        skin.bitmaps.push_back(std::move(image));
    }
    CMyBmpCtrl* Add(const std::string& image, float percent) {
        auto* control = new CMyBmpCtrl(image, nullptr);
        control->set_flags(kOwnedByParent);
        add_child(control, true);
        const Point size = control->get_min_size();
        control->set_rect({10, 10, 10 + size.x, 10 + size.y});
        control->open();
        control->set_value(percent);
        return control;
    }
    doc::SkinInfo skin;

private:
    doc::SkinManagerUse skins_;  // images are looked up through the registry
    std::vector<CVisualOb*> children_;
};

TEST_F(ControlsTest, ABarGraphLightsWholeSegmentsFromTheBottomAndTakesNoInput) {
    const Colour lit = Rgb(0, 255, 0), unlit = Rgb(40, 0, 0);
    SkinWindow window;
    // Five segments of two rows (segment count 4, range 1 to 2).
    window.AddImage("bar", 1, 10, {lit, unlit}, kBarGraphImage, 0, 4, 1, 2);
    CMyBmpCtrl* bar = window.Add("bar", 50);  // two and a half segments: two lit
    ASSERT_NE(bar->image(), nullptr);
    EXPECT_EQ(bar->value(), 50.f);
    EXPECT_EQ(bar->image()->control_type, kBarGraphImage);
    EXPECT_EQ(bar->position(), 4);
    PixelSurface surface(60, 60);
    Canvas canvas(surface.view(), nullptr);
    window.paint_window(canvas);
    for (int y = 0; y < 10; ++y) EXPECT_EQ(surface.at(10, 10 + y), y >= 6 ? lit : unlit) << y;
    // Never the target of a hit, so a press cannot reach it.
    Point local;
    EXPECT_EQ(window.find_target({10, 15}, &local), &window);
}

TEST_F(ControlsTest, RotaryDragsFollowCirclesOrStraightVerticalMoves) {
    SkinWindow window;
    window.AddImage("rotary", 40, 40, {Rgb(1, 1, 1), Rgb(2, 2, 2)}, kKnobImage, kDragRotary);
    CMyBmpCtrl* knob = window.Add("rotary", 50);
    // A quarter turn clockwise at the rim, from the right to the bottom.
    knob->on_mouse_down(0, {40, 20});
    for (int i = 1; i <= 10; ++i) {
        const double a = std::numbers::pi / 2 * i / 10;
        knob->on_mouse_move(0, {20 + int(std::lround(20 * std::cos(a))), 20 + int(std::lround(20 * std::sin(a)))});
    }
    knob->on_mouse_up(0, {20, 40});
    EXPECT_GT(knob->value(), 60.f);
    EXPECT_LT(knob->value(), 80.f);
    // Straight down through the centre line: one percent per pixel, down.
    const float before = knob->value();
    knob->on_mouse_down(0, {20, 10});
    for (int y = 12; y <= 30; y += 2) knob->on_mouse_move(0, {20, y});
    knob->on_mouse_up(0, {20, 30});
    EXPECT_NEAR(knob->value(), before - 20, 1e-3);
}

TEST_F(ControlsTest, AMissingImageGivesAnEmptyTwentyPixelControl) {
    SkinWindow window;
    CMyBmpCtrl* none = window.Add("nothing here", 30);
    EXPECT_EQ(none->get_min_size(), (Point{20, 20}));
    PixelSurface surface(60, 60, Rgb(9, 9, 9));
    Canvas canvas(surface.view(), nullptr);
    PaintChildren(window, canvas);
    for (uint32_t p : surface.pixels()) EXPECT_EQ(p, SurfacePixel(Rgb(9, 9, 9)));
}

}  // namespace
}  // namespace tl::editor
