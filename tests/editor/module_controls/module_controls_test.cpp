// The visuals control modules put in their frames on the panel, on the
// default skin, driven as a user drives them; the rotary switch's geometry;
// and the meters' refresh from their engine modules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>

#include "document/model/control.h"
#include "document/model/patch_text.h"
#include "dsp/meters/ug_led.h"
#include "dsp/meters/ug_peak_meter.h"
#include "dsp/meters/ug_volt_meter.h"
#include "editor/controls/bitmap_control.h"
#include "editor/module_controls/meter_refresh.h"
#include "editor/module_controls/module_controls.h"
#include "editor/module_controls/rotary_switch.h"
#include "editor/module_controls/volt_meter_label.h"
#include "editor/skin/skin_files.h"
#include "editor/view/browse_button.h"
#include "editor/view/combo_box.h"
#include "editor/view/edit_box.h"
#include "editor/view/module_frame.h"
#include "editor/view/panel_session.h"
#include "editor/view/text_label.h"
#include "editor/visual/stored_rect.h"
#include "registry/module_registry.h"
#include "shell/module_library.h"
#include "tests/editor/editor_test_support.h"

namespace tl::editor {
namespace {

// A module's frame as the panel builds it once the module controls are
// part of it: the title, then AddModuleControls.
class ControlsFrame final : public CBorder {
public:
    // The frame keeps a reference to the module, so the document must outlive it. Both flags are
    // added to whatever CBorder has set, not written over it.
    explicit ControlsFrame(doc::CUG& module) : module_(module) { flags_ |= kHitChildrenOutsideLayout | kOwnedByParent; }
    doc::CDocOb* get_document_object() const override { return &module_; }
    // Builds the content before the frame has its final rectangle, because get_min_size() can only
    // account for controls that are already in the group. The early return keeps a second call
    // from building another group over the first.
    void open() override {
        if (is_open()) return;
        group_ = new CGroup();
        group_->set_flags(kHitChildrenOutsideLayout | kOwnedByParent);
        group_->set_gaps(0, 0);
        // The group is linked by hand in both directions, child_ downwards and set_parent()
        // upwards, before the title and the controls go into it.
        child_ = group_;
        group_->set_parent(this);
        AddModuleTitle(module_, *group_, kViewPanel);
        added_ = AddModuleControls(module_, *group_);
        // Only the left top corner of the stored rectangle counts; right and bottom come from the
        // minimum size. A control stored at 10 10 20 20 whose content needs 60 by 40 gets 10 10 70
        // 50. A module without a stored rectangle starts at 0, 0.
        const Rect stored = StoredRect(module_, kViewPanel).value_or(Rect{0, 0, 10, 10});
        const Point size = get_min_size();
        set_rect({stored.left, stored.top, stored.left + size.x, stored.top + size.y});
        CBorder::open();
    }
    CGroup* group() const { return group_; }
    // What AddModuleControls returned, and false until open() has run.
    bool added() const { return added_; }

private:
    doc::CUG& module_;
    CGroup* group_ = nullptr;
    bool added_ = false;
};

// Walks depth first and adds a parent before its children, so the result follows the order in
// which the visuals were put in. The tests index by that order: a frame's title is added first, so
// label 0 is the title and label k + 1 belongs to entry k.
template <typename T>
void Collect(CVisualOb* visual, std::vector<T*>& out) {
    if (auto* t = dynamic_cast<T*>(visual)) out.push_back(t);
    auto it = visual->create_child_iterator();
    for (it->first(); !it->done(); it->next()) Collect(it->current(), out);
}

template <typename T>
std::vector<T*> All(CVisualOb* visual) {
    std::vector<T*> out;
    Collect(visual, out);
    return out;
}

// Depth-first search for the Ctl_Wnd that stands for this very module, compared by address. Other
// visuals that refer to the same module are passed over but still searched; nullptr means the
// module has no such frame below `visual`.
CVisualOb* FindFrameOf(CVisualOb* visual, const doc::CDocOb& module) {
    if (dynamic_cast<Ctl_Wnd*>(visual) != nullptr && visual->get_document_object() == &module) return visual;
    auto it = visual->create_child_iterator();
    for (it->first(); !it->done(); it->next())
        if (CVisualOb* found = FindFrameOf(it->current(), module)) return found;
    return nullptr;
}

// Writes the numbers in the order the patch text's panel-rect line takes them: left, top, right,
// bottom. Four ints of at most 11 characters, three spaces and the terminator make 48, so 64
// characters are enough.
std::string Rect4(Rect r) {
    char text[64];
    std::snprintf(text, sizeof text, "%d %d %d %d", r.left, r.top, r.right, r.bottom);
    return text;
}

// A list entry of that appearance whose choice drives the list `driven`
// ("Module"."Plug"), at the current value.
std::string Combo(const std::string& title, int appearance, Rect at, int value) {
    std::string s = "    Ctl_Combo \"" + title + "\"\n      type \"BI7\"\n      panel-rect " + Rect4(at) +
                    "\n      ints " + std::to_string(value) + "*128\n";
    // Values of plugs 0 to 8. Plug 7 is the appearance and comes from the argument; its null
    // pointer here only holds the place, since the conditional below takes the other branch for k
    // == 7 and never makes a string of it.
    const char* values[] = {"0", "0", "", "-1", "0", "0", "0", nullptr, "1"};
    for (int k = 0; k < 9; ++k)
        s += "      plug plain " + std::to_string(k) + " value \"" +
             (k == 7 ? std::to_string(appearance) : std::string(values[k])) + "\"\n";
    return s + "    end\n";
}

// Modules whose inputs carry lists: "Audio Out"."Mode" (File, Speaker, No
// Audio), "Audio In"."Mode" (File, Soundcard In), "MIDI Filter"."Note Lo"
// (range 0 to 127).
std::string ListModules() {
    std::string s = "    CUG \"Audio Out\"\n      type \"BI1\"\n";
    // Plug 3 is the one set to 1; the other seven stay at 0.
    for (int k = 0; k < 8; ++k) s += "      plug plain " + std::to_string(k) + " value \"" + (k == 3 ? "1" : "0") + "\"\n";
    s += "    end\n    CUG \"Audio In\"\n      type \"BI29\"\n";
    for (int k = 0; k < 6; ++k) s += "      plug plain " + std::to_string(k) + " value \"0\"\n";
    s += "    end\n    CUG \"MIDI Filter\"\n      type \"BI92\"\n";
    for (int k = 0; k < 8; ++k) s += "      plug plain " + std::to_string(k) + " value \"0\"\n";
    return s + "    end\n";
}

// A text entry with its plugs (Channel … Show Title On Panel).
std::string TextEntry(const std::string& title, Rect at) {
    std::string s = "    Ctl_Text \"" + title + "\"\n      type \"BI6\"\n      panel-rect " + Rect4(at) + "\n";
    // Here plug 7, the last one, is the title switch, so the entry shows its title; in a Ctl_Combo
    // the same index holds the appearance.
    const char* values[] = {"0", "0", "", "-1", "0", "0", "0", "1"};
    for (int k = 0; k < 8; ++k) s += "      plug plain " + std::to_string(k) + " value \"" + values[k] + "\"\n";
    return s + "    end\n";
}

// `combo` is a bare title and gets its quotes here, while `driven` must arrive quoted with its
// plug, as "\"Audio Out\".\"Mode\"". The line names modules by title, so the callers put it after
// the modules it joins.
std::string Connect(const std::string& combo, const std::string& driven) {
    return "    connect \"" + combo + "\".\"Choice\" -> " + driven + "\n";
}

// Holds one patch per test: Open() builds the document, opens a session on it and swaps in a
// ControlsFrame for each control found on the panel. The helpers then reach the modules by title,
// the visuals by type or image, and the mouse through the session.
class ModuleControlsTest : public ::testing::Test {
protected:
    // The registry comes first, because building a patch from text in Open() looks up its module
    // types.
    ModuleControlsTest() {
        AcquireRegistry("", "test", &CreateModuleRegistry);
        test::ForwardEditorMessages();
    }
    // The session was made on the document and goes before it, and both go before the registry is
    // released. Left to the members' own destructors, they would be destroyed only after this
    // body, and so after ReleaseRegistry(). The pointers in frames_ dangle from the first reset on
    // and are not used again.
    ~ModuleControlsTest() override {
        session_.reset();
        doc_.reset();
        ReleaseRegistry();
    }

