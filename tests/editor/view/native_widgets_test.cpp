// The stand-ins of the native widgets: what a press, a drag or a key does
// to the parameter, what a change of the parameter shows, and the file
// chooser's request and filing of the chosen path.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/model/generic_parameter.h"
#include "editor/binding/features.h"
#include "editor/view/browse_button.h"
#include "editor/view/default_widget.h"
#include "editor/view/file_chooser.h"
#include "editor/view/push_button.h"
#include "editor/view/spin_button.h"
#include "editor/view/text_label.h"
#include "editor/view/track_bar.h"
#include "editor/view/widget_style.h"
#include "editor/visual/groups.h"
#include "tests/editor/view/stub_parameter.h"

namespace tl::editor {
namespace {

using Parameter = testing::StubParameter;
using testing::Held;

// Paints one widget alone at its own size.
PixelSurface Paint(CPaintObject& widget, Point size) {
    // The widget keeps this rectangle after the call, so later mouse points in a test are measured
    // against it.
    widget.set_rect({0, 0, size.x, size.y});
    // Pixels the widget leaves alone come back in this magenta fill.
    PixelSurface surface(size.x, size.y, Rgb(255, 0, 255));
    Canvas canvas(surface.view(), nullptr);
    widget.draw_self(canvas);
    return surface;
}

TEST(PushButton, PressAndReleaseSetParameterAndPositionAndShowIt) {
    Parameter p(4, "", "0");
    CMyButton button("Go", &p);
    // A second listener beside the parameter: connected through property 0, it must follow each
    // press and release just as the parameter's text does.
    variable_float_normalised2 position;
    ASSERT_EQ(button.get_property(0)->name, "Position");
    EXPECT_FALSE(button.get_property(1).has_value());
    ASSERT_EQ(ConnectProperty(button.get_property(0)->control, &position, kMapperDirect), nullptr);
    const Point size = button.get_min_size();
    EXPECT_GT(size.x, 8);
    // An empty caption still leaves a button of 20 by 15.
    EXPECT_EQ(CMyButton("").get_min_size(), (Point{20, 15}));
    EXPECT_EQ(Paint(button, size).at(3, size.y / 2), widget_style::kButtonFace);

    button.handle_mouse_down(0, {3, 3});
    EXPECT_EQ(p.ValueText(), "1");
    EXPECT_EQ(position.get(), 1.f);
    EXPECT_EQ(Paint(button, size).at(3, size.y / 2), widget_style::kPressedFace);
    button.handle_mouse_up(0, {3, 3});
    EXPECT_EQ(p.ValueText(), "0");
    EXPECT_EQ(position.get(), 0.f);
    // Space, held with auto-repeat, presses once.
    button.handle_key_down(kKeySpace, 1, 0);
    button.handle_key_down(kKeySpace, 1, 0);
    // The second key-down arrives without a key-up between. The button stays down, and a single
    // key-up is enough to bring the parameter back to 0.
    EXPECT_TRUE(button.pressed());
    button.handle_key_up(kKeySpace, 1, 0);
    EXPECT_EQ(p.ValueText(), "0");
}

TEST(TrackBar, TheTopIsTheMaximumBothWays) {
    Parameter p(0, "range 0,100", "0");
    CMySliderCtrl bar(&p);
    // A height of 110 leaves 100 pixels of travel between margins of 5, so with this range one
    // pixel is one step.
    bar.set_rect({0, 0, CMySliderCtrl::kWidth, 110});
    struct Case {
        const char* value;
        int32_t position;
    };
    // Positions count down from the top while values count up: position = 100 - value, so 25 sits
    // at 75 and 1 at 99.
    for (const Case& c : {Case{"0", 100}, Case{"100", 0}, Case{"25", 75}, Case{"1", 99}}) {
        p.SetFromText(c.value);
        EXPECT_EQ(bar.position(), c.position) << c.value;
    }
    // The thumb's middle line follows: 5 + 100 × position / 100.
    p.SetFromText("75");
    // Value 75 is position 25, which puts the thumb's middle line on row 30.
    const PixelSurface shown = Paint(bar, {CMySliderCtrl::kWidth, 110});
    EXPECT_EQ(shown.at(CMySliderCtrl::kWidth / 2 - 3, 5 + 25), widget_style::kMark);
    // A press at the top sets the maximum; a drag below the end stops at 0.
    bar.handle_mouse_down(0, {10, 0});
    // Row 0 lies above the travel, which starts at 5, so it is held to position 0, the maximum.
    EXPECT_EQ(p.ValueText(), "100");
    // Row 400 is far outside the widget; the drag begun by the press still counts and is held to
    // position 100, value 0.
    bar.handle_mouse_move(0, {10, 400});
    EXPECT_EQ(p.ValueText(), "0");
    bar.handle_mouse_up(0, {10, 400});
    // Up raises the value, so the position falls from 100 to 99.
    bar.handle_key_down(kKeyUp, 1, 0);
    EXPECT_EQ(p.ValueText(), "1");
    EXPECT_EQ(bar.position(), 99);
}

TEST(SpinButton, StepsWithinTheRangeOrOneTo128) {
    // The first parameter brings its limits in its list text; the second has none and falls back
    // to 1 to 128. Both start at their maximum, so the first step up must change nothing, not wrap
    // round.
    Parameter ranged(0, "range 0,9", "9"), plain(6, "", "128");
    CMySpinButtonCtrl spin(&ranged);
    spin.set_rect({0, 0, 13, 20});
    EXPECT_EQ(spin.high(), 9);
    spin.handle_mouse_down(0, {5, 2});  // the upper arrow, at the top already
    spin.handle_mouse_up(0, {5, 2});
    EXPECT_EQ(ranged.ValueText(), "9");
    // In a widget 20 high, row 15 falls on the lower arrow and row 2 above on the upper one.
    spin.handle_mouse_down(0, {5, 15});
    spin.handle_mouse_up(0, {5, 15});
    EXPECT_EQ(ranged.ValueText(), "8");
    CMySpinButtonCtrl other(&plain);
    EXPECT_EQ(other.low(), 1);
    EXPECT_EQ(other.high(), 128);
    other.handle_key_down(kKeyUp, 1, 0);
    EXPECT_EQ(plain.ValueText(), "128");
    other.handle_key_down(kKeyDown, 1, 0);
    EXPECT_EQ(plain.ValueText(), "127");
}

TEST(FileChooser, TheRequestSaysTypeFolderAndName) {
    // In order: extension, description, default folder and current folder. The request starts from
    // the current folder; the default one matters when a choice is filed.
    const FileType type{"wav", "Wave Files", "C:\\Samples\\", "C:\\Samples\\Drums"};
    const FileDialogRequest r = PrepareFileDialog(false, "wav", "kicks\\kick.wav", type);
    static const char kFilter[] = "Wave Files (*.wav)\0*.wav\0All Files (*.*)\0*.*\0\0";
    // The filter is a run of null-ended strings closed by an empty one, so the length is passed
    // explicitly; a plain conversion would stop at the first null. The 1 taken off is the
    // terminator the compiler adds to the literal.
    EXPECT_EQ(r.filter, std::string(kFilter, sizeof kFilter - 1));
    EXPECT_EQ(r.default_extension, "wav");
    EXPECT_EQ(r.file_name, "kick.wav");
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    };
    // A bare name opens the current folder, a relative path is appended to it, and a path with a
    // drive uses its own folder instead.
    for (const Case& c : {Case{"kick.wav", "C:\\Samples\\Drums", "kick.wav"},
                          Case{"kicks\\kick.wav", "C:\\Samples\\Drums\\kicks", "kick.wav"},
                          Case{"D:\\loops\\a.wav", "D:\\loops", "a.wav"}}) {
        const FileDialogRequest q = PrepareFileDialog(true, "wav", c.path, type);
        EXPECT_EQ(q.initial_folder, c.folder) << c.path;
        EXPECT_EQ(q.file_name, c.name) << c.path;
    }
    // A name longer than the dialog's buffer is not handed over.
    EXPECT_EQ(PrepareFileDialog(false, "wav", std::string(600, 'a'), type).file_name, "");
}

TEST(FileChooser, TheChoiceIsFiledRelativeToTheDefaultFolder) {
    std::vector<FileType> types{{"", "default", "C:\\Tl\\", "C:\\Tl\\"}, {"wav", "Wave Files", "C:\\Tl\\", "C:\\Tl\\"}};
    // The table is handed over by pointer and ChooseFile writes the new current folder into it,
    // which the test reads back from `types`.
    SetFileTypeTable(&types);
    std::string answer;
    FileDialogRequest seen;
    // Stands in for the dialog: it records the request and returns `answer`, with an empty answer
    // playing the cancel.
    SetFileDialogHandler([&](const FileDialogRequest& r) -> std::optional<std::string> {
        seen = r;
        if (answer.empty()) return std::nullopt;
        return answer;
    });
    std::string path = "old.wav";
    EXPECT_FALSE(ChooseFile(false, "wav", path));  // cancelled
    EXPECT_EQ(path, "old.wav");
    // Spelled in lower case on purpose: the default folder "C:\\Tl\\" is matched without regard to
    // case and cut off, leaving "drums\\snare.wav". The current folder takes the spelling of the
    // answer.
    answer = "c:\\tl\\drums\\snare.wav";
    EXPECT_TRUE(ChooseFile(false, "wav", path));
    EXPECT_EQ(path, "drums\\snare.wav");
    EXPECT_EQ(types[1].current_folder, "c:\\tl\\drums");
    // Outside the default folder nothing is cut off and the full path is kept.
    answer = "E:\\elsewhere\\x.wav";
    EXPECT_TRUE(ChooseFile(false, "wav", path));
    EXPECT_EQ(path, "E:\\elsewhere\\x.wav");
    // Three characters more than kMaxPath. The choice is refused like a cancel and the caller's
    // path stays as it was.
    answer = "E:\\" + std::string(kMaxPath, 'x');
    EXPECT_FALSE(ChooseFile(false, "wav", path));
    EXPECT_EQ(path, "E:\\elsewhere\\x.wav");

    // The browse button asks with its parameter's extension and name and sets the choice.
    Parameter file(1, "", "drums\\snare.wav");
    file.extension = "wav";
    answer = "C:\\Tl\\hats.wav";
    CMyBrowseButton browse(&file);
    EXPECT_EQ(browse.extension(), "wav");
    browse.handle_mouse_down(0, {5, 5});
    browse.handle_mouse_up(0, {5, 5});
    EXPECT_EQ(seen.file_name, "snare.wav");
    // The current folder is still "E:\\elsewhere" from the last accepted choice, since the refused
    // one did not move it; the parameter's "drums" is appended.
    EXPECT_EQ(seen.initial_folder, "E:\\elsewhere\\drums");
    // Filing goes by the default folder, not the current one, so "C:\\Tl\\hats.wav" shrinks to the
    // bare name.
    EXPECT_EQ(file.ValueText(), "hats.wav");
    // The handler captures locals by reference and the table is a local too, so both must be
    // unhooked before this test returns.
    SetFileDialogHandler(nullptr);
    SetFileTypeTable(nullptr);
}

TEST(DefaultWidget, RangesGetArrowsFileNamesABrowseButtonAndFixedValuesALabel) {
    // Declared before the widget pointer, so the parameters outlive the widgets bound to them.
    Parameter range(0, "range 0,9", "3"), file(1, "", "a.wav"), fixed(6, "", "7");
    file.extension = "wav";
    fixed.typeable = false;
    std::unique_ptr<CVisualOb> w(create_parameter_visual(range));
    ASSERT_NE(Held<CMySpinButtonCtrl>(w.get()), nullptr);
    // The arrows pick up the parameter's value on creation, with no change needed first.
    EXPECT_EQ(Held<CMySpinButtonCtrl>(w.get())->position(), 3);
    w.reset(create_parameter_visual(file));
    EXPECT_NE(dynamic_cast<CGroup*>(w.get()), nullptr);
    ASSERT_NE(Held<CMyBrowseButton>(w.get()), nullptr);
    EXPECT_EQ(Held<CMyBrowseButton>(w.get())->file_name(), "a.wav");
    w.reset(create_parameter_visual(fixed));
    // The cast is on the widget itself: a value that cannot be typed gets a bare label, with no
    // group round it.
    auto* label = dynamic_cast<CMyTextLabel*>(w.get());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "7");
}

}  // namespace
}  // namespace tl::editor
