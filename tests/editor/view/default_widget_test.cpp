// The widget a parameter gets by its datatype, and the drop-down list that
// sets the chosen entry's value.
#include <gtest/gtest.h>

#include <memory>

#include "document/model/generic_parameter.h"
#include "editor/binding/param_msg_map.h"
#include "editor/controls/bitmap_control.h"
#include "editor/view/combo_box.h"
#include "editor/view/default_widget.h"
#include "editor/view/edit_box.h"
#include "editor/view/text_label.h"
#include "editor/visual/groups.h"
#include "tests/editor/view/stub_parameter.h"

namespace tl::editor {
namespace {

// Shown as "shows " and the value: the widgets show the display text.
struct ShownParameter : testing::StubParameter {
    ShownParameter(int32_t type, std::string list, std::string value)
        : StubParameter(type, std::move(list), std::move(value)) {
        display_prefix = "shows ";
    }
};

TEST(DefaultWidget, EachDatatypeGetsItsWidget) {
    ShownParameter list(0, "Low=0,Middle=1,High=2", "1"), range(0, "range 0,9", "3"), midi(2, "", ""), flag(4, "", "1"),
        hosted(7, "", "0.5"), text(1, "", "abc"), number(6, "", "2"), beyond(8, "", "");
    std::unique_ptr<CVisualOb> w(create_parameter_visual(list));
    EXPECT_NE(dynamic_cast<CMyCombobox*>(w.get()), nullptr);
    EXPECT_TRUE(w->flags() & kStretchWidth);
    w.reset(create_parameter_visual(range));
    EXPECT_TRUE(dynamic_cast<CGroup*>(w.get()) && testing::Held<CMyEdit>(w.get()) != nullptr);
    EXPECT_EQ(create_parameter_visual(midi), nullptr);
    EXPECT_EQ(create_parameter_visual(beyond), nullptr);
    w.reset(create_parameter_visual(flag));
    EXPECT_NE(dynamic_cast<CMyBmpCtrl*>(w.get()), nullptr);
    w.reset(create_parameter_visual(hosted));
    EXPECT_TRUE(testing::Held<CMyBmpCtrl>(w.get()) != nullptr && testing::Held<CMyTextLabel>(w.get()) != nullptr);
    for (ShownParameter* p : {&text, &number}) {
        w.reset(create_parameter_visual(*p));
        auto* edit = dynamic_cast<CMyEdit*>(w.get());
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), p->ValueText());
        EXPECT_TRUE(edit->flags() & kStretchWidth);
    }
}

// The read-out follows the display text through the group's proxy, which
// takes no room; a parameter that goes before its widget leaves the
// read-out at its last text, and the widget can still be destroyed.
TEST(DefaultWidget, AHostedParametersLabelFollowsItsDisplayText) {
    auto hosted = std::make_unique<ShownParameter>(7, "", "0.5");
    std::unique_ptr<CVisualOb> w(create_parameter_visual(*hosted));
    hosted->SetFromText("0.75");
    CMyTextLabel* label = testing::Held<CMyTextLabel>(w.get());
    ParamMsgMap* proxy = testing::Held<ParamMsgMap>(w.get());
    ASSERT_NE(label, nullptr);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(label->text(), "shows 0.75");
    EXPECT_EQ(proxy->get_min_size(), (Point{0, 0}));
    EXPECT_FALSE(proxy->Typeable());
    hosted.reset();
    EXPECT_EQ(proxy->ValueText(), "");
    EXPECT_EQ(label->text(), "shows 0.75");
    w.reset();
}

TEST(ComboBox, ChoosingAnEntrySetsItsValueAndAChangeSelectsIt) {
    ShownParameter p(0, "Off=0, Slow=5, Fast=9", "5");
    CMyCombobox combo(&p, 4);
    ASSERT_EQ(combo.items().size(), 3u);
    EXPECT_EQ(combo.selection(), 1);
    combo.choose(2);
    EXPECT_EQ(p.ValueText(), "9");
    EXPECT_EQ(combo.selection(), 2);
    combo.handle_key_down(kKeyUp, 1, 0);  // the previous entry
    EXPECT_EQ(p.ValueText(), "5");
    combo.handle_key_down(kKeyDown, 1, 0);
    combo.handle_key_down(kKeyDown, 1, 0);  // past the last: stays
    EXPECT_EQ(p.ValueText(), "9");
    p.SetFromText("7");  // a value no entry has shows the first
    EXPECT_EQ(combo.selection(), 0);
    combo.choose(5);  // no such entry
    EXPECT_EQ(p.ValueText(), "7");
}

}  // namespace
}  // namespace tl::editor
