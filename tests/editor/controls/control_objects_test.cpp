// The bitmap controls of free control objects, bound through features:
// a drag reaches the feature, a change of the feature redraws the frame it
// selects, "Float to Event" fires on the release only, and a tinted control
// paints its shape in the colour its three properties make.
#include <gtest/gtest.h>

#include "document/model/skin_manager.h"
#include "editor/controls/bitmap_control2.h"
#include "tests/editor/editor_test_support.h"

namespace tl::editor {
namespace {

using test::FrameColour;

// A window that holds controls; images come from the registry's skin "global".
class Window final : public CWndOb {
public:
    Window() {
        rect_ = {0, 0, 60, 60};
        auto skin = std::make_unique<doc::SkinInfo>();
        skin->name = "global";
        skin_ = skin.get();
        skins_->Register(std::move(skin));
    }
    ~Window() override { DestroyChildren(children_); }
    int32_t get_view_kind() const override { return kViewPanel; }
    std::unique_ptr<GenericIterator> create_child_iterator() override {
        return std::make_unique<it_visual_ob_list>(children_);
    }
    // Frames of w by h, frame k filled with colours[k].
    void AddImage(const std::string& name, int w, int h, const std::vector<Colour>& colours, int type, int mode) {
        auto image = std::make_unique<doc::CAnimBitmap>();
        image->name = name;
        image->width = w;
        image->height = h * int(colours.size());
        for (Colour c : colours) image->pixels.insert(image->pixels.end(), size_t(w * h), c << 8);
        image->frame_size = {w, h};
        image->last_frame = int(colours.size()) - 1;
        image->control_type = type;
        image->mode_letter = mode;
        skin_->bitmaps.push_back(std::move(image));
    }
    template <class Control>
    Control* Add(Control* control) {
        control->set_flags(kOwnedByParent);
        add_child(control, true);
        const Point size = control->get_min_size();
        control->set_rect({10, 10, 10 + size.x, 10 + size.y});
        control->open();
        return control;
    }
    Colour PixelAt(Point p) {
        PixelSurface surface(60, 60);
        Canvas canvas(surface.view(), nullptr);
        paint_window(canvas);
        return surface.at(p.x, p.y);
    }

private:
    doc::SkinManagerUse skins_;
    doc::SkinInfo* skin_ = nullptr;
    std::vector<CVisualOb*> children_;
};

std::vector<Colour> Frames(int n) {
    std::vector<Colour> c;
    for (int k = 0; k < n; ++k) c.push_back(FrameColour(k));
    return c;
}

TEST(ControlObjects, AKnobDrivesItsFeatureAndShowsTheFeaturesValue) {
    Window window;
    window.AddImage("knob", 4, 4, Frames(64), kKnobImage, kDragVertical);
    CMyBmpCtrl2* knob = window.Add(new CMyBmpCtrl2("knob"));
    ASSERT_TRUE(knob->is_open());
    variable_float_normalised2 level;
    EXPECT_EQ(ConnectProperty(knob->get_property(0)->control, &level, kMapperDirect), nullptr);
    EXPECT_EQ(knob->get_property(0)->name, "Animation Position");
    EXPECT_FALSE(knob->get_property(1).has_value());
    ASSERT_EQ(level.control_count(), 1u);

    // 100 pixels up: half the range, in the feature and on the panel.
    knob->on_mouse_down(0, {2, 2});
    for (int i = 1; i <= 10; ++i) knob->on_mouse_move(0, {2, 2 - 10 * i});
    knob->on_mouse_up(0, {2, -98});
    EXPECT_NEAR(level.get(), 0.5f, 1e-6);
    EXPECT_EQ(window.PixelAt({11, 11}), FrameColour(32));  // floor(63 × 0.5 + 0.5)
    // A change from elsewhere reaches the panel: frame floor(63 v + 0.5).
    for (auto [v, frame] : {std::pair{0.f, 0}, {1.f, 63}, {0.1f, 6}, {0.104f, 7}}) {
        level.set(v);
        EXPECT_EQ(knob->frame(), frame) << v;
        EXPECT_EQ(window.PixelAt({13, 13}), FrameColour(frame)) << v;
    }
    // With Control a drag is five times finer.
    level.set(0.f);
    knob->on_mouse_down(kMouseControl, {2, 2});
    knob->on_mouse_move(kMouseControl, {2, -98});
    knob->on_mouse_up(kMouseControl, {2, -98});
    EXPECT_NEAR(level.get(), 0.1f, 1e-6);
}

TEST(ControlObjects, FloatToEventFiresOnceOnEachReleaseNeverOnThePress) {
    Window window;
    window.AddImage("button", 6, 6, {Rgb(1, 1, 1), Rgb(200, 200, 200)}, kButtonImage, kPressRelease);
    CMyBmpCtrl2* button = window.Add(new CMyBmpCtrl2("button"));
    int fired = 0;
    feature_event_cug clear([&] { ++fired; });
    std::unique_ptr<control_mapper_event_trig> mapper =
        ConnectProperty(button->get_property(0)->control, &clear, kMapperFloatToEvent);
    ASSERT_NE(mapper, nullptr);
    for (int press = 1; press <= 2; ++press) {
        button->on_mouse_down(0, {3, 3});
        EXPECT_EQ(fired, press - 1);
        button->on_mouse_up(0, {3, 3});
        EXPECT_EQ(fired, press);
    }
    // A value feature cannot take a trigger, nor an event a knob directly.
    variable_float_normalised2 value;
    EXPECT_EQ(ConnectProperty(button->get_property(0)->control, &value, kMapperFloatToEvent), nullptr);
    CMyBmpCtrl2 other("button");
    EXPECT_EQ(ConnectProperty(other.get_property(0)->control, &clear, kMapperDirect), nullptr);
    EXPECT_EQ(other.get_property(0)->control->feature(), nullptr);
}

TEST(ControlObjects, EitherEndMayGoFirst) {
    Window window;
    window.AddImage("knob", 4, 4, Frames(8), kKnobImage, kDragVertical);
    CMyBmpCtrl2* knob = window.Add(new CMyBmpCtrl2("knob"));
    {
        variable_float_normalised2 gone;
        ConnectProperty(knob->get_property(0)->control, &gone, kMapperDirect);
        gone.set(1.f);
    }
    EXPECT_EQ(knob->get_property(0)->control->feature(), nullptr);
    EXPECT_EQ(knob->frame(), 7);  // keeps its last value
    knob->set_value(0.f);        // and reaches nothing
    variable_float_normalised2 stays;
    {
        CMyBmpCtrl2 short_lived("knob");
        ConnectProperty(short_lived.get_property(0)->control, &stays, kMapperDirect);
        EXPECT_EQ(stays.control_count(), 1u);
    }
    EXPECT_EQ(stays.control_count(), 0u);
    stays.set(0.5f);
    // Without its image a control object's bitmap stays closed.
    CMyBmpCtrl2* missing = window.Add(new CMyBmpCtrl2("not there"));
    EXPECT_FALSE(missing->is_open());
    EXPECT_EQ(missing->get_min_size(), (Point{20, 20}));
}

TEST(ControlObjects, TintColoursFollowHueSaturationAndBrightness) {
    struct Case {
        float h, s, v;
        Colour colour;
    } cases[] = {
        {0, 1, 1, Rgb(255, 0, 0)},       {1.f / 3, 1, 1, Rgb(0, 255, 0)}, {2.f / 3, 1, 1, Rgb(0, 0, 255)},
        {0.5f, 0, 0.5f, Rgb(128, 128, 128)}, {1, 1, 1, Rgb(255, 0, 0)},   {0.5f, 0.5f, 1, Rgb(128, 255, 255)},
        {0.25f, 1, 0.5f, Rgb(64, 128, 0)},
    };
    for (const Case& c : cases) EXPECT_EQ(TintColour(c.h, c.s, c.v), c.colour) << c.h << " " << c.s << " " << c.v;

    // The shape (white where it covers fully, black where not) in the colour.
    Window window;
    window.AddImage("circle_tint", 6, 6, {Rgb(255, 255, 255)}, kKnobImage, kDragVertical);
    CMyBmpCtrlTinted* lamp = window.Add(new CMyBmpCtrlTinted());
    ASSERT_TRUE(lamp->is_open());
    EXPECT_EQ(lamp->get_property(2)->name, "Brightness");
    EXPECT_FALSE(lamp->get_property(3).has_value());
    variable_float_normalised2 hue, saturation, brightness;
    ConnectProperty(lamp->get_property(0)->control, &hue, kMapperDirect);
    ConnectProperty(lamp->get_property(1)->control, &saturation, kMapperDirect);
    ConnectProperty(lamp->get_property(2)->control, &brightness, kMapperDirect);
    saturation.set(1.f);
    brightness.set(1.f);
    hue.set(2.f / 3);
    EXPECT_EQ(lamp->tint_colour(), Rgb(0, 0, 255));
    EXPECT_EQ(window.PixelAt({12, 12}), Rgb(0, 0, 255));
    hue.set(0.f);
    EXPECT_EQ(window.PixelAt({12, 12}), Rgb(255, 0, 0));
}

}  // namespace
}  // namespace tl::editor