    // Open() reads the skin from the source tree, so a run that can't reach the tree skips the
    // test instead of failing in the patch's construction.
    bool HaveSkin() const { return std::filesystem::is_directory(test::SourcePath("examples/skins/default")); }

    // The patch on the default skin, its panel open, every control module's
    // frame holding its controls.
    void Open(const std::string& children, Point size) {
        // `children` is spliced into the inner container as finished text: each module brings its
        // own "end" and a closing line break. Connections go in the same place.
        const std::string text = "version 94720\nheader\n  panel-size " + std::to_string(size.x) + " " +
                                 std::to_string(size.y) +
                                 "\nend\nskin-folder \"default\" \"examples/skins/default\"\n"
                                 "top CContainer \"Main\"\n  CContainer \"Patch\"\n    type \"BI3\"\n" +
                                 children + "  end\nend\n";
        doc::PatchTextOptions options;
        // Resolves the skin's folder against the source tree, so the result doesn't depend on the
        // directory the test is started from.
        options.read_skin_folder = [](const std::string& name, const std::string& folder, std::string* error) {
            return ReadSkinFolder(test::SourcePath(folder), name, error);
        };
        std::string error;
        doc_ = doc::BuildPatchText(text, &error, options);
        ASSERT_NE(doc_, nullptr) << error;
        session_ = std::make_unique<PanelSession>(*doc_);
        ASSERT_TRUE(session_->valid());
        size_ = size;
        for (const auto& child : doc_->patch_container()->children()) {
            // Modules that are not controls, such as those of ListModules(), are passed over and
            // get no entry in frames_. So are controls for which the panel built no frame.
            auto* module = dynamic_cast<doc::CControl*>(child.get());
            if (module == nullptr) continue;
            CVisualOb* old = FindFrameOf(session_->view(), *module);
            if (old == nullptr) continue;
            CVisualOb* parent = old->parent();
            auto it = parent->create_child_iterator();
            ASSERT_TRUE(it->find(old));
            // remove_current() takes the old frame out of its parent and leaves it to the caller
            // to delete. It must be gone before the new one comes in, or the module would have two
            // frames on the panel.
            delete it->remove_current();
            auto* frame = new ControlsFrame(*module);
            parent->add_child(frame, false);
            // Opened after add_child(), so the frame already hangs in the panel's tree when it
            // builds and sizes its content.
            frame->open();
            // Keyed by title: a second control of the same title would replace the first here, so
            // titles within a test have to differ.
            frames_[module->title()] = frame;
        }
    }

