// What the display modules put into their frame's group, and the envelope
// editor's edit boxes.
#include <gtest/gtest.h>

#include "document/model/control.h"
#include "document/model/module_classes.h"
#include "editor/displays/display_controls.h"
#include "editor/displays/envelope_display.h"
#include "editor/displays/owner_drawn.h"
#include "editor/view/edit_box.h"
#include "tests/editor/displays/display_fixture.h"

namespace tl::editor {
namespace {

// Builds the controls that a display module adds to its frame and inspects the resulting tree of
// visuals. AddDisplayControls fills a group nested in an outer one, and Collect then walks that
// tree depth first, parents before children, to pick out windows and edit boxes by their dynamic
// type. The order of the edit boxes found this way is what gives their indices a meaning. For the
// envelope editor, values set through the boxes' parameters must reach the display, the other
// boxes and the control's text.
template <typename T>
void Collect(CVisualOb* visual, std::vector<T*>* out) {
    if (auto* found = dynamic_cast<T*>(visual)) out->push_back(found);
    auto it = visual->create_child_iterator();
    for (it->first(); !it->done(); it->next()) Collect(it->current(), out);
}

// The group needs a parent because AddDisplayControls receives only the inner group, while the
// resizable flag is afterwards read from the outer one.
struct Frame {
    Frame() {
        group = new CGroup();
        outer.add_item(group, 0, 0);
    }
    CGroup outer;  // stands for the module's frame
    CGroup* group;
};

TEST(DisplayControlsTest, EachDisplayModuleGetsItsWindowOthersNothing) {
    struct Case {
        std::unique_ptr<doc::CUG> module;
        Point min_size;
        bool resizable;
        size_t edits;
    };
    std::vector<Case> cases;
    // The cases are pushed one at a time because each owns its module through a unique_ptr, and an
    // initializer list would have to copy them.
    cases.push_back({std::make_unique<doc::Ctl_Scope>(), {10, 10}, true, 0});
    cases.push_back({std::make_unique<doc::Ctl_tty>(), {200, 100}, false, 0});
    cases.push_back({std::make_unique<doc::Ctl_FreqAn>(), {128, 50}, true, 0});
    cases.push_back({std::make_unique<doc::Ctl_FreqResp>(), {100, 100}, false, 0});
    cases.push_back({std::make_unique<doc::Ctl_GenProg>(), {200, 48}, false, 0});
    cases.push_back({std::make_unique<doc::Ctl_WaveShape>(), {100, 100}, false, 0});
    cases.push_back({std::make_unique<doc::Ctl_WaveShape2>(), {100, 100}, true, 1});
    cases.push_back({std::make_unique<doc::Ctl_Env_Edit>(), {100, 100}, true, 3});
    cases.push_back({std::make_unique<doc::Ctl_Keyboard2>(), {120, 19}, true, 0});
    cases.push_back({std::make_unique<doc::Ctl_Keyboard>(), {100, 100}, false, 0});
    cases.push_back({std::make_unique<doc::Ctl_SamplePlay2>(), {100, 56}, false, 0});
    for (Case& c : cases) {
        // A fresh frame for each module keeps the counts separate. The modules live in the vector
        // and so outlast the frames built on them.
        Frame frame;
        ASSERT_TRUE(AddDisplayControls(*c.module, *frame.group));
        std::vector<CMyOwnerDrawn*> windows;
        std::vector<CMyEdit*> edits;
        Collect(frame.group, &windows);
        Collect(frame.group, &edits);
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(windows[0]->get_min_size(), c.min_size);
        EXPECT_EQ((frame.outer.flags() & kResizable) != 0, c.resizable);
        EXPECT_EQ(edits.size(), c.edits);
    }
    Frame frame;
    doc::Ctl_Slider slider;
    EXPECT_FALSE(AddDisplayControls(slider, *frame.group));
    // A refused module must leave the group untouched, so the next free row is still the first.
    EXPECT_EQ(frame.group->next_row(), 0);
}

TEST(DisplayControlsTest, EnvelopeEditBoxesShowAndSetTheCurrentPoint) {
    doc::Ctl_Env_Edit control;
    Frame frame;
    ASSERT_TRUE(AddDisplayControls(control, *frame.group));
    frame.outer.open();
    std::vector<CMyEdit*> edits;
    std::vector<CMyOwnerDrawn*> windows;
    Collect(frame.group, &edits);
    Collect(frame.group, &windows);
    ASSERT_EQ(edits.size(), 3u);
    auto& envelope = static_cast<EnvelopeDisplay&>(windows[0]->owner());
    // The boxes are the index of the current point counted from 0, its time since the previous
    // point in seconds, and its level times 10. Level 1.0 therefore reads "10".
    EXPECT_EQ(edits[0]->text(), "0");
    EXPECT_EQ(edits[1]->text(), "0.1");
    EXPECT_EQ(edits[2]->text(), "10");
    edits[0]->parameter()->SetFromText("1");
    EXPECT_EQ(envelope.current(), 1);
    // Choosing another point refreshes the other boxes. Point 1 is at 0.4 s and point 0 at 0.1 s,
    // so the time box shows 0.3.
    EXPECT_EQ(edits[1]->text(), "0.3");
    edits[1]->parameter()->SetFromText("0.2");  // 0.2 s after the first point
    edits[2]->parameter()->SetFromText("5");    // level 0.5
    // The new time is 0.1 + 0.2 = 0.3 s. The last point keeps its absolute time of 1 s and is not
    // shifted along.
    EXPECT_EQ(control.ValueTextFor(-1), "(0.100000,1.000000)S(0.300000,0.500000)(1.000000,0.000000)");
    EXPECT_EQ(edits[2]->text(), "5");
    edits[0]->parameter()->SetFromText("7");  // held to the last point
    EXPECT_EQ(envelope.current(), 2);
    edits[2]->parameter()->SetFromText("3");  // the last level stays
    edits[1]->parameter()->SetFromText("oops");
    // Neither entry changes the stored text: the level of the last point is fixed at 0, and a time
    // that is not a number is dropped.
    EXPECT_EQ(control.ValueTextFor(-1), "(0.100000,1.000000)S(0.300000,0.500000)(1.000000,0.000000)");
    frame.outer.close();
}

}  // namespace
}  // namespace tl::editor
