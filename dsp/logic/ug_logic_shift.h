// "Shift Register": "Clock" rising shifts a 10-bit register left and takes
// the state of "Input" into bit 0; "Reset" rising clears it. Output "Bi" is
// bit i of the register.
#pragma once

#include <memory>
#include <string_view>

#include "dsp/logic/ug_logic_complex.h"

namespace tl {

class ug_logic_shift final : public ug_logic_complex {
public:
    // Construction.
    ug_logic_shift() : ug_logic_complex(3) {}
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_logic_shift>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_logic_shift"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;

private:
    enum Plug : int32_t { kClock, kInput, kReset, kFirstOutput };
    void Step(SampleTime time, uint32_t rising) override;

    uint32_t register_ = 0;
};

}  // namespace tl