    // Both the class and the title must match, and only direct children of the patch container are
    // searched. A miss throws, which fails the test, so callers can use the reference unchecked.
    // It stays valid until the document is reset.
    template <typename T>
    T& Module(const std::string& title) {
        for (const auto& child : doc_->patch_container()->children())
            if (auto* m = dynamic_cast<T*>(child.get()); m != nullptr && m->title() == title) return *m;
        throw std::runtime_error("no module " + title);
    }
    // Throws for a title that Open() gave no frame, rather than handing back a null pointer.
    ControlsFrame* Frame(const std::string& title) { return frames_.at(title); }

    // Each call paints a new surface, so a test can keep an earlier picture and compare it with a
    // later one. EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a
    // value.
    PixelSurface Paint() const {
        PixelSurface surface(size_.x, size_.y);
        EXPECT_TRUE(session_->paint(surface.view()));
        return surface;
    }
    // In window coordinates, which is what press() and PixelSurface::at() are given. Halves are
    // cut off: a visual at x = 10 that is 21 wide has its centre at 20.
    static Point Centre(const CVisualOb* v) {
        const Point o = v->to_window_coords({0, 0});
        return {o.x + v->get_rect().width() / 2, o.y + v->get_rect().height() / 2};
    }
    // Hands the session a point and not the visual, so the session decides who gets the click, as
    // with a real mouse. That is what lets a click on a display-only LED be shown to have no
    // effect.
    void Click(const CVisualOb* v) {
        session_->press(Centre(v), 0);
        session_->release(Centre(v), 0);
    }
    // Picks the image controls by the name of their skin image and skips those without an image.
    // The order is that of All(), top to bottom in a stack.
    static std::vector<CMyBmpCtrl*> Images(CVisualOb* v, const std::string& name) {
        std::vector<CMyBmpCtrl*> out;
        for (CMyBmpCtrl* c : All<CMyBmpCtrl>(v))
            if (c->image() != nullptr && c->image()->name == name) out.push_back(c);
        return out;
    }

