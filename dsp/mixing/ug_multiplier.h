// "Level Adj" and "Ring Modulator": multiplies the inputs, normalised so
// that 10 V is unity (V1 x V2 / 10).
#pragma once

#include <memory>
#include <string_view>

#include "dsp/mixing/ug_math_base.h"

namespace tl {

class ug_multiplier : public ug_math_base {
public:
    // Construction.
    ug_multiplier() { UseOperation<ug_multiplier>(true); }
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_multiplier>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_multiplier"; }
    void ListInterface(InterfaceList& list) override;

    // Any thread: the operation on two sample values.
    static float Apply(float a, float b) { return a * b; }
};

}  // namespace tl
