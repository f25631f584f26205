// "Step Counter": one of its N "Out" plugs (one per wire) is high at a time.
// "Clock" rising while "Reset" is low moves the high output on by one,
// wrapping after the last; "Reset" rising returns to output 0, which is high
// when the module opens. With no "Out" wired there is nothing to count.
#pragma once

#include <memory>
#include <string_view>

#include "dsp/logic/ug_logic_complex.h"

namespace tl {

class ug_logic_counter : public ug_logic_complex {
public:
    // Construction.
    ug_logic_counter() : ug_logic_complex(2) {}
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_logic_counter>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_logic_counter"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;

protected:
    enum Plug : int32_t { kClock, kReset, kFirstOutput };
    void Step(SampleTime time, uint32_t rising) override;
    float InitialLevel(int32_t output) const override { return output == 0 ? dsp::kLogicHigh : dsp::kLogicLow; }
    // Construction: "Clock" and "Reset".
    void ListInputs(InterfaceList& list);

private:
    int32_t count_ = 0;
};

// "Decade Counter": the step counter with ten fixed outputs "B0" to "B9".
class ug_logic_decade final : public ug_logic_counter {
public:
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_logic_decade>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_logic_decade"; }
    void ListInterface(InterfaceList& list) override;
};

}  // namespace tl