    std::unique_ptr<doc::CTonelatheDocBase> doc_;
    std::unique_ptr<PanelSession> session_;
    // Plain pointers to frames that belong to the panel's tree; nothing here deletes them.
    std::map<std::string, ControlsFrame*> frames_;
    Point size_{};
};

// Appearances 0 to 7 each have a look of their own; 8 is the first value past them and 300 one far
// past. Both must still count as handled and give a resizable frame, but without any image.
TEST_F(ModuleControlsTest, ComboAppearancesAboveSevenShowOnlyTheTitle) {
    if (!HaveSkin()) GTEST_SKIP();
    Open(ListModules() + Combo("Eight", 8, {10, 10, 20, 20}, 0) + Combo("Many", 300, {10, 60, 20, 70}, 0) +
             Connect("Eight", "\"Audio Out\".\"Mode\"") + Connect("Many", "\"Audio Out\".\"Mode\""),
         {200, 120});
    for (const char* title : {"Eight", "Many"}) {
        ControlsFrame* frame = Frame(title);
        EXPECT_TRUE(frame->added()) << title;
        EXPECT_NE(frame->flags() & kResizable, 0u) << title;
        EXPECT_EQ(frame->group()->next_row(), 1) << title;  // the title's row alone
        EXPECT_EQ(All<CMyTextLabel>(frame).size(), 1u) << title;
        EXPECT_TRUE(All<CMyBmpCtrl>(frame).empty()) << title;
    }
}

TEST_F(ModuleControlsTest, LedStackShowsTheEntryAndItsButtonStepsAndWraps) {
    if (!HaveSkin()) GTEST_SKIP();
    Open(ListModules() + Combo("Out", 1, {10, 10, 20, 20}, 0) + Connect("Out", "\"Audio Out\".\"Mode\""), {120, 120});
    auto& combo = Module<doc::Ctl_Combo>("Out");
    const std::vector<CMyBmpCtrl*> leds = Images(Frame("Out"), "led");
    const std::vector<CMyBmpCtrl*> buttons = Images(Frame("Out"), "button_sm");
    ASSERT_EQ(leds.size(), 3u);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0]->tab_index(), 1);
    // One LED per row, top to bottom in entry order, carrying the entry's value.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(leds[size_t(k)]->tab_index(), k);
        if (k > 0) {
            EXPECT_GT(leds[size_t(k)]->to_window_coords({0, 0}).y, leds[size_t(k - 1)]->to_window_coords({0, 0}).y);
        }
    }
    // Reads the frames anew through the same pointers on each call, so the test also relies on a
    // change of value updating the LEDs in place and not building new ones.
    auto lit = [&] {
        std::vector<int> frames;
        for (CMyBmpCtrl* led : leds) frames.push_back(led->frame());
        return frames;
    };
    // Painted while entry 0 is selected, so its pixel at c0 is the lit colour that each LED is
    // compared with in the loop below.
    const PixelSurface before = Paint();
    EXPECT_EQ(lit(), (std::vector<int>{1, 0, 0}));
    // The lit and the dark LED differ at their centres.
    const Point c0 = Centre(leds[0]), c1 = Centre(leds[1]);
    EXPECT_NE(before.at(c0.x, c0.y), before.at(c1.x, c1.y));

    Click(leds[2]);  // display only
    EXPECT_EQ(combo.ValueText(), "0");
    // Four clicks from entry 0: up to 1 and 2, round to 0, and one more to show that stepping goes
    // on after the wrap.
    const char* expected[] = {"1", "2", "0", "1"};
    for (const char* value : expected) {
        Click(buttons[0]);
        EXPECT_EQ(combo.ValueText(), value);
        const int v = std::atoi(value);
        // One LED lit at a time: for v = 2 the row is 0, 0, 1.
        EXPECT_EQ(lit(), (std::vector<int>{v == 0, v == 1, v == 2}));
        const PixelSurface now = Paint();
        const Point c = Centre(leds[size_t(v)]);
        EXPECT_EQ(now.at(c.x, c.y), before.at(c0.x, c0.y)) << "lit LED " << v;
    }
}

TEST_F(ModuleControlsTest, LabelledStacksButtonStackAndSelectorsShowTheEntries) {
    if (!HaveSkin()) GTEST_SKIP();
    Open(ListModules() + Combo("Labelled", 2, {10, 10, 20, 20}, 1) + Combo("Buttons", 4, {100, 10, 110, 20}, 1) +
             Combo("Selector", 3, {10, 100, 20, 110}, 2) + Combo("UpDown", 7, {100, 100, 110, 110}, 0) +
             Connect("Labelled", "\"Audio Out\".\"Mode\"") + Connect("Buttons", "\"Audio Out\".\"Mode\"") +
             Connect("Selector", "\"Audio Out\".\"Mode\"") + Connect("UpDown", "\"Audio Out\".\"Mode\""),
         {220, 160});
    // The title is the first text of each frame; what follows it are the entries the appearance
    // shows.
    auto texts = [&](const std::string& title) {
        std::vector<std::string> out;
        for (CMyTextLabel* label : All<CMyTextLabel>(Frame(title))) out.push_back(label->text());
        return out;
    };
    EXPECT_EQ(texts("Labelled"), (std::vector<std::string>{"Labelled", "File", "Speaker", "No Audio"}));
    EXPECT_EQ(texts("Buttons"), (std::vector<std::string>{"Buttons", "File", "Speaker", "No Audio"}));
    // A selector shows the current entry alone: value 2 is "No Audio", and UpDown at value 0 shows
    // "File".
    EXPECT_EQ(texts("Selector"), (std::vector<std::string>{"Selector", "No Audio"}));
    EXPECT_EQ(texts("UpDown"), (std::vector<std::string>{"UpDown", "File"}));

    // A button of the stack selects its entry; the others go dark.
    const std::vector<CMyBmpCtrl*> buttons = Images(Frame("Buttons"), "button_sm");
    ASSERT_EQ(buttons.size(), 3u);
    Click(buttons[2]);
    auto& stack = Module<doc::Ctl_Combo>("Buttons");
    EXPECT_EQ(stack.ValueText(), "2");
    // Entry 1 was selected at the start, so this checks that the old button is switched off and
    // not just the new one on. The two positions are 0 and 100.
    EXPECT_EQ(buttons[1]->value(), 0.f);
    EXPECT_EQ(buttons[2]->value(), 100.f);

    // Up/down at the first entry: the left arrow goes to the last.
    const std::vector<CMyBmpCtrl*> left = Images(Frame("UpDown"), "arrow_left");
    const std::vector<CMyBmpCtrl*> right = Images(Frame("UpDown"), "arrow_right");
    ASSERT_EQ(left.size(), 1u);
    ASSERT_EQ(right.size(), 1u);
    Click(left[0]);
    // All four combos drive the same input, yet each keeps its own value: UpDown steps from its
    // own 0 to 2, although the click above has set Buttons to 2.
    EXPECT_EQ(Module<doc::Ctl_Combo>("UpDown").ValueText(), "2");
    EXPECT_EQ(texts("UpDown").back(), "No Audio");
    // From the last entry the right arrow wraps the other way, from 2 to 0, and the label follows.
    Click(right[0]);
    EXPECT_EQ(Module<doc::Ctl_Combo>("UpDown").ValueText(), "0");
    EXPECT_EQ(texts("UpDown").back(), "File");
}

