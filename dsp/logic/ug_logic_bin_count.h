// "Binary Counter": "Clock" rising while "Reset" is low adds one to an 8-bit
// count, "Reset" rising clears it; output "Bi" is bit i of the count.
#pragma once

#include <memory>
#include <string_view>

#include "dsp/logic/ug_logic_complex.h"

namespace tl {

class ug_logic_Bin_Count final : public ug_logic_complex {
public:
    // Construction.
    ug_logic_Bin_Count() : ug_logic_complex(2) {}
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_logic_Bin_Count>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_logic_Bin_Count"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;

private:
    enum Plug : int32_t { kClock, kReset, kFirstOutput };
    void Step(SampleTime time, uint32_t rising) override;

    uint32_t count_ = 0;
};

}  // namespace tl
