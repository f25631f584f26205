// "Multiply": multiplies the inputs in volts (V1 x V2).
#pragma once

#include <memory>
#include <string_view>

#include "dsp/mixing/ug_math_base.h"

namespace tl {

class ug_math_mult : public ug_math_base {
public:
    // Construction.
    ug_math_mult() { UseOperation<ug_math_mult>(true); }
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_math_mult>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_math_mult"; }
    void ListInterface(InterfaceList& list) override;

    // Any thread: the operation on two sample values.
    static float Apply(float a, float b) { return a * b * 10.0f; }
};

}  // namespace tl