TEST_F(ModuleControlsTest, AHugeRangeShowsAtMostThirtyTwoEntries) {
    if (!HaveSkin()) GTEST_SKIP();
    Open(ListModules() + Combo("Notes", 1, {10, 10, 20, 20}, 5) + Combo("Dial", 5, {100, 10, 110, 20}, 127) +
             Connect("Notes", "\"MIDI Filter\".\"Note Lo\"") + Connect("Dial", "\"MIDI Filter\".\"Note Lo\""),
         {400, 900});
    // The input's range of 0 to 127 has 128 values. The LED stack cuts it off after the first 32,
    // so LED k still stands for the value k: value 5 lights LED 5, and the last LED carries 31.
    const std::vector<CMyBmpCtrl*> leds = Images(Frame("Notes"), "led");
    ASSERT_EQ(leds.size(), 32u);
    EXPECT_EQ(leds[5]->frame(), 1);
    EXPECT_EQ(leds[31]->tab_index(), 31);
    // The dial labels 32 positions spread over 0 to 127, ending at 127.
    std::vector<std::string> labels;
    for (CMyTextLabel* label : All<CMyTextLabel>(Frame("Dial"))) labels.push_back(label->text());
    // The title and 32 positions. An even spread steps by 127 / 31, about 4.1, so position 1 shows
    // 4 and position 31, at index 32, shows 127.
    ASSERT_EQ(labels.size(), 33u);
    EXPECT_EQ(labels[1], "0");
    EXPECT_EQ(labels[2], "4");
    EXPECT_EQ(labels[32], "127");
}

TEST(RotarySwitchGeometryTest, AnglesSidesAndRadius) {
    const double pi = std::numbers::pi;
    // Two entries: a = 2r/2 = 35, h = 17.5: the pointer at -30 and +30 degrees.
    RotarySwitchGeometry two = LayOutRotarySwitch(2, 10);
    EXPECT_FALSE(two.two_sides);
    EXPECT_NEAR(two.Angle(0), -std::asin(17.5 / 35), 1e-12);
    EXPECT_NEAR(two.Angle(1), std::asin(17.5 / 35), 1e-12);
    // Rows are measured from the knob's centre and grow downwards, so the first entry lies 17.5
    // above it.
    EXPECT_NEAR(PlaceRotaryLabel(two, 0).row, -17.5, 1e-12);
    EXPECT_FALSE(PlaceRotaryLabel(two, 0).bends);
    // Ten entries: five a side, a pointer every 36 degrees from -72.
    RotarySwitchGeometry ten = LayOutRotarySwitch(10, 10);
    EXPECT_TRUE(ten.two_sides);
    EXPECT_EQ(ten.per_side, 5);
    // The diameter shared out among the labels of one side: 2 * 35 / 5 = 14.
    EXPECT_NEAR(ten.spacing, 14, 1e-12);
    EXPECT_NEAR(ten.Angle(0), -0.4 * pi, 1e-12);
    // From -72 degrees, nine steps of 36 end at 252 degrees, which is 1.4 pi.
    EXPECT_NEAR(ten.Angle(9), 1.4 * pi, 1e-12);
    for (int k = 0; k < 10; ++k) {
        const RotaryLabelPlace p = PlaceRotaryLabel(ten, k);
        // The sign of reach is the side: positive is right of the knob, for entries 0 to 4, and
        // the rest lie left.
        EXPECT_EQ(p.reach > 0, k < 5) << k;
        // Each label sits on the side its pointer points to.
        EXPECT_EQ(std::cos(ten.Angle(k)) > 0, k < 5) << k;
    }
    // The entries run clockwise, down the right side and up the left: 0 is at the top right, 5 at
    // the bottom left and 9 at the top left. The outermost rows are two spacings from the middle,
    // 2 * 14 = 28.
    EXPECT_NEAR(PlaceRotaryLabel(ten, 0).row, -28, 1e-12);
    EXPECT_NEAR(PlaceRotaryLabel(ten, 5).row, 28, 1e-12);
    EXPECT_NEAR(PlaceRotaryLabel(ten, 9).row, -28, 1e-12);
    // An odd count leaves the middle entry straight down, on the axis.
    RotarySwitchGeometry eleven = LayOutRotarySwitch(11, 10);
    EXPECT_NEAR(eleven.Angle(5), pi / 2, 1e-12);
    // Reach is exactly 0 for this label, so it belongs to neither side.
    EXPECT_EQ(PlaceRotaryLabel(eleven, 5).reach, 0.0);
    // Many entries make the circle grow: 16 a side of 10 pixels, r = 80.
    RotarySwitchGeometry many = LayOutRotarySwitch(32, 10);
    // Sixteen labels of 10 pixels need a diameter of 160. Ten entries need only 5 * 10 = 50, less
    // than the 70 of the usual radius of 35, so the circle above did not grow.
    EXPECT_NEAR(many.radius, 80, 1e-12);
    EXPECT_NEAR(many.spacing, 10, 1e-12);
    // One entry points right; the knob's frames span the entries' angles.
    RotarySwitchGeometry one = LayOutRotarySwitch(1, 10);
    EXPECT_EQ(one.Angle(0), 0.0);
    // Offset and scale are in turns: the offset plus the whole scale is the last entry's angle,
    // here 1.4 pi / 2 pi = 0.7 of a turn.
    EXPECT_NEAR(ten.WrapOffset() + ten.WrapScale(), ten.Angle(9) / (2 * pi), 1e-12);
}

