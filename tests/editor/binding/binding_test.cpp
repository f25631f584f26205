// Mappers between a control's 0..1 value and an enumerated parameter:
// stepping buttons that wrap, radio groups, a continuous range.
#include <gtest/gtest.h>

#include <memory>

#include "document/model/generic_parameter.h"
#include "editor/binding/control_mapper.h"
#include "editor/visual/popup_menu.h"
#include "editor/visual/visual_ob.h"

namespace tl::editor {
namespace {

// An enumerated parameter that keeps its value text and counts its changes.
class ListParameter final : public doc::generic_parameter {
public:
    explicit ListParameter(std::string list, std::string value = "0") : list_(std::move(list)), value_(std::move(value)) {}
    doc::CDocOb* owner() const override { return nullptr; }
    int32_t datatype() const override { return 0; }
    std::string name() const override { return "Choice"; }
    std::string ValueText() const override { return value_; }
    void SetFromText(const std::string& text) override {
        value_ = text;
        ++changes;
        NotifyWatchers(doc::kNotifyValueChanged, 0);
    }
    std::string EnumList() const override { return list_; }
    int changes = 0;

private:
    std::string list_;
    std::string value_;
};

TEST(EnumMapper, SteppingButtonsWrapForwardInModeOneAndBackwardOtherwise) {
    struct Case {
        int mode;
        std::string from;
        std::string to;
    } cases[] = {
        {1, "0", "5"}, {1, "5", "9"}, {1, "9", "0"}, {1, "7", "0"},  // the last, or a value not listed, goes to the first
        {0, "9", "5"}, {0, "0", "9"}, {2, "0", "9"}, {0, "7", "9"},  // the first, or one not listed, goes to the last
    };
    for (const Case& c : cases) {
        ListParameter p("Off=0, Half=5, Full=9", c.from);
        control_mapper_bmc_enum step(&p, c.mode);
        step.set_normalised(1.f);
        EXPECT_EQ(p.ValueText(), c.to) << "mode " << c.mode << " from " << c.from;
        step.set_normalised(0.f);  // the release steps nothing
        EXPECT_EQ(p.changes, 1);
    }
}

TEST(EnumMapper, RadioControlsShowOneOnlyWhileTheirEntryIsChosen) {
    ListParameter p("Sine=0,Saw=1,Square=2", "1");
    control_mapper_bmc_enum sine(&p, 0, "0"), saw(&p, 0, "1"), square(&p, 0, "2");
    EXPECT_EQ(sine.get_normalised(), 0.f);
    EXPECT_EQ(saw.get_normalised(), 1.f);
    square.set_normalised(1.f);
    EXPECT_EQ(p.ValueText(), "2");
    EXPECT_EQ(saw.get_normalised(), 0.f);
    EXPECT_EQ(square.get_normalised(), 1.f);
    square.set_normalised(0.f);  // letting go chooses nothing
    EXPECT_EQ(p.ValueText(), "2");
}

TEST(EnumMapper, ModeThreeSpansTheRangeAndReadsZeroWhenItIsEmpty) {
    ListParameter wide("range 10,20", "15");
    EXPECT_FLOAT_EQ(control_mapper_bmc_enum(&wide, 3).get_normalised(), 0.5f);
    ListParameter empty("range 4,4", "4");
    EXPECT_EQ(control_mapper_bmc_enum(&empty, 3).get_normalised(), 0.f);
}

TEST(ParamMapper, AParameterThatGoesIsForgotten) {
    auto p = std::make_unique<ListParameter>("range 0,10", "5");
    control_mapper_bmc_param mapper(p.get());
    EXPECT_FLOAT_EQ(mapper.get_normalised(), 0.5f);
    p.reset();
    EXPECT_EQ(mapper.get_normalised(), 0.f);
    mapper.set_normalised(1.f);  // reaches nothing, and does not crash
}

// A visual to show menus at.
class Spot final : public CPaintObject {};

// Menus choose by a script: the command of the entry at `pick` (from the
// end when negative), and remember what they offered.
struct ScriptedMenu {
    explicit ScriptedMenu(int pick) {
        SetPopupMenuHandler([this, pick](Point, const std::vector<MenuEntry>& entries) {
            offered = entries;
            ++shown;
            const int i = pick < 0 ? int(entries.size()) + pick : pick;
            return i >= 0 && i < int(entries.size()) ? entries[size_t(i)].command : forced;
        });
    }
    ~ScriptedMenu() { SetPopupMenuHandler({}); }
    std::vector<MenuEntry> offered;
    int shown = 0;
    int32_t forced = 0;  // what a dismissed or stray menu answers
};

TEST(MenuMapper, AProgramMenuActsOnReleaseAndOffersAtMostItsBound) {
    std::string names;
    for (int k = 0; k < 300; ++k) names += (k ? ",P" : "P") + std::to_string(k) + "=" + std::to_string(k);
    ListParameter program("range 0,299", "0"), list(names);
    Spot spot;
    ScriptedMenu menu(-1);
    control_mapper_bmc_menu mapper(1, &program, &list);
    mapper.set_menu_visual(&spot);
    mapper.set_normalised(1.f);  // the press shows nothing
    EXPECT_EQ(menu.shown, 0);
    mapper.set_normalised(0.f);
    ASSERT_EQ(menu.shown, 1);
    ASSERT_EQ(menu.offered.size(), size_t(kMaxProgramMenuEntries));
    EXPECT_EQ(menu.offered.front().command, kCommandFirstProgram);
    EXPECT_EQ(menu.offered.back().text, "P200");
    EXPECT_EQ(program.ValueText(), "200");
    // Commands the menu did not offer choose nothing, from a handler or a caller.
    mapper.on_command(kCommandFirstProgram + 250);
    mapper.on_command(kCommandFirstProgram - 1);
    EXPECT_EQ(program.changes, 1);
    ScriptedMenu stray(1000);
    stray.forced = kCommandFirstProgram + 250;
    mapper.set_normalised(1.f);
    mapper.set_normalised(0.f);
    EXPECT_EQ(stray.shown, 1);
    EXPECT_EQ(program.changes, 1);
    // A release without a press (a value shown at open) does nothing.
    mapper.set_normalised(0.f);
    EXPECT_EQ(stray.shown, 1);
}

TEST(MenuMapper, PreviousAndNextProgramStopAtTheEnds) {
    struct Case {
        int type;
        std::string from, to;
    } cases[] = {{3, "5", "4"}, {3, "0", "0"}, {4, "5", "6"}, {4, "127", "127"}};
    for (const Case& c : cases) {
        ListParameter program("range 0,127", c.from);
        control_mapper_bmc_menu mapper(c.type, &program, nullptr);
        mapper.set_normalised(1.f);
        EXPECT_EQ(program.ValueText(), c.from);
        mapper.set_normalised(0.f);
        EXPECT_EQ(program.ValueText(), c.to) << "type " << c.type << " from " << c.from;
    }
}

TEST(MenuMapper, BankAndObjectCommandsReachTheHandler) {
    std::vector<std::pair<int32_t, int32_t>> heard;
    auto handler = [&](int32_t type, int32_t command) { heard.emplace_back(type, command); };
    Spot spot;
    ScriptedMenu menu(2);
    for (int type : {0, 2, 5, 7, 9}) {
        control_mapper_bmc_menu mapper(type, nullptr, nullptr, handler);
        mapper.set_menu_visual(&spot);
        mapper.set_normalised(1.f);
        mapper.set_normalised(0.f);
    }
    const std::vector<std::pair<int32_t, int32_t>> expected = {
        {0, kCommandObjectMenu}, {2, kCommandLoadInst}, {5, 0}, {7, kCommandObjectCopy}};
    EXPECT_EQ(heard, expected);
    ASSERT_EQ(menu.offered.size(), 4u);
    EXPECT_EQ(menu.offered[0].text, "Load Bank");
    // Without a handler nothing happens, and nothing breaks.
    control_mapper_bmc_menu bare(2, nullptr, nullptr);
    bare.set_menu_visual(&spot);
    bare.set_normalised(1.f);
    bare.set_normalised(0.f);
}

}  // namespace
}  // namespace tl::editor
