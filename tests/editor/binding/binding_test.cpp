// Mappers between a control's 0..1 value and an enumerated parameter:
// stepping buttons that wrap, radio groups, a continuous range.
#include <gtest/gtest.h>

#include <memory>

#include "document/model/generic_parameter.h"
#include "editor/binding/control_mapper.h"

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

}  // namespace
}  // namespace tl::editor