TEST_F(ModuleControlsTest, RotarySwitchKnobPointsAtTheSelectedEntrysLabel) {
    if (!HaveSkin()) GTEST_SKIP();
    Open(ListModules() + Combo("Dial", 5, {10, 10, 20, 20}, 0) + Combo("Bare", 6, {120, 10, 130, 20}, 1) +
             Connect("Dial", "\"Audio Out\".\"Mode\"") + Connect("Bare", "\"Audio In\".\"Mode\""),
         {200, 140});
    auto& combo = Module<doc::Ctl_Combo>("Dial");
    const std::vector<CMyBmpCtrl*> knobs = Images(Frame("Dial"), "switch_rotary");
    ASSERT_EQ(knobs.size(), 1u);
    const std::vector<CMyTextLabel*> labels = All<CMyTextLabel>(Frame("Dial"));
    ASSERT_EQ(labels.size(), 4u);
    // Must be given the same entry count and label height as the control itself uses, or the
    // expected angles and rows would not be those on the panel.
    const RotarySwitchGeometry g = LayOutRotarySwitch(3, 10);
    const Point centre = Centre(knobs[0]);
    for (int k = 0; k < 3; ++k) {
        // Set in the document and not by a click: the knob has to follow its module's value.
        combo.SetFromText(std::to_string(k));
        // 64 frames turn the pointer once round from the right.
        double turns = g.Angle(k) / (2 * std::numbers::pi);
        // Entries above the axis have negative angles, while frames count from 0: -30 degrees is
        // -1/12 of a turn and becomes 11/12.
        if (turns < 0) turns += 1;
        // Rounds to the nearest frame: 11/12 * 64 = 58.67 gives 59. The remainder brings a pointer
        // just short of a full turn, which would round to 64, back to frame 0.
        EXPECT_EQ(knobs[0]->frame(), int(turns * 64 + 0.5) % 64) << k;
        // The label lies right of the knob, at the row the pointer points to.
        const CMyTextLabel* label = labels[size_t(k + 1)];
        const Point at = label->to_window_coords({0, 0});
        EXPECT_GT(at.x, centre.x + 20) << k;
        const int row = at.y + label->get_rect().height() / 2 - centre.y;
        // The tolerance allows for whole pixels: the label's position and the halved heights are
        // integers, the computed row is not.
        EXPECT_NEAR(row, std::sin(g.Angle(k)) * g.radius, 1.5) << k;
    }
    // Without text: the knob alone, two entries at -30 and +30 degrees.
    const std::vector<CMyBmpCtrl*> bare = Images(Frame("Bare"), "switch_rotary");
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_EQ(All<CMyTextLabel>(Frame("Bare")).size(), 1u);
    // Value 1 is the second of two entries, at +30 degrees or 1/12 of a turn: 5.33 rounds to frame
    // 5.
    EXPECT_EQ(bare[0]->frame(), int(64.0 / 12 + 0.5));
}

