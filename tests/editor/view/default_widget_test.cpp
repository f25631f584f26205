// The widget a parameter gets by its datatype, and the drop-down list that
// sets the chosen entry's value.
#include <gtest/gtest.h>

#include <memory>

#include "document/model/generic_parameter.h"
#include "editor/controls/bitmap_control.h"
#include "editor/view/combo_box.h"
#include "editor/view/default_widget.h"
#include "editor/view/edit_box.h"
#include "editor/view/text_label.h"
#include "editor/visual/groups.h"

namespace tl::editor {
namespace {

class Parameter final : public doc::generic_parameter {
public:
    Parameter(int32_t type, std::string list, std::string value)
        : type_(type), list_(std::move(list)), value_(std::move(value)) {}
    doc::CDocOb* owner() const override { return nullptr; }
    int32_t datatype() const override { return type_; }
    std::string name() const override { return "P"; }
    std::string ValueText() const override { return value_; }
    void SetFromText(const std::string& text) override {
        value_ = text;
        NotifyWatchers(doc::kNotifyValueChanged, 0);
    }
    std::string DisplayText() const override { return "shows " + value_; }
    std::string EnumList() const override { return list_; }

private:
    int32_t type_;
    std::string list_;
    std::string value_;
};

template <typename T>
bool Holds(CVisualOb* visual) {
    if (dynamic_cast<T*>(visual) != nullptr) return true;
    auto it = visual->create_child_iterator();
    for (it->first(); !it->done(); it->next())
        if (Holds<T>(it->current())) return true;
    return false;
}

TEST(DefaultWidget, EachDatatypeGetsItsWidget) {
    Parameter list(0, "Low=0,Middle=1,High=2", "1"), range(0, "range 0,9", "3"), midi(2, "", ""), flag(4, "", "1"),
        hosted(7, "", "0.5"), text(1, "", "abc"), number(6, "", "2"), beyond(8, "", "");
    std::unique_ptr<CVisualOb> w(create_parameter_visual(list));
    EXPECT_NE(dynamic_cast<CMyCombobox*>(w.get()), nullptr);
    EXPECT_TRUE(w->flags() & kStretchWidth);
    w.reset(create_parameter_visual(range));
    EXPECT_TRUE(dynamic_cast<CGroup*>(w.get()) && Holds<CMyEdit>(w.get()));
    EXPECT_EQ(create_parameter_visual(midi), nullptr);
    EXPECT_EQ(create_parameter_visual(beyond), nullptr);
    w.reset(create_parameter_visual(flag));
    EXPECT_NE(dynamic_cast<CMyBmpCtrl*>(w.get()), nullptr);
    w.reset(create_parameter_visual(hosted));
    EXPECT_TRUE(Holds<CMyBmpCtrl>(w.get()) && Holds<CMyTextLabel>(w.get()));
    for (Parameter* p : {&text, &number}) {
        w.reset(create_parameter_visual(*p));
        auto* edit = dynamic_cast<CMyEdit*>(w.get());
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), p->ValueText());
        EXPECT_TRUE(edit->flags() & kStretchWidth);
    }
}

TEST(DefaultWidget, AHostedParametersLabelFollowsItsDisplayText) {
    Parameter hosted(7, "", "0.5");
    std::unique_ptr<CVisualOb> w(create_parameter_visual(hosted));
    hosted.SetFromText("0.75");
    CMyTextLabel* label = nullptr;
    auto it = w->create_child_iterator();
    for (it->first(); !it->done(); it->next())
        if (auto* l = dynamic_cast<CMyTextLabel*>(it->current())) label = l;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "shows 0.75");
}

TEST(ComboBox, ChoosingAnEntrySetsItsValueAndAChangeSelectsIt) {
    Parameter p(0, "Off=0, Slow=5, Fast=9", "5");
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