// A text entry wired to a file-name input offers a browse button.
TEST_F(ModuleControlsTest, AFileNameGetsABrowseButtonBesideItsEditBox) {
    if (!HaveSkin()) GTEST_SKIP();
    // "Audio In"."File Name" takes a WAVE file name; an unwired text takes any text.
    Open(ListModules() +
             TextEntry("Sample", {10, 10, 20, 20}) + TextEntry("Words", {10, 80, 20, 90}) +
             "    connect \"Sample\".\"Text Out\" -> \"Audio In\".\"File Name\"\n",
         {200, 140});
    // Both answers come from the input at the other end of the wire; the entry's own plugs are the
    // same in "Sample" and "Words".
    EXPECT_TRUE(Module<doc::Ctl_Text>("Sample").IsFileName());
    EXPECT_EQ(Module<doc::Ctl_Text>("Sample").FileExtension(), "wav");
    EXPECT_FALSE(Module<doc::Ctl_Text>("Words").IsFileName());
    CVisualOb* file_group = Frame("Sample");
    CVisualOb* plain_group = Frame("Words");
    EXPECT_EQ(All<CMyEdit>(file_group).size(), 1u);
    const std::vector<CMyBrowseButton*> browse = All<CMyBrowseButton>(file_group);
    ASSERT_EQ(browse.size(), 1u);
    EXPECT_EQ(browse[0]->extension(), "wav");
    // Edit box and button touch: the row has no gaps.
    auto* row = dynamic_cast<CGroup*>(browse[0]->parent());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(All<CMyEdit>(row)[0]->get_rect().right, browse[0]->get_rect().left);
    EXPECT_EQ(All<CMyEdit>(plain_group).size(), 1u);
    EXPECT_TRUE(All<CMyBrowseButton>(plain_group).empty());
    // Modules that are no controls of this kind add nothing.
    doc::Ctl_Slider slider;
    CGroup slider_group;
    EXPECT_FALSE(AddModuleControls(slider, slider_group));
    // Not even a title row was added: the group is as empty as it was made.
    EXPECT_EQ(slider_group.next_row(), 0);
}

// Three decimals below 1, two from 1 and one from 100. The sign counts, so -5 keeps three decimals
// where 5 would show two. 250.25 is exact in binary and lies halfway, and the tie goes to the even
// digit, 250.2.
TEST(VoltMeterReadoutTest, DecimalsShrinkAsTheReadingGrows) {
    const std::pair<double, const char*> cases[] = {{0, "0.000"},  {0.5, "0.500"},  {-5, "-5.000"}, {1, "1.00"},
                                                    {12.5, "12.50"}, {99.5, "99.50"}, {100, "100.0"}, {250.25, "250.2"}};
    for (const auto& [volts, text] : cases) EXPECT_EQ(VoltMeterReadout(volts), text) << volts;
}

TEST_F(ModuleControlsTest, MetersShowWhatTheirEngineModulesHandOver) {
    if (!HaveSkin()) GTEST_SKIP();
    // The two volt meters differ in plug 1, which picks the reading: 1 in "Volts" for AC RMS, 0 in
    // "DC".
    Open("    Ctl_LED \"Lamp\"\n      type \"BI49\"\n      panel-rect 10 10 20 20\n    end\n"
         "    Ctl_PeakMeter \"Peak\"\n      type \"BI60\"\n      panel-rect 60 10 70 20\n    end\n"
         "    Ctl_VoltMeter \"Volts\"\n      type \"BI100\"\n      panel-rect 100 10 110 20\n"
         "      plug plain 0 value \"0\"\n      plug plain 1 value \"1\"\n      plug plain 2 value \"2\"\n    end\n"
         "    Ctl_VoltMeter \"DC\"\n      type \"BI100\"\n      panel-rect 100 60 110 70\n"
         "      plug plain 0 value \"0\"\n      plug plain 1 value \"0\"\n      plug plain 2 value \"2\"\n    end\n",
         {200, 140});
    auto& lamp = Module<doc::Ctl_LED>("Lamp");
    const std::vector<CMyBmpCtrl*> led = Images(Frame("Lamp"), "led");
    ASSERT_EQ(led.size(), 1u);
    EXPECT_NE(led[0]->flags() & kDisplayOnly, 0u);
    const Point c = Centre(led[0]);
    const Colour dark = Paint().at(c.x, c.y);
    ug_led led_engine;
    // No engine runs here: the test publishes a value to the module's feed and then has
    // TakeMeterData() carry it to the control. The feed is in percent, so 100 arrives as 1.0.
    led_engine.feed().Publish(100);
    EXPECT_TRUE(TakeMeterData(lamp, led_engine));
    EXPECT_EQ(lamp.double_value(0), 1.0);
    EXPECT_EQ(led[0]->frame(), 1);
    const Colour lit = Paint().at(c.x, c.y);
    EXPECT_NE(lit, dark);
    // Nothing new: the LED stays lit; a dark value darkens it.
    EXPECT_TRUE(TakeMeterData(lamp, led_engine));
    EXPECT_EQ(led[0]->frame(), 1);
    led_engine.feed().Publish(0);
    EXPECT_TRUE(TakeMeterData(lamp, led_engine));
    EXPECT_EQ(Paint().at(c.x, c.y), dark);

    // The bar: ten segments of 8 pixels; half way lights the lower half.
    auto& peak = Module<doc::Ctl_PeakMeter>("Peak");
    const std::vector<CMyBmpCtrl*> bar = Images(Frame("Peak"), "bar_graph1");
    ASSERT_EQ(bar.size(), 1u);
    // The bar is 80 pixels high, so y = 4 is the middle of the top segment and y = 76 the middle
    // of the lowest. At half way the lowest must change and the top must not.
    const Point top = bar[0]->to_window_coords({6, 4}), bottom = bar[0]->to_window_coords({6, 76});
    const PixelSurface silent = Paint();
    ug_peak_meter peak_engine;
    peak_engine.feed().Publish(50);
    EXPECT_TRUE(TakeMeterData(peak, peak_engine));
    EXPECT_FLOAT_EQ(float(peak.double_value(0)), 0.5f);
    const PixelSurface half = Paint();
    EXPECT_NE(half.at(bottom.x, bottom.y), silent.at(bottom.x, bottom.y));
    EXPECT_EQ(half.at(top.x, top.y), silent.at(top.x, top.y));

    // AC RMS: the square root of the mean of squares, in Volts.
    auto& volts = Module<doc::Ctl_VoltMeter>("Volts");
    ug_volt_meter volt_engine;
    volt_engine.feed().Publish(0.25f);
    EXPECT_TRUE(TakeMeterData(volts, volt_engine));
    // The feed holds the mean of squares: the root of 0.25 is 0.5, and ten Volts to the unit make
    // it 5.
    EXPECT_FLOAT_EQ(float(volts.double_value(0)), 5.0f);
    EXPECT_EQ(All<VoltMeterLabel>(Frame("Volts"))[0]->text(), "5.00");
    auto& dc = Module<doc::Ctl_VoltMeter>("DC");
    // The same engine module now serves the other meter, which takes the value as it is: -0.03 *
    // 10 = -0.3 Volts, with the three decimals of a reading below 1.
    volt_engine.feed().Publish(-0.03f);
    EXPECT_TRUE(TakeMeterData(dc, volt_engine));
    EXPECT_EQ(All<VoltMeterLabel>(Frame("DC"))[0]->text(), "-0.300");

    // Not a meter, or an engine module of another kind: nothing happens.
    led_engine.feed().Publish(100);
    EXPECT_FALSE(TakeMeterData(peak, led_engine));
    EXPECT_FALSE(TakeMeterData(Module<doc::Ctl_VoltMeter>("DC"), peak_engine));
    doc::Ctl_Slider slider;
    EXPECT_FALSE(TakeMeterData(slider, led_engine));
}

// One picture with the eight combo appearances, the three meters and a text entry. The meters show
// the values stored in the patch text, since no engine module feeds them here.
TEST_F(ModuleControlsTest, GoldenEveryAppearanceOnTheDefaultSkin) {
    if (!HaveSkin()) GTEST_SKIP();
    Open(ListModules() + Combo("Combo Box", 0, {8, 6, 18, 16}, 1) + Combo("LED Stack", 1, {110, 6, 120, 16}, 1) +
             Combo("Labeled LEDs", 2, {200, 6, 210, 16}, 1) + Combo("Selector", 3, {8, 90, 18, 100}, 1) +
             Combo("Buttons", 4, {110, 90, 120, 100}, 1) + Combo("Rotary", 5, {8, 170, 18, 180}, 1) +
             Combo("Knob", 6, {160, 170, 170, 180}, 0) + Combo("Up/Down", 7, {8, 130, 18, 140}, 1) +
             "    Ctl_LED \"LED\"\n      type \"BI49\"\n      panel-rect 240 170 250 180\n      doubles 1\n    end\n"
             "    Ctl_PeakMeter \"Peak\"\n      type \"BI60\"\n      panel-rect 290 90 300 100\n      doubles 0.7\n    end\n"
             "    Ctl_VoltMeter \"Volts\"\n      type \"BI100\"\n      panel-rect 240 110 250 120\n      doubles 4.25\n"
             "      plug plain 0 value \"0\"\n      plug plain 1 value \"0\"\n      plug plain 2 value \"2\"\n    end\n"
             "    Ctl_Text \"Text\"\n      type \"BI6\"\n      panel-rect 200 220 210 230\n      texts \"take one.wav\"*128\n    end\n" +
             Connect("Combo Box", "\"Audio Out\".\"Mode\"") + Connect("LED Stack", "\"Audio Out\".\"Mode\"") +
             Connect("Labeled LEDs", "\"Audio Out\".\"Mode\"") + Connect("Selector", "\"Audio Out\".\"Mode\"") +
             Connect("Buttons", "\"Audio Out\".\"Mode\"") + Connect("Rotary", "\"Audio Out\".\"Mode\"") +
             Connect("Knob", "\"Audio In\".\"Mode\"") + Connect("Up/Down", "\"Audio Out\".\"Mode\""),
         {340, 260});
    // Kept in a variable because ExpectMatchesGolden() takes the render by non-const reference,
    // which a temporary can't bind to.
    PixelSurface surface = Paint();
    test::ExpectMatchesGolden(surface, test::GoldenFolder("module_controls"), "every_appearance");
}

}  // namespace
}  // namespace tl::editor
